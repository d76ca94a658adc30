#include "graphics/Raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/HostCopy.h"

namespace pane {
namespace {

constexpr uint16_t kModeMask = 0x18;  // the write mode bits of RmwBits and a put mode

// Eight bytes of a row as one number, the first byte highest (the leftmost pixels).
uint64_t Load64BE(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return __builtin_bswap64(v);
}

void Store64BE(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

// The bits of byte b that lie left of the surface's right edge.
uint8_t EdgeMask(const Surface& s, int b) {
  const int left = b * 8;
  if (left + 8 <= s.width) return 0xFF;
  if (left >= s.width) return 0;
  return uint8_t(0xFF << (8 - (s.width - left)));
}

// Writes the 8-pixel mask at pixel x of row y (mask bit 7 at x) in the colour bytes.
void MaskAt(const Surface& s, int x, int y, uint8_t mask, const uint8_t cb[4], uint16_t rmw) {
  if (!mask || y < 0 || y >= s.height || x < 0 || x >= s.width) return;
  const int b = x >> 3;
  const int sh = x & 7;
  const uint8_t m0 = uint8_t(mask >> sh) & EdgeMask(s, b);
  const uint8_t m1 = sh ? uint8_t(uint8_t(mask << (8 - sh)) & EdgeMask(s, b + 1)) : 0;
  for (int p = 0; p < s.planes; ++p) {
    uint8_t* row = s.Row(p, y);
    if (m0) row[b] = Combine(row[b], cb[p], m0, rmw);
    if (m1) row[b + 1] = Combine(row[b + 1], cb[p], m1, rmw);
  }
}

struct ImageHeader {
  uint32_t h = 0, bpr = 0, w = 0;
  std::size_t planeBytes = 0;  // bpr * h
};

// Width of an image from its bytes per row and the mask of its last byte.
uint32_t ImageWidth(uint32_t bpr, uint8_t mask) {
  const int ones = std::countl_one(mask);
  return (bpr - 1) * 8 + uint32_t(ones == 0 ? 8 : ones);
}

// The header of an image block; false when the block is empty or shorter than it claims.
bool ReadHeader(std::span<const uint8_t> img, int planes, ImageHeader& hd) {
  if (img.size() < 6) return false;
  hd.h = uint32_t(img[0] | (img[1] << 8));
  hd.bpr = uint32_t(img[2] | (img[3] << 8));
  if (hd.h == 0 || hd.bpr == 0) return false;
  hd.w = ImageWidth(hd.bpr, img[4]);
  hd.planeBytes = std::size_t(hd.bpr) * hd.h;
  return 6 + hd.planeBytes * std::size_t(planes) <= img.size();
}

uint8_t LastMask(uint32_t w) {
  const uint32_t r = w & 7;
  return r ? uint8_t(0xFF << (8 - r)) : uint8_t(0xFF);
}

// Writes the header of a w x h image; false when the block is too small for it.
bool WriteHeader(std::span<uint8_t> img, int planes, int64_t w, int64_t h, ImageHeader& hd) {
  if (w <= 0 || h <= 0 || h > 0xFFFF) return false;
  hd.w = uint32_t(w);
  hd.h = uint32_t(h);
  hd.bpr = (hd.w + 7) / 8;
  hd.planeBytes = std::size_t(hd.bpr) * hd.h;
  if (6 + hd.planeBytes * std::size_t(planes) > img.size()) return false;
  img[0] = uint8_t(hd.h);
  img[1] = uint8_t(hd.h >> 8);
  img[2] = uint8_t(hd.bpr);
  img[3] = uint8_t(hd.bpr >> 8);
  img[4] = LastMask(hd.w);
  img[5] = 0;
  return true;
}

// Image planes run from the highest bit plane down to plane 0.
std::size_t PlaneStart(const ImageHeader& hd, int planes, int p) {
  return 6 + std::size_t(planes - 1 - p) * hd.planeBytes;
}

// True when the image's rows are whole rows of a linear page lying inside the screen, so a
// plane of the image is one run of video memory.
bool WholeRows(const Surface& s, int x, const ImageHeader& hd, int y) {
  return x == 0 && s.interleave == 1 && hd.bpr == s.bpl && hd.w == uint32_t(s.width) &&
         uint32_t(s.width) == s.bpl * 8 && y + int64_t(hd.h) <= s.height;
}

uint32_t PageOffset(const DriverFamily& f, VideoInfoPtr mode, uint16_t page, bool& ok) {
  const uint32_t step = f.pageBytes ? f.pageBytes(mode) : 0;
  ok = page == 0 || (step != 0 && page < mode.MaxPages());
  return uint32_t(page) * step;
}

bool PageSurface(const DriverFamily& f, VideoInfoPtr mode, uint32_t pageOffset, Surface& s) {
  if (!f.surface || !f.surface(mode, pageOffset, s)) return false;
  if (f.state && f.state->hasXlat) s.xlat = f.state->xlat;
  return s.Fit();
}

// Calls copy(screen byte, saved byte) for each byte of the cursor's box that lies on the
// surface: 3 bytes of every plane in each of 16 rows from byte cs.col of row cs.top.
template <class Copy>
void CursorBytes(const Surface& s, CursorSave& cs, Copy copy) {
  const int rows = std::min(16, s.height - cs.top);
  const int cols = std::min(3, (s.width + 7) / 8 - cs.col);
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < cols; ++k)
      for (int p = 0; p < s.planes; ++p) copy(s.Row(p, cs.top + r)[cs.col + k], cs.bytes[p][r][k]);
}

void RestoreCursor(const DriverFamily& f) {
  CursorSave& cs = f.state->cursor;
  if (!cs.drawn) return;
  cs.drawn = false;
  Surface s;
  if (!PageSurface(f, VideoInfoPtr(cs.mode), cs.pageOffset, s)) return;
  CursorBytes(s, cs, [](uint8_t& screen, uint8_t saved) { screen = saved; });
}

void DrawCursor(const DriverFamily& f, VideoInfoPtr mode, int x, int y) {
  Surface s;
  if (!ActiveSurface(f, mode, s)) return;
  const int hx = mode.MouseHotSpot_XOFS();
  const int hy = mode.MouseHotSpot_YOFS();
  // A position left of or above the hot spot offset is used unshifted.
  const int left = std::max(x >= hx ? x - hx : x, 0);
  const int top = std::max(y >= hy ? y - hy : y, 0);
  CursorSave& cs = f.state->cursor;
  cs.mode = mode.Far();
  cs.pageOffset = mode.ActivePage();
  cs.col = left >> 3;
  cs.top = top;
  CursorBytes(s, cs, [](uint8_t screen, uint8_t& saved) { saved = screen; });
  cs.drawn = true;
  const FarPtr mask = mode.MouseMask();
  if (mask.IsNil()) return;
  uint8_t black[4], ink[4];
  s.Colour(0, black);
  s.Colour(mode.MouseColor(), ink);
  const uint32_t at = mask.Linear();
  const int shift = 8 - (left & 7);
  for (int r = 0; r < 16; ++r) {
    const uint16_t screen = Mem().ReadW(at + 2 * r);
    const uint16_t cursor = Mem().ReadW(at + 32 + 2 * r);
    const uint32_t clear = uint32_t(uint16_t(~screen)) << shift;
    const uint32_t flip = uint32_t(cursor) << shift;
    for (int k = 0; k < 3; ++k) {
      const int bx = (cs.col + k) * 8;
      MaskAt(s, bx, top + r, uint8_t(clear >> (16 - 8 * k)), black, FGNorm);
      MaskAt(s, bx, top + r, uint8_t(flip >> (16 - 8 * k)), ink, FGXor);
    }
  }
}

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}
int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
  return -FloorDiv(-a, b);
}

// The steps 0 .. D of a line along its major axis: step i lies at major + sMajor * i and at
// minor + sMinor * k(i), k(i) = (i * m + D - 1 - D / 2) / D, which is what Bresenham's error
// term (starting at D / 2, less m a step, plus D on each minor step) gives. Cuts [i0, i1] to
// the steps whose pixel lies in [majLo, majHi] x [minLo, minHi]; false when none does.
bool StepsInside(int64_t major, int64_t sMajor, int64_t minor, int64_t sMinor, int64_t D,
                 int64_t m, int64_t majLo, int64_t majHi, int64_t minLo, int64_t minHi,
                 int64_t& i0, int64_t& i1) {
  i0 = 0;
  i1 = D;
  // Along the major axis.
  if (sMajor > 0) {
    i0 = std::max(i0, majLo - major);
    i1 = std::min(i1, majHi - major);
  } else {
    i0 = std::max(i0, major - majHi);
    i1 = std::min(i1, major - majLo);
  }
  // Across it: k(i) in [kLo, kHi], k rising with i.
  const int64_t kLo = sMinor > 0 ? minLo - minor : minor - minHi;
  const int64_t kHi = sMinor > 0 ? minHi - minor : minor - minLo;
  if (kLo > kHi) return false;
  const int64_t c = D - 1 - D / 2;
  if (m == 0) {
    if (kLo > 0 || kHi < 0) return false;  // k(i) is 0 throughout
  } else {
    i0 = std::max(i0, CeilDiv(kLo * D - c, m));
    i1 = std::min(i1, FloorDiv((kHi + 1) * D - c - 1, m));
  }
  return i0 <= i1;
}

// Bresenham from (x0, y0) to (x1, y1), both ends included, drawing only its pixels inside the
// window w (already cut to the surface): a line cut by a window lights exactly the pixels of
// the whole line that lie inside it, and the walk starts at the first of them. The line
// pattern runs along the major axis, anchored to the screen.
// Column x from row ya to yb: each pixel as the line walk draws it (the pattern bit of its
// row). The pattern repeats every eight rows, so each plane's value and mask for the eight row
// phases are worked out first, and the rows then take them in one tight loop in the write mode.
template <uint16_t Mode>
inline uint8_t CombineIn(uint8_t d, uint8_t v, uint8_t m) {
  if constexpr (Mode == FGAnd) return uint8_t(d & (v | ~m));
  else if constexpr (Mode == FGOr) return uint8_t(d | (v & m));
  else if constexpr (Mode == FGXor) return uint8_t(d ^ (v & m));
  else return uint8_t((d & ~m) | (v & m));
}

template <uint16_t Mode>
void ColumnIn(const Surface& s, int b, int ya, int yb, const uint8_t ink[4], uint8_t pat,
              uint8_t transp, const uint8_t bg[4], uint8_t m) {
  for (int p = 0; p < s.planes; ++p) {
    uint8_t val[8], msk[8];
    for (int i = 0; i < 8; ++i) {
      const uint8_t bit = uint8_t(0x80 >> i);
      const bool drawn = (pat & bit) || (transp & bit);
      val[i] = (pat & bit) ? ink[p] : bg[p];
      msk[i] = drawn ? m : uint8_t(0);
    }
    if (s.interleave != 1) {
      for (int y = ya; y <= yb; ++y) {
        uint8_t* at = s.Row(p, y) + b;
        *at = CombineIn<Mode>(*at, val[y & 7], msk[y & 7]);
      }
      continue;
    }
    uint8_t* at = s.Row(p, ya) + b;
    const uint32_t bpl = s.bpl;
    if (msk[0] == m && val[0] == ink[p] && pat == 0xFF) {
      const uint8_t v = ink[p];
      for (int y = ya; y <= yb; ++y, at += bpl) *at = CombineIn<Mode>(*at, v, m);
      continue;
    }
    for (int y = ya; y <= yb; ++y, at += bpl) *at = CombineIn<Mode>(*at, val[y & 7], msk[y & 7]);
  }
}

void RasterColumn(const Surface& s, int x, int ya, int yb, const uint8_t ink[4], uint8_t pat,
                  uint8_t transp, const uint8_t bg[4], uint16_t rmw) {
  if (x < 0 || x >= s.width) return;
  ya = std::max(ya, 0);
  yb = std::min(yb, s.height - 1);
  if (ya > yb) return;
  const int b = x >> 3;
  const uint8_t m = uint8_t(0x80 >> (x & 7));
  switch (rmw & kModeMask) {
    case FGAnd:
      ColumnIn<FGAnd>(s, b, ya, yb, ink, pat, transp, bg, m);
      break;
    case FGOr:
      ColumnIn<FGOr>(s, b, ya, yb, ink, pat, transp, bg, m);
      break;
    case FGXor:
      ColumnIn<FGXor>(s, b, ya, yb, ink, pat, transp, bg, m);
      break;
    default:
      ColumnIn<FGNorm>(s, b, ya, yb, ink, pat, transp, bg, m);
      break;
  }
}

void RasterLine(const Surface& s, int64_t x0, int64_t y0, int64_t x1, int64_t y1,
                const LineWindow& w, const uint8_t ink[4], const uint8_t bg[4], uint8_t pat,
                uint8_t transp, uint16_t rmw) {
  if (w.x0 > w.x1 || w.y0 > w.y1) return;
  if (y0 == y1) {
    if (y0 < w.y0 || y0 > w.y1) return;
    const int64_t xa = std::max(std::min(x0, x1), w.x0), xb = std::min(std::max(x0, x1), w.x1);
    if (xa <= xb) RasterSpan(s, int(y0), int(xa), int(xb), ink, pat, transp, bg, rmw);
    return;
  }
  if (x0 == x1) {
    if (x0 < w.x0 || x0 > w.x1) return;
    const int64_t ya = std::max(std::min(y0, y1), w.y0), yb = std::min(std::max(y0, y1), w.y1);
    if (ya <= yb) RasterColumn(s, int(x0), int(ya), int(yb), ink, pat, transp, bg, rmw);
    return;
  }
  const int64_t dx = x1 > x0 ? x1 - x0 : x0 - x1, dy = y1 > y0 ? y1 - y0 : y0 - y1;
  const int64_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  const bool xMajor = dx >= dy;
  const int64_t D = xMajor ? dx : dy, m = xMajor ? dy : dx;
  int64_t i0 = 0, i1 = 0;
  const bool any =
      xMajor ? StepsInside(x0, sx, y0, sy, D, m, w.x0, w.x1, w.y0, w.y1, i0, i1)
             : StepsInside(y0, sy, x0, sx, D, m, w.y0, w.y1, w.x0, w.x1, i0, i1);
  if (!any) return;
  // The walk's state at step i0.
  const int64_t k = (i0 * m + D - 1 - D / 2) / D;
  int64_t err = D / 2 - i0 * m + k * D;
  int x = int(xMajor ? x0 + sx * i0 : x0 + sx * k);
  int y = int(xMajor ? y0 + sy * k : y0 + sy * i0);
  for (int64_t i = i0; i <= i1; ++i) {
    const uint8_t bit = uint8_t(0x80 >> ((xMajor ? x : y) & 7));
    if (pat & bit)
      RasterPixel(s, x, y, ink, rmw);
    else if (transp & bit)
      RasterPixel(s, x, y, bg, rmw);
    if (xMajor) {
      x += int(sx);
      err -= m;
      if (err < 0) {
        y += int(sy);
        err += D;
      }
    } else {
      y += int(sy);
      err -= m;
      if (err < 0) {
        x += int(sx);
        err += D;
      }
    }
  }
}

}  // namespace

void Surface::Colour(uint16_t c, uint8_t out[4]) const {
  if (planes == 1) {
    out[0] = xlat ? xlat[c & 15] : ((c & 1) ? 0xFF : 0x00);
    return;
  }
  for (int p = 0; p < 4; ++p) out[p] = ((c >> p) & 1) ? 0xFF : 0x00;
}

bool Surface::Fit() {
  if (planes <= 0 || width <= 0 || height <= 0 || bpl == 0) return false;
  if (uint32_t(width + 7) / 8 > bpl) width = int(bpl * 8);
  while (height > 0) {
    // The highest row offset over the banks, plus one row.
    uint32_t top = 0;
    for (uint32_t b = 0; b < interleave && int(b) < height; ++b) {
      const int lastInBank = height - 1 - int((uint32_t(height - 1) - b) % interleave);
      top = std::max(top, RowOffset(lastInBank));
    }
    if (top + bpl <= room) break;
    --height;
  }
  return height > 0;
}

bool ActiveSurface(const DriverFamily& f, VideoInfoPtr mode, Surface& s) {
  if (!f.state || !f.videoMemory) return PageSurface(f, mode, mode.ActivePage(), s);
  Painter& p = f.state->painter;
  const uint32_t record = mode.Far().Linear();
  const int16_t number = mode.ModeNumber();
  const uint16_t page = mode.ActivePage();
  const uint8_t* memory = f.videoMemory();
  if (!p.made || p.record != record || p.modeNumber != number || p.activePage != page ||
      p.memory != memory) {
    p.made = true;
    p.record = record;
    p.modeNumber = number;
    p.activePage = page;
    p.memory = memory;
    p.surface = Surface();
    p.ok = PageSurface(f, mode, page, p.surface);
  }
  if (!p.ok) return false;
  s = p.surface;
  s.xlat = f.state->hasXlat ? f.state->xlat : nullptr;
  return true;
}

uint8_t Combine(uint8_t d, uint8_t v, uint8_t m, uint16_t rmw) {
  switch (rmw & kModeMask) {
    case FGAnd:
      return uint8_t(d & (v | ~m));
    case FGOr:
      return uint8_t(d | (v & m));
    case FGXor:
      return uint8_t(d ^ (v & m));
    default:
      return uint8_t((d & ~m) | (v & m));
  }
}

namespace {

// Combines n bytes with the value v in the bits m in the write mode.
template <class Op>
void CombineEach(uint8_t* d, int n, uint8_t v, uint8_t m, Op op) {
  const uint64_t v64 = 0x0101010101010101ull * v, m64 = 0x0101010101010101ull * m;
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t x;
    std::memcpy(&x, d + i, 8);
    x = op(x, v64, m64);
    std::memcpy(d + i, &x, 8);
  }
  for (; i < n; ++i) d[i] = uint8_t(op(uint64_t(d[i]), uint64_t(v), uint64_t(m)));
}

void CombineBytes(uint8_t* d, int n, uint8_t v, uint8_t m, uint16_t rmw) {
  if (n <= 0) return;
  switch (rmw & kModeMask) {
    case FGAnd:
      CombineEach(d, n, v, m, [](uint64_t x, uint64_t v, uint64_t m) { return x & (v | ~m); });
      break;
    case FGOr:
      CombineEach(d, n, v, m, [](uint64_t x, uint64_t v, uint64_t m) { return x | (v & m); });
      break;
    case FGXor:
      CombineEach(d, n, v, m, [](uint64_t x, uint64_t v, uint64_t m) { return x ^ (v & m); });
      break;
    default:
      CombineEach(d, n, v, m,
                  [](uint64_t x, uint64_t v, uint64_t m) { return (x & ~m) | (v & m); });
      break;
  }
}

}  // namespace

void RasterSpan(const Surface& s, int y, int xa, int xb, const uint8_t ink[4], uint8_t pat,
                uint8_t transp, const uint8_t bg[4], uint16_t rmw) {
  if (y < 0 || y >= s.height) return;
  xa = std::max(xa, 0);
  xb = std::min(xb, s.width - 1);
  if (xa > xb) return;
  const int ba = xa >> 3, bb = xb >> 3;
  const uint8_t lm = uint8_t(0xFF >> (xa & 7));
  const uint8_t rm = uint8_t(0xFF << (7 - (xb & 7)));
  const uint8_t inkm = pat;
  const uint8_t bgm = uint8_t(~pat & transp);
  const bool whole = (rmw & kModeMask) == FGNorm && uint8_t(inkm | bgm) == 0xFF;
  for (int p = 0; p < s.planes; ++p) {
    uint8_t* row = s.Row(p, y);
    auto put = [&](int b, uint8_t m) {
      uint8_t d = row[b];
      if (m & inkm) d = Combine(d, ink[p], m & inkm, rmw);
      if (m & bgm) d = Combine(d, bg[p], m & bgm, rmw);
      row[b] = d;
    };
    if (ba == bb) {
      put(ba, lm & rm);
      continue;
    }
    put(ba, lm);
    if (whole) {
      const uint8_t v = uint8_t((ink[p] & inkm) | (bg[p] & bgm));
      if (bb - ba > 1) std::memset(row + ba + 1, v, std::size_t(bb - ba - 1));
    } else {
      // The bytes between take the same value and mask: the ink and background bits are
      // disjoint, so one combination per byte gives what the two would, eight bytes at once.
      const uint8_t v = uint8_t((ink[p] & inkm) | (bg[p] & bgm));
      CombineBytes(row + ba + 1, bb - ba - 1, v, uint8_t(inkm | bgm), rmw);
    }
    put(bb, rm);
  }
}

namespace {

// n bytes at d set to v in a few strokes of 16, 8, 4, 2 or 1 bytes, none outside the n: the
// inside of a bar's row without a call.
[[gnu::always_inline]] inline void FillRow(uint8_t* d, int n, uint8_t v) {
  const uint64_t v8 = 0x0101010101010101ull * v;
  if (n >= 16) {
    using V = uint64_t __attribute__((vector_size(16)));
    const V v16 = {v8, v8};
    for (int i = 0; i + 16 < n; i += 16) std::memcpy(d + i, &v16, 16);
    std::memcpy(d + n - 16, &v16, 16);
  } else if (n >= 8) {
    std::memcpy(d, &v8, 8);
    std::memcpy(d + n - 8, &v8, 8);
  } else if (n >= 4) {
    const uint32_t v4 = uint32_t(v8);
    std::memcpy(d, &v4, 4);
    std::memcpy(d + n - 4, &v4, 4);
  } else if (n >= 2) {
    const uint16_t v2 = uint16_t(v8);
    std::memcpy(d, &v2, 2);
    std::memcpy(d + n - 2, &v2, 2);
  } else if (n == 1) {
    *d = v;
  }
}

}  // namespace

void RasterBar(const Surface& s, int xa, int ya, int xb, int yb, const uint8_t ink[4]) {
  xa = std::max(xa, 0);
  ya = std::max(ya, 0);
  xb = std::min(xb, s.width - 1);
  yb = std::min(yb, s.height - 1);
  if (xa > xb || ya > yb) return;
  const int ba = xa >> 3, bb = xb >> 3;
  const uint8_t lm = uint8_t(0xFF >> (xa & 7));
  const uint8_t rm = uint8_t(0xFF << (7 - (xb & 7)));
  // A plane at a time, its rows in one loop: the edges masked, the bytes between filled.
  for (int p = 0; p < s.planes; ++p) {
    const uint8_t v = ink[p];
    for (int y = ya; y <= yb; ++y) {
      uint8_t* row = s.Row(p, y);
      if (ba == bb) {
        const uint8_t m = uint8_t(lm & rm);
        row[ba] = uint8_t((row[ba] & ~m) | (v & m));
        continue;
      }
      row[ba] = uint8_t((row[ba] & ~lm) | (v & lm));
      FillRow(row + ba + 1, bb - ba - 1, v);
      row[bb] = uint8_t((row[bb] & ~rm) | (v & rm));
    }
  }
}

void RasterPixel(const Surface& s, int x, int y, const uint8_t cb[4], uint16_t rmw) {
  if (x < 0 || y < 0 || x >= s.width || y >= s.height) return;
  const uint8_t m = uint8_t(0x80 >> (x & 7));
  for (int p = 0; p < s.planes; ++p) {
    uint8_t* row = s.Row(p, y);
    row[x >> 3] = Combine(row[x >> 3], cb[p], m, rmw);
  }
}

void GetBits(const uint8_t* row, int rowBits, int bx, int w, uint8_t* out) {
  if (w <= 0) return;
  const int n = (w + 7) / 8;
  if (bx < 0 || bx >= rowBits) {
    std::memset(out, 0, std::size_t(n));
    return;
  }
  const int avail = std::min(w, rowBits - bx);
  const int na = (avail + 7) / 8;
  const int rowBytes = (rowBits + 7) / 8;
  const int s = bx & 7;
  const int b0 = bx >> 3;
  const uint8_t* src = row + b0;
  if (s == 0) {
    std::memcpy(out, src, std::size_t(na));
  } else {
    int i = 0;
    for (; i + 8 <= na && b0 + i + 9 <= rowBytes; i += 8)
      Store64BE(out + i, (Load64BE(src + i) << s) | (src[i + 8] >> (8 - s)));
    for (; i < na; ++i) {
      const uint8_t hi = uint8_t(src[i] << s);
      const uint8_t lo = b0 + i + 1 < rowBytes ? uint8_t(src[i + 1] >> (8 - s)) : 0;
      out[i] = uint8_t(hi | lo);
    }
  }
  if (avail & 7) out[na - 1] &= uint8_t(0xFF << (8 - (avail & 7)));
  if (na < n) std::memset(out + na, 0, std::size_t(n - na));
}

namespace {

// Writes the bytes b0..last of a row from the left-aligned bits shifted right by s.
// Writes the bytes b0..last of a row from the left-aligned bits shifted right by s, eight
// bytes at a time between the ends.
template <class Op>
void PutShifted(uint8_t* row, int b0, int last, const uint8_t* in, int nIn, int s,
                uint8_t firstMask, uint8_t lastMask, uint8_t flip, Op op) {
  auto value = [&](int j) {
    if (s == 0) return uint8_t(in[j] ^ flip);
    const uint8_t cur = j < nIn ? uint8_t(in[j] >> s) : 0;
    const uint8_t prev = j >= 1 ? uint8_t(in[j - 1] << (8 - s)) : 0;
    return uint8_t((cur | prev) ^ flip);
  };
  if (b0 == last) {
    row[b0] = op(row[b0], value(0), uint8_t(firstMask & lastMask));
    return;
  }
  row[b0] = op(row[b0], value(0), firstMask);
  // The bytes between the ends take whole source bytes: j stays below nIn there.
  int k = b0 + 1, j = 1;
  const uint64_t flip64 = flip ? ~uint64_t(0) : 0;
  const uint64_t all = ~uint64_t(0);
  if (s == 0) {
    for (; k + 8 <= last && j + 8 <= nIn; k += 8, j += 8)
      Store64BE(row + k, op(Load64BE(row + k), Load64BE(in + j) ^ flip64, all));
    for (; k < last; ++k, ++j) row[k] = op(row[k], uint8_t(in[j] ^ flip), uint8_t(0xFF));
  } else {
    for (; k + 8 <= last && j + 8 <= nIn; k += 8, j += 8) {
      const uint64_t v = (Load64BE(in + j) >> s) | (uint64_t(in[j - 1]) << (64 - s));
      Store64BE(row + k, op(Load64BE(row + k), v ^ flip64, all));
    }
    for (; k < last; ++k, ++j)
      row[k] = op(row[k], uint8_t(((in[j] >> s) | (in[j - 1] << (8 - s))) ^ flip), uint8_t(0xFF));
  }
  row[last] = op(row[last], value(last - b0), lastMask);
}

}  // namespace

void PutBits(uint8_t* row, int rowBits, int bx, int w, const uint8_t* in, uint16_t rmw, bool inv) {
  if (bx < 0 || bx >= rowBits || w <= 0) return;
  const int nIn = (w + 7) / 8;
  w = std::min(w, rowBits - bx);
  const int s = bx & 7;
  const int b0 = bx >> 3;
  const int last = (bx + w - 1) >> 3;
  const uint8_t firstMask = uint8_t(0xFF >> s);
  const uint8_t lastMask = uint8_t(0xFF << (7 - ((bx + w - 1) & 7)));
  const uint8_t flip = inv ? 0xFF : 0x00;
  switch (rmw & kModeMask) {
    case FGAnd:
      PutShifted(row, b0, last, in, nIn, s, firstMask, lastMask, flip,
                 [](auto d, auto v, auto m) { return decltype(d)(d & (v | ~m)); });
      break;
    case FGOr:
      PutShifted(row, b0, last, in, nIn, s, firstMask, lastMask, flip,
                 [](auto d, auto v, auto m) { return decltype(d)(d | (v & m)); });
      break;
    case FGXor:
      PutShifted(row, b0, last, in, nIn, s, firstMask, lastMask, flip,
                 [](auto d, auto v, auto m) { return decltype(d)(d ^ (v & m)); });
      break;
    default:
      if (s == 0 && !inv) {
        const int full = (last - b0) + (lastMask == 0xFF ? 1 : 0);
        std::memcpy(row + b0, in, std::size_t(full));
        if (lastMask != 0xFF) row[last] = Combine(row[last], in[last - b0], lastMask, FGNorm);
        return;
      }
      PutShifted(row, b0, last, in, nIn, s, firstMask, lastMask, flip,
                 [](auto d, auto v, auto m) { return decltype(d)((d & ~m) | (v & m)); });
      break;
  }
}

namespace {

// ---- Row transfers of the image routines ----------------------------------------------------
// The image routines move a rectangle as runs of rows at one stride each (a plane of an
// image; a bank of a page), with what a row takes (its first byte, the shift, the edge
// masks) worked out once per call and the rows of a run moved in one tight loop. Byte-aligned
// copies move whole bytes in strokes of up to 16 that stay inside the row. Shifted rows go
// eight bytes at a stroke: a stroke may read or write a few bytes past the row's own, never
// past the end of the buffer the run lies in, which the caller passes, and a byte written that
// the row does not own gets back the value it held. The rows too near that end for a whole
// stroke take the bytewise routines.

// The part's bits in a stroke of a row from the first byte (the first byte highest): from bit
// s, w of them (s + w at most 64).
uint64_t StrokeMask(int s, int w) {
  const int stop = s + w;
  return (~uint64_t(0) >> s) & (stop >= 64 ? ~uint64_t(0) : ~(~uint64_t(0) >> stop));
}

// The first n (0..8) bytes at p := the bytes of v in memory order.
void StoreFew(uint8_t* p, uint64_t v, int n) {
  if (n >= 8) {
    std::memcpy(p, &v, 8);
    return;
  }
  if (n & 4) {
    const uint32_t w = uint32_t(v);
    std::memcpy(p, &w, 4);
    p += 4;
    v >>= 32;
  }
  if (n & 2) {
    const uint16_t w = uint16_t(v);
    std::memcpy(p, &w, 2);
    p += 2;
    v >>= 16;
  }
  if (n & 1) *p = uint8_t(v);
}

// The first n (1..8) bytes at p as a number in memory order: StoreFew's reverse, each byte
// read once and none past the n.
[[gnu::always_inline]] inline uint64_t LoadFew(const uint8_t* p, int n) {
  uint64_t v = 0;
  if (n >= 8) {
    std::memcpy(&v, p, 8);
    return v;
  }
  int at = 0;
  if (n & 4) {
    uint32_t w;
    std::memcpy(&w, p, 4);
    v = w;
    at = 4;
  }
  if (n & 2) {
    uint16_t w;
    std::memcpy(&w, p + at, 2);
    v |= uint64_t(w) << (8 * at);
    at += 2;
  }
  if (n & 1) v |= uint64_t(p[at]) << (8 * at);
  return v;
}

// A row's bytes at p in memory order: a whole stroke of eight where Whole (the caller knows
// the stroke stays inside the block), else the row's own n.
template <bool Whole>
[[gnu::always_inline]] inline uint64_t LoadRow(const uint8_t* p, int n) {
  if constexpr (Whole) {
    uint64_t v;
    std::memcpy(&v, p, 8);
    return v;
  } else {
    return LoadFew(p, n);
  }
}

// n bytes from src to dst in a few overlapping strokes of 16, 8, 4 or 1 bytes, none reaching
// outside the n bytes: a row's worth, without a call.
[[gnu::always_inline]] inline void CopyRow(uint8_t* dst, const uint8_t* src, int n) {
  if (n >= 16) {
    for (int i = 0; i + 16 < n; i += 16) std::memcpy(dst + i, src + i, 16);
    std::memcpy(dst + n - 16, src + n - 16, 16);
  } else if (n >= 8) {
    uint64_t a, b;
    std::memcpy(&a, src, 8);
    std::memcpy(&b, src + n - 8, 8);
    std::memcpy(dst, &a, 8);
    std::memcpy(dst + n - 8, &b, 8);
  } else if (n >= 4) {
    uint32_t a, b;
    std::memcpy(&a, src, 4);
    std::memcpy(&b, src + n - 4, 4);
    std::memcpy(dst, &a, 4);
    std::memcpy(dst + n - 4, &b, 4);
  } else if (n >= 2) {
    uint16_t a, b;
    std::memcpy(&a, src, 2);
    std::memcpy(&b, src + n - 2, 2);
    std::memcpy(dst, &a, 2);
    std::memcpy(dst + n - 2, &b, 2);
  } else if (n == 1) {
    *dst = *src;
  }
}

// Rows at one stride: the first row's first byte, the distance between rows, how many.
template <class Byte>
struct RowRun {
  Byte* at;
  std::ptrdiff_t stride;
  int count;
};

// The stride between an image's rows that lie `banks` screen banks apart, in a signed type
// whatever the width of long (at 32 bits, banks * bpr would be unsigned).
std::ptrdiff_t BankStride(int banks, uint32_t bpr) {
  return std::ptrdiff_t(banks) * std::ptrdiff_t(bpr);
}

// How many rows of a run, from the first, have `need` bytes from `from` bytes into the row on
// inside the buffer that ends at end.
template <class Byte>
int RowsWithRoom(const RowRun<Byte>& run, std::ptrdiff_t from, std::ptrdiff_t need, const uint8_t* end) {
  const std::ptrdiff_t room = end - (run.at + from) - need;
  if (run.count <= 0 || room < 0) return 0;
  if (run.stride <= 0) return run.count;
  // Mostly the last row has room too, and no division is needed.
  if (std::ptrdiff_t(run.count - 1) * run.stride <= room) return run.count;
  return int(room / run.stride + 1);
}

// GetBits for many rows of one width: w bits from bit bx of rows of rowBits bits into
// left-aligned rows of ceil(w/8) bytes, the bits past the row's end and past w 0.
class RowReader {
 public:
  RowReader(int rowBits, int bx, int w) : rowBits_(rowBits), bx_(bx), w_(w), n_((w + 7) / 8) {
    outside_ = bx < 0 || bx >= rowBits;
    if (outside_) return;
    const int avail = std::min(w, rowBits - bx);
    na_ = (avail + 7) / 8;
    s_ = bx & 7;
    b0_ = bx >> 3;
    if (avail & 7) tail_ = uint8_t(0xFF << (8 - (avail & 7)));
  }

  // The rows of src (their buffer ends at end) into the rows of out.
  void Rows(RowRun<const uint8_t> src, const uint8_t* end, RowRun<uint8_t> out) const {
    const int n = n_, na = na_, s = s_;
    const uint8_t tail = tail_;
    if (outside_) {
      for (int r = 0; r < out.count; ++r) std::memset(out.at + r * out.stride, 0, std::size_t(n));
      return;
    }
    const uint8_t* p = src.at + b0_;
    uint8_t* o = out.at;
    auto finish = [&](uint8_t* row) {
      if (tail != 0xFF) row[na - 1] &= tail;
      if (na < n) std::memset(row + na, 0, std::size_t(n - na));
    };
    if (s == 0) {
      for (int r = 0; r < src.count; ++r, p += src.stride, o += out.stride) {
        CopyRow(o, p, na);
        finish(o);
      }
      return;
    }
    const int fast = RowsWithRoom(src, b0_, na + 8, end);
    auto shifted = [s](const uint8_t* q) { return (Load64BE(q) << s) | (q[8] >> (8 - s)); };
    int r = 0;
    for (; r < fast; ++r, p += src.stride, o += out.stride) {
      int i = 0;
      for (; i + 8 <= na; i += 8) Store64BE(o + i, shifted(p + i));
      // A row of whole strokes has no rest: a stroke more would read a byte past the room.
      if (i < na) StoreFew(o + i, __builtin_bswap64(shifted(p + i)), na - i);
      finish(o);
    }
    for (; r < src.count; ++r, o += out.stride) GetBits(src.at + r * src.stride, rowBits_, bx_, w_, o);
  }

 private:
  int rowBits_, bx_, w_, n_;
  bool outside_ = false;
  int na_ = 0, s_ = 0, b0_ = 0;
  uint8_t tail_ = 0xFF;
};

// PutBits for many rows of one width: w left-aligned bits at bit bx of rows of rowBits bits,
// cut at the row's end, in a write mode, inverted or not. Op combines eight bytes: (screen,
// value, mask).
class RowWriter {
 public:
  RowWriter(int rowBits, int bx, int w, uint16_t rmw, bool inv)
      : rowBits_(rowBits), bx_(bx), w_(w), rmw_(rmw), inv_(inv) {
    outside_ = bx < 0 || bx >= rowBits || w <= 0;
    if (outside_) return;
    const int cut = std::min(w, rowBits - bx);
    s_ = bx & 7;
    b0_ = bx >> 3;
    nd_ = ((bx + cut - 1) >> 3) - b0_ + 1;
    lastAt_ = (nd_ - 1) & ~7;
    flip_ = inv ? ~uint64_t(0) : 0;
    const uint8_t lastMask = uint8_t(0xFF << (7 - ((bx + cut - 1) & 7)));
    copies_ = s_ == 0 && (rmw & kModeMask) == FGNorm && !inv;
    lastByte_ = lastMask;
    // The first stroke leaves the bits left of bx alone; the last the bits past the cut end
    // and the bytes past the row's last.
    first_ = ~(uint64_t(uint8_t(~(0xFF >> s_))) << 56);
    const int lastBytes = nd_ - lastAt_;
    last_ = lastBytes == 8 ? ~uint64_t(0) : ~(~uint64_t(0) >> (8 * lastBytes));
    last_ &= ~(uint64_t(uint8_t(~lastMask)) << (64 - 8 * lastBytes));
  }

  bool Outside() const { return outside_; }

  // The rows of in (their buffer ends at inEnd) onto the rows of dst (ending at end).
  template <class Op>
  void Rows(RowRun<uint8_t> dst, const uint8_t* end, RowRun<const uint8_t> in, const uint8_t* inEnd,
            Op op) const {
    const int s = s_, nd = nd_, lastAt = lastAt_;
    uint8_t* d = dst.at + b0_;
    const uint8_t* q = in.at;
    if (copies_) {
      // Whole bytes copied, the last one masked: no stroke past the row.
      const uint8_t m = lastByte_;
      for (int r = 0; r < dst.count; ++r, d += dst.stride, q += in.stride) {
        CopyRow(d, q, nd - 1);
        d[nd - 1] = uint8_t((d[nd - 1] & ~m) | (q[nd - 1] & m));
      }
      return;
    }
    const int span = (nd + 7) & ~7;
    const int fast = std::min(RowsWithRoom(dst, b0_, span, end), RowsWithRoom(in, 0, span, inEnd));
    const uint64_t flip = flip_, first = first_, last = last_, all = ~uint64_t(0);
    auto value = [s, flip](const uint8_t* q, int j) {
      uint64_t v = Load64BE(q + j);
      if (s) v = (v >> s) | (j ? uint64_t(q[j - 1]) << (64 - s) : 0);
      return v ^ flip;
    };
    int r = 0;
    for (; r < fast; ++r, d += dst.stride, q += in.stride) {
      if (nd <= 8) {
        Store64BE(d, op(Load64BE(d), value(q, 0), first & last));
        continue;
      }
      Store64BE(d, op(Load64BE(d), value(q, 0), first));
      int j = 8;
      if (s == 0) {
        for (; j < lastAt; j += 8) Store64BE(d + j, op(Load64BE(d + j), Load64BE(q + j) ^ flip, all));
      } else {
        const int back = 64 - s;
        for (; j < lastAt; j += 8) {
          const uint64_t v = (Load64BE(q + j) >> s) | (uint64_t(q[j - 1]) << back);
          Store64BE(d + j, op(Load64BE(d + j), v ^ flip, all));
        }
      }
      Store64BE(d + j, op(Load64BE(d + j), value(q, j), last));
    }
    for (; r < dst.count; ++r, q += in.stride)
      PutBits(dst.at + r * dst.stride, rowBits_, bx_, w_, q, rmw_, inv_);
  }

 private:
  int rowBits_, bx_, w_;
  uint16_t rmw_;
  bool inv_;
  bool outside_ = false, copies_ = false;
  uint8_t lastByte_ = 0xFF;
  int s_ = 0, b0_ = 0, nd_ = 0, lastAt_ = 0;
  uint64_t flip_ = 0, first_ = 0, last_ = 0;
};

// Calls f with the eight-byte combining operation of the write mode.
template <class F>
void WithWriteMode(uint16_t rmw, F f) {
  switch (rmw & kModeMask) {
    case FGAnd:
      f([](uint64_t d, uint64_t v, uint64_t m) { return d & (v | ~m); });
      break;
    case FGOr:
      f([](uint64_t d, uint64_t v, uint64_t m) { return d | (v & m); });
      break;
    case FGXor:
      f([](uint64_t d, uint64_t v, uint64_t m) { return d ^ (v & m); });
      break;
    default:
      f([](uint64_t d, uint64_t v, uint64_t m) { return (d & ~m) | (v & m); });
      break;
  }
}

// The rows y0 .. y0 + count - 1 of plane p, all on the surface, as one run per bank of the
// page: f(k, run), where the run's rows are the k-th, (k + banks)-th, ... of the rows.
template <class F>
void ForBanks(const Surface& s, int p, int y0, int count, F f) {
  const int banks = int(s.interleave);
  for (int k = 0; k < banks && k < count; ++k)
    f(k, banks, RowRun<uint8_t>{s.Row(p, y0 + k), std::ptrdiff_t(s.bpl),
                                banks == 1 ? count : (count - k + banks - 1) / banks});
}

// The rows of an image of h rows placed at row y of a surface or image of `height` rows that
// lie on it.
int RowsOn(int64_t y, uint32_t h, int64_t height) {
  return int(std::clamp<int64_t>(height - y, 0, int64_t(h)));
}

// Copies w bits x h rows from bit sx of the source rows to bit dx of the destination rows,
// replacing them; the caller has cut w to both rows. A source at a byte boundary goes
// straight through the row writer; a shifted one is first read left-aligned into a buffer a
// band of rows at a time.
class RowCopier {
 public:
  // fresh: the destination rows are new and take their w bits with 0 past them, as an image
  // read leaves them.
  [[gnu::always_inline]] RowCopier(int srcBits, int sx, int dstBits, int dx, int w,
                                   bool fresh = false)
      : srcBits_(srcBits), sx_(sx), w_(w) {
    // A part whose rows, at both shifts, lie inside one stroke: one load, one shift and one
    // merge a row.
    const int ss = sx & 7, ds = dx & 7;
    narrow_ = w > 0 && sx >= 0 && dx >= 0 && w + std::max(ss, ds) <= 64 && sx + w <= srcBits &&
              dx + w <= dstBits;
    // Only a wide part takes the row writer; one that lies outside the destination's rows
    // moves nothing.
    if (!narrow_) {
      write_.emplace(dstBits, dx, w, FGNorm, false);
      wide_ = w > 0 && !write_->Outside();
      return;
    }
    sb_ = sx >> 3;
    db_ = dx >> 3;
    ns_ = (ss + w + 7) / 8;
    nd_ = (ds + w + 7) / 8;
    up_ = ss - ds;
    mask_ = StrokeMask(ds, w);
    // Whole destination bytes taken: nothing of them stays, and nothing is read first.
    replaces_ = ds == 0 && (fresh || (w & 7) == 0);
    // ceil(8 / nd), nd 1..8, with no division.
    static constexpr int8_t kLead[9] = {1, 8, 4, 3, 2, 2, 2, 2, 1};
    lead_ = kLead[nd_];
    // The masks of a stroke in memory order: the part's bits, and the bits a merge keeps
    // (replacing, the row's own bytes take the bits with 0 past them; the bytes after them
    // keep theirs).
    strokeMask_ = __builtin_bswap64(mask_);
    const uint64_t ownBytes = nd_ >= 8 ? 0 : ~uint64_t(0) >> (8 * nd_);
    strokeKeep_ = __builtin_bswap64(replaces_ ? ownBytes : ~mask_);
  }

  bool Narrow() const { return narrow_; }

  // Narrow parts are moved inline, in the caller's loop over planes and banks. followed: the
  // destination bytes after the run's last row, up to dstEnd, are all written later (the next
  // plane of an image read in memory order), so a stroke may reach into them.
  [[gnu::always_inline]] void Rows(RowRun<const uint8_t> src, const uint8_t* srcEnd,
                                   RowRun<uint8_t> dst, const uint8_t* dstEnd,
                                   bool followed = false) const {
    if (dst.count <= 0) return;
    if (narrow_)
      Narrow(src, srcEnd, dst, dstEnd, followed);
    else if (wide_)
      Wide(src, srcEnd, dst, dstEnd);
  }

 private:
  [[gnu::noinline]] void Wide(const RowRun<const uint8_t>& src, const uint8_t* srcEnd,
                              const RowRun<uint8_t>& dst, const uint8_t* dstEnd) const {
    auto op = [](uint64_t d, uint64_t v, uint64_t m) { return (d & ~m) | (v & m); };
    if ((sx_ & 7) == 0) {
      write_->Rows(dst, dstEnd, {src.at + (sx_ >> 3), src.stride, dst.count}, srcEnd, op);
      return;
    }
    const RowReader read(srcBits_, sx_, w_);
    const int n = (w_ + 7) / 8;
    uint8_t band[kBandBytes];
    const int per = std::max(1, int(kBandBytes) / n);
    for (int r = 0; r < dst.count; r += per) {
      const int k = std::min(per, dst.count - r);
      read.Rows({src.at + r * src.stride, src.stride, k}, srcEnd, {band, n, k});
      write_->Rows({dst.at + r * dst.stride, dst.stride, k}, dstEnd, {band, n, k}, band + per * n, op);
    }
  }

  // The narrow rows: whole eight-byte loads and stores where the buffers have room for them,
  // exactly the row's own bytes otherwise. Where the destination's rows lie closer than a
  // stroke, a row's stroke reaches into the rows after it and gives their bytes back the values
  // they held: each row's old bytes are loaded before the row above is stored, so no load waits
  // for the store before it (a byte past a row's own changes only at its own row's store,
  // which comes later, so the value loaded early is still the one to give back). That needs
  // the rows at least half a stroke apart; rows that follow each other with no byte between,
  // replaced whole, take strokes with nothing read, each stroke's spill rewritten by the rows
  // after it.
  [[gnu::always_inline]] void Narrow(RowRun<const uint8_t> src, const uint8_t* srcEnd,
                                     RowRun<uint8_t> dst, const uint8_t* dstEnd,
                                     bool followed) const {
    const int count = std::min(src.count, dst.count);
    const int fastSrc = RowsWithRoom(src, sb_, 8, srcEnd);
    const int ns = ns_, nd = nd_, up = up_;
    const std::ptrdiff_t ss = src.stride, ds = dst.stride;
    const uint64_t m = mask_;
    const uint8_t* q = src.at + sb_;
    uint8_t* d = dst.at + db_;
    // One rotation shifts either way: the bits it brings round from the other end land
    // outside the mask, the part lying inside one stroke at both shifts.
    auto bits = [&](const uint8_t* at, bool whole) {
      const uint64_t v = whole ? Load64BE(at) : __builtin_bswap64(LoadFew(at, ns));
      return std::rotl(v, up);
    };
    int r = 0;
    // The rows that take whole strokes, each stroke's bits in memory order as word(at) gives
    // them (the mask too): at one shift on both sides the bytes go through as they are.
    auto strokes = [&](auto word) __attribute__((always_inline)) {
      const uint64_t mm = strokeMask_;
      if (replaces_ && ds == nd) {
        // The rows whose stroke ends inside the last row's bytes, or, where the bytes after
        // the rows are written later, inside the buffer.
        const int fit = std::min(fastSrc, followed ? RowsWithRoom(dst, db_, 8, dstEnd)
                                                   : count - lead_ + 1);
        for (; r + 1 < fit; r += 2, q += 2 * ss, d += 2 * ds) {
          const uint64_t a = word(q) & mm, b = word(q + ss) & mm;
          std::memcpy(d, &a, 8);
          std::memcpy(d + ds, &b, 8);
        }
        for (; r < fit; ++r, q += ss, d += ds) {
          const uint64_t v = word(q) & mm;
          std::memcpy(d, &v, 8);
        }
        return;
      }
      const int fastDst = ds >= 4 || ds <= -8 ? RowsWithRoom(dst, db_, 8, dstEnd) : 0;
      const int both = std::min({fastSrc, fastDst, count});
      if (both <= 0) return;
      const uint64_t keep = strokeKeep_;
      uint64_t old;
      std::memcpy(&old, d, 8);
      for (; r + 2 < both; r += 2, q += 2 * ss, d += 2 * ds) {
        uint64_t next, after;
        std::memcpy(&next, d + ds, 8);
        const uint64_t a = (old & keep) | (word(q) & mm);
        std::memcpy(d, &a, 8);
        std::memcpy(&after, d + 2 * ds, 8);
        const uint64_t b = (next & keep) | (word(q + ss) & mm);
        std::memcpy(d + ds, &b, 8);
        old = after;
      }
      for (; r + 1 < both; ++r, q += ss, d += ds) {
        uint64_t next;
        std::memcpy(&next, d + ds, 8);
        const uint64_t v = (old & keep) | (word(q) & mm);
        std::memcpy(d, &v, 8);
        old = next;
      }
      const uint64_t v = (old & keep) | (word(q) & mm);
      std::memcpy(d, &v, 8);
      ++r;
      q += ss;
      d += ds;
    };
    if (up != 0)
      strokes([up](const uint8_t* at) { return __builtin_bswap64(std::rotl(Load64BE(at), up)); });
    else
      strokes([](const uint8_t* at) {
        uint64_t v;
        std::memcpy(&v, at, 8);
        return v;
      });
    if (replaces_) {
      for (; r < count; ++r, q += src.stride, d += dst.stride)
        StoreFew(d, __builtin_bswap64(bits(q, r < fastSrc) & m), nd);
      return;
    }
    for (; r < count; ++r, q += src.stride, d += dst.stride) {
      const uint64_t old = __builtin_bswap64(LoadFew(d, nd));
      const uint64_t v = bits(q, r < fastSrc);
      StoreFew(d, __builtin_bswap64((old & ~m) | (v & m)), nd);
    }
  }

  static constexpr std::size_t kBandBytes = 8192;  // a row of the widest image, 65535 bits
  int srcBits_, sx_, w_;
  std::optional<RowWriter> write_;
  bool narrow_ = false, wide_ = false, replaces_ = false;
  int sb_ = 0, db_ = 0, ns_ = 0, nd_ = 0, up_ = 0;
  int lead_ = 1;  // rows a stroke reaches over where they follow with no byte between
  uint64_t mask_ = 0, strokeMask_ = 0, strokeKeep_ = 0;
};

// The part of a w x h rectangle at (x, y) in a source of sw x sh that lands at (dx, dy) in a
// destination of dw x dh, both cut to their edges: the width and height left (0 or less when
// nothing is left).
struct Cut {
  int64_t w, h;
};
Cut CutTo(int64_t x, int64_t y, int64_t w, int64_t h, int64_t sw, int64_t sh, int64_t dx,
          int64_t dy, int64_t dw, int64_t dh) {
  return {std::min({w, sw - x, dw - dx}), std::min({h, sh - y, dh - dy})};
}

}  // namespace

// ---- Slot routines --------------------------------------------------------------------------

void RSetXLATTable(const DriverFamily& f, DriverCall& c) {
  DriverState& st = *f.state;
  st.hasXlat = c.table != nullptr;
  if (c.table) std::memcpy(st.xlat, c.table, 16);
}

void RSetVideoTable(const DriverFamily& f, DriverCall& c) {
  f.state->videoTable = c.ptr;
}

void RForceChip(const DriverFamily& f, DriverCall& c) {
  f.state->chip = int16_t(c.x);
  f.state->memsize = int16_t(c.y);
}

void RBigImageSize(const DriverFamily& f, DriverCall& c) {
  const int64_t w = int64_t(c.x1) - c.x + 1;
  const int64_t h = int64_t(c.y1) - c.y + 1;
  if (w <= 0 || h <= 0) {
    c.result = 6;
    return;
  }
  c.result = int32_t(6 + int64_t(f.planes) * ((w + 7) / 8) * h);
}

void RFastLine(const DriverFamily& f, DriverCall& c) {
  Surface s;
  if (!ActiveSurface(f, c.mode, s)) return;
  uint8_t ink[4], bg[4];
  s.Colour(c.color, ink);
  s.Colour(0, bg);
  LineWindow w{0, 0, s.width - 1, s.height - 1};
  if (c.window) {
    w.x0 = std::max(w.x0, c.window->x0);
    w.y0 = std::max(w.y0, c.window->y0);
    w.x1 = std::min(w.x1, c.window->x1);
    w.y1 = std::min(w.y1, c.window->y1);
  }
  RasterLine(s, c.x, c.y, c.x1, c.y1, w, ink, bg, uint8_t(c.mode.PaneFillMask()),
             c.mode.transparency(), c.mode.RmwBits());
}

void RPutpixs(const DriverFamily& f, DriverCall& c) {
  const VideoInfoPtr m = c.mode;
  if (m.clipped() && (c.x < m.wminx() || c.x > m.wmaxx() || c.y < m.wminy() || c.y > m.wmaxy()))
    return;
  Surface s;
  if (!ActiveSurface(f, m, s)) return;
  uint8_t cb[4];
  s.Colour(c.color, cb);
  RasterPixel(s, c.x, c.y, cb, m.RmwBits());
}

void RGetBitI(const DriverFamily& f, DriverCall& c) {
  Surface s;
  if (!ActiveSurface(f, c.mode, s)) return;
  ImageHeader hd;
  if (!WriteHeader(c.dst, f.planes, int64_t(c.x1) - c.x + 1, int64_t(c.y1) - c.y + 1, hd)) return;
  const bool whole = WholeRows(s, c.x, hd, c.y);
  const int rows = RowsOn(c.y, hd.h, s.height);
  const RowReader read(s.width, c.x, int(hd.w));
  // A narrow image wholly on the screen: one load and shift a row.
  const RowCopier narrow(s.width, c.x, int(hd.w), 0,
                         int64_t(c.x) + hd.w <= int64_t(s.width) ? int(hd.w) : 0, true);
  // The planes in memory order, the highest first: each plane's rows are followed by the rows
  // past the screen's last, cleared after them, and by the next plane's, written later, up to
  // the image's end (the block may go on past it).
  const uint8_t* dstEnd = c.dst.data() + PlaneStart(hd, f.planes, 0) + hd.planeBytes;
  for (int p = f.planes - 1; p >= 0; --p) {
    uint8_t* out = c.dst.data() + PlaneStart(hd, f.planes, p);
    if (whole) {
      CopyBytes(out, s.Row(p, c.y), hd.planeBytes);
      continue;
    }
    const uint8_t* end = s.base[p] + s.room;
    const bool followed = p > 0 || uint32_t(rows) < hd.h;
    ForBanks(s, p, c.y, rows, [&](int k, int banks, RowRun<uint8_t> run) {
      const RowRun<uint8_t> to{out + std::size_t(k) * hd.bpr, BankStride(banks, hd.bpr), run.count};
      if (narrow.Narrow())
        narrow.Rows({run.at, run.stride, run.count}, end, to, dstEnd, followed && banks == 1);
      else
        read.Rows({run.at, run.stride, run.count}, end, to);
    });
    // The rows past the screen's last, if any, are 0.
    if (uint32_t(rows) < hd.h)
      std::memset(out + std::size_t(rows) * hd.bpr, 0, std::size_t(hd.h - uint32_t(rows)) * hd.bpr);
  }
}

void RPutbiti(const DriverFamily& f, DriverCall& c) {
  Surface s;
  if (!ActiveSurface(f, c.mode, s)) return;
  ImageHeader hd;
  if (!ReadHeader(c.src, f.planes, hd)) return;
  const uint16_t rmw = c.op & kModeMask;
  const bool inv = (c.op & FGNot) != 0;
  const bool whole = rmw == FGNorm && !inv && WholeRows(s, c.x, hd, c.y);
  const int rows = RowsOn(c.y, hd.h, s.height);
  if (c.x < 0 || c.x >= s.width) return;  // wholly off the screen
  // A narrow image copied wholly onto the screen: one load, shift and merge a row.
  const bool copies = rmw == FGNorm && !inv && int64_t(c.x) + hd.w <= int64_t(s.width);
  const RowCopier narrow(int(hd.w), 0, s.width, c.x, copies ? int(hd.w) : 0);
  const uint8_t* inEnd = c.src.data() + c.src.size();
  if (narrow.Narrow() && !whole) {
    for (int p = 0; p < f.planes; ++p) {
      const uint8_t* in = c.src.data() + PlaneStart(hd, f.planes, p);
      const uint8_t* end = s.base[p] + s.room;
      ForBanks(s, p, c.y, rows, [&](int k, int banks, RowRun<uint8_t> run) {
        narrow.Rows({in + std::size_t(k) * hd.bpr, BankStride(banks, hd.bpr), run.count}, inEnd,
                    run, end);
      });
    }
    return;
  }
  const RowWriter write(s.width, c.x, int(hd.w), rmw, inv);
  for (int p = 0; p < f.planes; ++p) {
    const uint8_t* in = c.src.data() + PlaneStart(hd, f.planes, p);
    if (whole) {
      CopyBytes(s.Row(p, c.y), in, hd.planeBytes);
      continue;
    }
    const uint8_t* end = s.base[p] + s.room;
    WithWriteMode(rmw, [&](auto op) {
      ForBanks(s, p, c.y, rows, [&](int k, int banks, RowRun<uint8_t> run) {
        write.Rows(run, end, {in + std::size_t(k) * hd.bpr, BankStride(banks, hd.bpr), run.count},
                   inEnd, op);
      });
    });
  }
}

void RExtractIMG(const DriverFamily& f, DriverCall& c) {
  ImageHeader sh, dh;
  if (!ReadHeader(c.src, f.planes, sh)) return;
  if (!WriteHeader(c.dst, f.planes, int64_t(c.x1) - c.x + 1, int64_t(c.y1) - c.y + 1, dh)) return;
  const int rows = RowsOn(c.y, dh.h, sh.h);
  // Whole rows of whole bytes: each plane's part is one run of the source's bytes.
  const bool whole = c.x == 0 && dh.w == sh.w && (sh.w & 7) == 0;
  const RowReader read(int(sh.w), c.x, int(dh.w));
  // A narrow part wholly inside the source: one load and shift a row.
  const RowCopier narrow(int(sh.w), c.x, int(dh.w), 0,
                         int64_t(c.x) + dh.w <= int64_t(sh.w) ? int(dh.w) : 0, true);
  const uint8_t* end = c.src.data() + c.src.size();
  const uint8_t* dstEnd = c.dst.data() + c.dst.size();
  for (int p = 0; p < f.planes; ++p) {
    const uint8_t* in = c.src.data() + PlaneStart(sh, f.planes, p) + std::size_t(rows ? c.y : 0) * sh.bpr;
    uint8_t* out = c.dst.data() + PlaneStart(dh, f.planes, p);
    if (whole)
      CopyBytes(out, in, std::size_t(rows) * dh.bpr);
    else if (narrow.Narrow())
      narrow.Rows({in, std::ptrdiff_t(sh.bpr), rows}, end, {out, std::ptrdiff_t(dh.bpr), rows}, dstEnd);
    else
      read.Rows({in, std::ptrdiff_t(sh.bpr), rows}, end, {out, std::ptrdiff_t(dh.bpr), rows});
    out += std::size_t(rows) * dh.bpr;
    std::memset(out, 0, std::size_t(dh.h - uint32_t(rows)) * dh.bpr);
  }
}

void ROverlayIMG(const DriverFamily& f, DriverCall& c) {
  ImageHeader sh, dh;
  if (!ReadHeader(c.src, f.planes, sh)) return;
  if (!ReadHeader(std::span<const uint8_t>(c.dst.data(), c.dst.size()), f.planes, dh)) return;
  const int rows = RowsOn(c.y, sh.h, dh.h);
  const RowWriter write(int(dh.w), c.x, int(sh.w), FGNorm, false);
  if (write.Outside()) return;
  const bool whole = c.x == 0 && dh.w == sh.w && (sh.w & 7) == 0;
  const uint8_t* inEnd = c.src.data() + c.src.size();
  const uint8_t* end = c.dst.data() + c.dst.size();
  for (int p = 0; p < f.planes; ++p) {
    const uint8_t* in = c.src.data() + PlaneStart(sh, f.planes, p);
    uint8_t* out = c.dst.data() + PlaneStart(dh, f.planes, p) + std::size_t(rows ? c.y : 0) * dh.bpr;
    if (whole) {
      CopyBytes(out, in, std::size_t(rows) * dh.bpr);
      continue;
    }
    WithWriteMode(FGNorm, [&](auto op) {
      write.Rows({out, std::ptrdiff_t(dh.bpr), rows}, end, {in, std::ptrdiff_t(sh.bpr), rows}, inEnd, op);
    });
  }
}

void RCopyIMG(const DriverFamily& f, DriverCall& c) {
  ImageHeader sh, dh;
  if (!ReadHeader(c.src, f.planes, sh)) return;
  if (!ReadHeader(std::span<const uint8_t>(c.dst.data(), c.dst.size()), f.planes, dh)) return;
  const Cut cut = CutTo(c.x, c.y, int64_t(c.x1) - c.x + 1, int64_t(c.y1) - c.y + 1, sh.w, sh.h,
                        c.dx, c.dy, dh.w, dh.h);
  if (cut.w <= 0 || cut.h <= 0) return;
  const RowCopier copy(int(sh.w), c.x, int(dh.w), c.dx, int(cut.w));
  const uint8_t* srcEnd = c.src.data() + c.src.size();
  const uint8_t* dstEnd = c.dst.data() + c.dst.size();
  for (int p = 0; p < f.planes; ++p) {
    const uint8_t* in = c.src.data() + PlaneStart(sh, f.planes, p) + std::size_t(c.y) * sh.bpr;
    uint8_t* out = c.dst.data() + PlaneStart(dh, f.planes, p) + std::size_t(c.dy) * dh.bpr;
    copy.Rows({in, std::ptrdiff_t(sh.bpr), int(cut.h)}, srcEnd,
              {out, std::ptrdiff_t(dh.bpr), int(cut.h)}, dstEnd);
  }
}

void RGetIMGPart(const DriverFamily& f, DriverCall& c) {
  Surface s;
  if (!ActiveSurface(f, c.mode, s)) return;
  ImageHeader dh;
  if (!ReadHeader(std::span<const uint8_t>(c.dst.data(), c.dst.size()), f.planes, dh)) return;
  const Cut cut = CutTo(c.x, c.y, int64_t(c.x1) - c.x + 1, int64_t(c.y1) - c.y + 1, s.width,
                        s.height, c.dx, c.dy, dh.w, dh.h);
  if (cut.w <= 0 || cut.h <= 0) return;
  const RowCopier copy(s.width, c.x, int(dh.w), c.dx, int(cut.w));
  const uint8_t* dstEnd = c.dst.data() + c.dst.size();
  for (int p = 0; p < f.planes; ++p) {
    uint8_t* out = c.dst.data() + PlaneStart(dh, f.planes, p) + std::size_t(c.dy) * dh.bpr;
    const uint8_t* end = s.base[p] + s.room;
    ForBanks(s, p, c.y, int(cut.h), [&](int k, int banks, RowRun<uint8_t> run) {
      copy.Rows({run.at, run.stride, run.count}, end,
                {out + std::size_t(k) * dh.bpr, BankStride(banks, dh.bpr), run.count}, dstEnd);
    });
  }
}

void RPutIMGPart(const DriverFamily& f, DriverCall& c) {
  Surface s;
  if (!ActiveSurface(f, c.mode, s)) return;
  ImageHeader sh;
  if (!ReadHeader(c.src, f.planes, sh)) return;
  const Cut cut = CutTo(c.x, c.y, int64_t(c.x1) - c.x + 1, int64_t(c.y1) - c.y + 1, sh.w, sh.h,
                        c.dx, c.dy, s.width, s.height);
  if (cut.w <= 0 || cut.h <= 0) return;
  const RowCopier copy(int(sh.w), c.x, s.width, c.dx, int(cut.w));
  const uint8_t* srcEnd = c.src.data() + c.src.size();
  for (int p = 0; p < f.planes; ++p) {
    const uint8_t* in = c.src.data() + PlaneStart(sh, f.planes, p) + std::size_t(c.y) * sh.bpr;
    const uint8_t* end = s.base[p] + s.room;
    ForBanks(s, p, c.dy, int(cut.h), [&](int k, int banks, RowRun<uint8_t> run) {
      copy.Rows({in + std::size_t(k) * sh.bpr, BankStride(banks, sh.bpr), run.count}, srcEnd,
                run, end);
    });
  }
}

void RMCursorOff(const DriverFamily& f, DriverCall&) {
  RestoreCursor(f);
}

void RMCursorOn(const DriverFamily& f, DriverCall& c) {
  RestoreCursor(f);
  DrawCursor(f, c.mode, c.x, c.y);
}

void RMSetPos(const DriverFamily& f, DriverCall& c) {
  if (!f.state->cursor.drawn) return;
  RestoreCursor(f);
  DrawCursor(f, c.mode, c.x, c.y);
}

void RMoveVideoPixels(const DriverFamily& f, DriverCall& c) {
  bool okFrom = false, okTo = false;
  const uint32_t fromOfs = PageOffset(f, c.mode, c.from, okFrom);
  const uint32_t toOfs = PageOffset(f, c.mode, c.to, okTo);
  if (!okFrom || !okTo) return;
  Surface src, dst;
  if (!PageSurface(f, c.mode, fromOfs, src) || !PageSurface(f, c.mode, toOfs, dst)) return;
  int64_t sx0 = c.x, sx1 = c.x1, sy0 = c.y, sy1 = c.y1, tx = c.dx, ty = c.dy;
  if (c.rows > 0) sy0 += c.rows;
  if (c.rows < 0) {
    sy1 += c.rows;
    ty -= c.rows;
  }
  if (c.cols > 0) {
    sx1 -= c.cols;
    tx += c.cols;
  }
  if (c.cols < 0) sx0 -= c.cols;
  sx1 = std::min<int64_t>(sx1, src.width - 1);
  sy1 = std::min<int64_t>(sy1, src.height - 1);
  int64_t w = sx1 - sx0 + 1, h = sy1 - sy0 + 1;
  w = std::min<int64_t>(w, dst.width - tx);
  h = std::min<int64_t>(h, dst.height - ty);
  if (w <= 0 || h <= 0) return;
  uint8_t tmp[1024];
  if ((w + 7) / 8 > int64_t(sizeof tmp)) return;
  const bool upward = src.Same(dst) && ty > sy0;
  for (int64_t i = 0; i < h; ++i) {
    const int64_t r = upward ? h - 1 - i : i;
    for (int p = 0; p < f.planes; ++p) {
      GetBits(src.Row(p, int(sy0 + r)), src.width, int(sx0), int(w), tmp);
      PutBits(dst.Row(p, int(ty + r)), dst.width, int(tx), int(w), tmp, FGNorm, false);
    }
  }
}

void RFastBar(const DriverFamily& f, DriverCall& c) {
  Surface s;
  if (!ActiveSurface(f, c.mode, s)) return;
  uint8_t ink[4];
  s.Colour(c.color, ink);
  const int y1 = std::min(c.y1, s.height - 1);
  if (c.x == 0 && c.x1 >= s.width - 1 && s.interleave == 1 && uint32_t(s.width) == s.bpl * 8 &&
      c.y <= y1) {
    // Whole rows of a linear page: one fill per plane.
    for (int p = 0; p < s.planes; ++p)
      std::memset(s.Row(p, c.y), ink[p], std::size_t(y1 - c.y + 1) * s.bpl);
    return;
  }
  RasterBar(s, c.x, c.y, c.x1, y1, ink);
}

void RFastPatternBar(const DriverFamily& f, DriverCall& c) {
  Surface s;
  if (!ActiveSurface(f, c.mode, s) || !c.table) return;
  uint8_t ink[4], bg[4];
  s.Colour(c.color, ink);
  s.Colour(0, bg);
  const uint16_t rmw = c.mode.RmwBits();
  const int y1 = std::min(c.y1, s.height - 1);
  for (int y = c.y; y <= y1; ++y) RasterSpan(s, y, c.x, c.x1, ink, c.table[y & 7], 0xFF, bg, rmw);
}

void FillSharedRoutines(DriverFamily& f) {
  f.routines[drvslot::kEntry] = DriverEntry;
  f.routines[drvslot::kSetXLATTable] = RSetXLATTable;
  f.routines[drvslot::kSetVideoTable] = RSetVideoTable;
  f.routines[drvslot::kBigImageSize] = RBigImageSize;
  f.routines[drvslot::kFastLine] = RFastLine;
  f.routines[drvslot::kPutpixs] = RPutpixs;
  f.routines[drvslot::kGetBitI] = RGetBitI;
  f.routines[drvslot::kPutbiti] = RPutbiti;
  f.routines[drvslot::kExtractIMG] = RExtractIMG;
  f.routines[drvslot::kOverlayIMG] = ROverlayIMG;
  f.routines[drvslot::kCopyIMG] = RCopyIMG;
  f.routines[drvslot::kGetIMGPart] = RGetIMGPart;
  f.routines[drvslot::kPutIMGPart] = RPutIMGPart;
  f.routines[drvslot::kCycleIMG] = RCycleIMG;
  f.routines[drvslot::kSwapScreenIMG] = RSwapScreenIMG;
  f.routines[drvslot::kSwapIMGParts] = RSwapIMGParts;
  f.routines[drvslot::kPaneWrtChar] = RPaneWrtChar;
  f.routines[drvslot::kMCursorOff] = RMCursorOff;
  f.routines[drvslot::kMCursorOn] = RMCursorOn;
  f.routines[drvslot::kMSetPos] = RMSetPos;
  f.routines[drvslot::kMoveVideoPixels] = RMoveVideoPixels;
  f.routines[drvslot::kFastBar] = RFastBar;
  f.routines[drvslot::kFastPatternBar] = RFastPatternBar;
  f.routines[drvslot::kfgforcechip] = RForceChip;
}

// ---- Cycling a part of three images ----------------------------------------------------------
// CycleIMG: the same part of three images, at its own place and bit shift in each, goes round
// in one pass over the rows: the second image takes the first's pixels, the third the
// second's, the first the third's. A part whose rows fit one eight-byte stroke at all three
// shifts takes one load, rotation and merge a row in each image (the rotation brings one
// image's bits to the next one's shift; what it wraps round lies outside the part). A stroke
// stays inside its image's block; where an image's rows lie closer than a stroke, the rows go
// in turns of rows a stroke apart (0, k, 2k, .., then 1, k + 1, ..), so that no load waits
// for the store of a stroke it overlaps. The rows too near the end of a block for a stroke
// take their own bytes alone. Wider parts go a band of rows at a time through a buffer, with
// the row transfers above: the first image's rows into the buffer, the third's into the
// first, the second's into the third, the buffer into the second.

namespace {

// One image of a narrow cycle: the part's first byte in its first row in the first plane in
// memory, the distance between rows and between planes, where the block ends, and what a row
// of the part takes.
struct CycleSide {
  uint8_t* at = nullptr;
  std::ptrdiff_t stride = 0, plane = 0;
  const uint8_t* end = nullptr;
  int n = 0;       // the bytes a row of the part touches (1..8)
  uint64_t m = 0;  // the part's bits in a stroke from its first byte, the first byte highest
};

// What moves between the sides: the rotations from a's shift to b's, b's to c's, c's to a's.
struct CycleTurns {
  int ab, bc, ca;
};

// The rows from .. to - 1 a step apart from pa, pb, pc, at the strides da, db, dc from one to
// the next. Whole: eight-byte strokes, else each
// row's own bytes. SameAB: a and b have the same shift, so their bits pass between them in
// memory order, with the mask in memory order too.
template <bool Whole, bool SameAB>
[[gnu::always_inline]] inline void CycleRows(uint8_t* pa, std::ptrdiff_t da, uint8_t* pb,
                                             std::ptrdiff_t db, uint8_t* pc, std::ptrdiff_t dc,
                                             int from, int to, int step, uint64_t maMem,
                                             uint64_t mb, uint64_t mc, int na, int nb, int nc,
                                             CycleTurns t) {
  auto store = [](uint8_t* p, uint64_t v, int n) {
    if constexpr (Whole)
      std::memcpy(p, &v, 8);
    else
      StoreFew(p, v, n);
  };
  for (int r = from; r < to; r += step, pa += da, pb += db, pc += dc) {
    const uint64_t la = LoadRow<Whole>(pa, na), lb = LoadRow<Whole>(pb, nb),
                   lc = LoadRow<Whole>(pc, nc);
    const uint64_t vb = __builtin_bswap64(lb), vc = __builtin_bswap64(lc);
    if constexpr (SameAB)
      store(pb, lb ^ ((lb ^ la) & maMem), nb);
    else
      store(pb, __builtin_bswap64(vb ^ ((vb ^ std::rotl(__builtin_bswap64(la), t.ab)) & mb)), nb);
    store(pc, __builtin_bswap64(vc ^ ((vc ^ std::rotl(vb, t.bc)) & mc)), nc);
    store(pa, la ^ ((la ^ __builtin_bswap64(std::rotl(vc, t.ca))) & maMem), na);
  }
}

// The rows of a plane, from the first, whose strokes from the part's first byte lie inside
// the block: all of them but near the end of a block, where no division is needed.
int RowsWithStroke(const uint8_t* at, std::ptrdiff_t stride, int rows, const uint8_t* end) {
  // The rows without room lie within a stroke of the end: fewer than 8 of them.
  while (rows > 0 && end - (at + std::ptrdiff_t(rows - 1) * stride) < 8) --rows;
  return rows;
}

// The narrow cycle of every plane. Where an image's rows lie closer than a stroke, the rows
// go in turns of rows a stroke apart, each turn through all the planes before the next, so
// that the stroke a load overlaps was stored long before.
template <bool SameAB>
void CycleNarrow(CycleSide a, CycleSide b, CycleSide c, int planes, int rows, CycleTurns t) {
  auto apart = [](std::ptrdiff_t stride) {
    constexpr int kTurn[8] = {1, 8, 4, 3, 2, 2, 2, 2};  // rows per stroke at 1..7 bytes a row
    return stride >= 8 ? 1 : kTurn[stride];
  };
  const int turn = std::max({apart(a.stride), apart(b.stride), apart(c.stride)});
  const uint64_t maMem = __builtin_bswap64(a.m);
  int fast[4];
  for (int q = 0; q < planes; ++q)
    fast[q] = std::min({RowsWithStroke(a.at + q * a.plane, a.stride, rows, a.end),
                        RowsWithStroke(b.at + q * b.plane, b.stride, rows, b.end),
                        RowsWithStroke(c.at + q * c.plane, c.stride, rows, c.end)});
  for (int first = 0; first < turn; ++first)
    for (int q = 0; q < planes; ++q) {
      CycleRows<true, SameAB>(a.at + q * a.plane + first * a.stride, turn * a.stride,
                              b.at + q * b.plane + first * b.stride, turn * b.stride,
                              c.at + q * c.plane + first * c.stride, turn * c.stride, first,
                              fast[q], turn, maMem, b.m, c.m, a.n, b.n, c.n, t);
    }
  for (int q = 0; q < planes; ++q)
    if (fast[q] < rows)
      CycleRows<false, false>(a.at + q * a.plane + fast[q] * a.stride, a.stride,
                              b.at + q * b.plane + fast[q] * b.stride, b.stride,
                              c.at + q * c.plane + fast[q] * c.stride, c.stride, fast[q], rows,
                              1, maMem, b.m, c.m, a.n, b.n, c.n, t);
}

// The common case of the partial stack: the first two images share the part's shift and lie
// rows of at least a stroke apart, and the third's part is whole rows of its image at shift 0
// (the third image is the piece itself), so its rows follow one another with no byte between.
// One pass over the rows takes each plane without turns: the third's rows are read a stroke
// at a time, which reaches only rows not yet written, and written with their own bytes alone,
// without a merge.
bool CyclesWithWholeThird(const CycleSide& a, const CycleSide& b, const CycleSide& c, int sa,
                          int sb, int sc, int w) {
  return sa == sb && sc == 0 && w % 8 == 0 && a.stride >= 8 && b.stride >= 8 &&
         c.stride == c.n;
}

// The bytes of one store that writes a row of n bytes (1..8) whose rows follow one another:
// the next power of two, reaching only into the next row.
constexpr int RowStore(int n) { return n <= 1 ? 1 : n <= 2 ? 2 : n <= 4 ? 4 : 8; }

#if defined(__SSE2__)
// Two rows in one vector: eight bytes at p in the low half, eight at q in the high half, and
// back, through the integer moves of eight bytes, which take any address (the double moves
// want one of eight).
[[gnu::always_inline]] inline __m128i TwoRows(const uint8_t* p, const uint8_t* q) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}
[[gnu::always_inline]] inline void PutTwoRows(uint8_t* p, uint8_t* q, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(q), _mm_unpackhi_epi64(v, v));
}

// The shift of two rows' bytes in memory order a byte at a time: each byte's own bits shifted,
// and the bits that cross into the next byte from the byte beside it. Towards the first byte
// (a part at shift s brought to 0), and away from it (0 to s). by = s, back = 8 - s; keepUp
// and keepDown the bits a byte keeps of its own going up and down.
struct ByteShift {
  __m128i by, back, keepUp, keepDown;
  explicit ByteShift(int s)
      : by(_mm_cvtsi32_si128(s)), back(_mm_cvtsi32_si128(8 - s)),
        keepUp(_mm_set1_epi8(char((0xFF << s) & 0xFF))), keepDown(_mm_set1_epi8(char(0xFF >> s))) {}
  [[gnu::always_inline]] __m128i Towards(__m128i v) const {
    return _mm_or_si128(_mm_and_si128(_mm_sll_epi16(v, by), keepUp),
                        _mm_andnot_si128(keepUp, _mm_srl_epi16(_mm_srli_si128(v, 1), back)));
  }
  [[gnu::always_inline]] __m128i Away(__m128i v) const {
    return _mm_or_si128(_mm_and_si128(_mm_srl_epi16(v, by), keepDown),
                        _mm_andnot_si128(keepDown, _mm_sll_epi16(_mm_slli_si128(v, 1), back)));
  }
};

// The rows of a part N bytes wide whose rows follow one another with no byte between, two
// rows from pc written in one store where they fit in eight bytes: the second row's bytes
// brought down beside the first's. The store reaches at most into the row after them, which
// the caller has read.
template <int N>
[[gnu::always_inline]] inline void PutTwoFollowingRows(uint8_t* pc, __m128i v) {
  constexpr int kStore = RowStore(N);
  if constexpr (N == 3 || N == 4) {
    const __m128i first = _mm_set_epi64x(0, int64_t((uint64_t(1) << (8 * N)) - 1));
    const __m128i both =
        _mm_or_si128(_mm_and_si128(v, first), _mm_andnot_si128(first, _mm_srli_si128(v, 8 - N)));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(pc), both);
  } else {
    StoreFew(pc, uint64_t(_mm_cvtsi128_si64(v)), kStore);
    StoreFew(pc + N, uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v))), kStore);
  }
}

// The rows of CycleRowsWholeThird two at a time, a row in each half of a vector, all but the
// last row (or two): the third's two rows are read before the two above them are written.
// The shift between the part's place in the first two and in the third goes a byte at a
// time: each byte's own bits shifted, and the bits that cross into the next byte from the
// byte beside it. Leaves pa, pb and pc at the first row not taken and lc its third's row, read
// before the row above was written. Returns that row.
template <int N, bool Shifted>
int CycleRowPairsWholeThird(uint8_t*& pa, std::ptrdiff_t da, uint8_t*& pb, std::ptrdiff_t db,
                            uint8_t*& pc, int rows, uint64_t mMem, int s, uint64_t& lc) {
  const __m128i m = _mm_set1_epi64x(int64_t(mMem));
  const ByteShift shift(s);
  __m128i c = TwoRows(pc, pc + N);
  int r = 0;
  for (; r + 2 < rows; r += 2) {
    const __m128i a = TwoRows(pa, pa + da), b = TwoRows(pb, pb + db);
    __m128i toC = b, toA = c;
    if constexpr (Shifted) {
      toC = shift.Towards(b);
      toA = shift.Away(c);
    }
    const __m128i newB = _mm_xor_si128(b, _mm_and_si128(_mm_xor_si128(b, a), m));
    const __m128i newA = _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, toA), m));
    // The next two rows of the third (one, when only one is left) before these are written.
    uint8_t* nc = pc + 2 * N;
    c = r + 3 < rows ? TwoRows(nc, nc + N) : TwoRows(nc, nc);
    PutTwoFollowingRows<N>(pc, toC);
    PutTwoRows(pb, pb + db, newB);
    PutTwoRows(pa, pa + da, newA);
    pa += 2 * da, pb += 2 * db, pc = nc;
  }
  lc = uint64_t(_mm_cvtsi128_si64(c));
  return r;
}
#endif

// Rows from .. to - 1 of one plane, the third's N bytes a row. Whole: eight-byte strokes in
// all three, else each row's own bytes. Shifted: the part lies at shift s (1..7) in the first
// two.
template <int N, bool Whole, bool Shifted>
[[gnu::always_inline]] inline void CycleRowsWholeThird(uint8_t* pa, std::ptrdiff_t da, uint8_t* pb,
                                                       std::ptrdiff_t db, uint8_t* pc, int rows,
                                                       uint64_t mMem, int s, int na, int nb) {
  // A row of the third goes in one store of the next power of two bytes, which reaches only
  // into the next row, read before it.
  constexpr int kStore = RowStore(N);
  if (rows <= 0) return;
  uint64_t lc = LoadRow<Whole>(pc, N);
  int r = 0;
#if defined(__SSE2__)
  if constexpr (Whole) {
    if (rows >= 3) {
      r = CycleRowPairsWholeThird<N, Shifted>(pa, da, pb, db, pc, rows, mMem, s, lc);
    }
  }
#endif
  for (;; ++r, pa += da, pb += db, pc += N) {
    const uint64_t la = LoadRow<Whole>(pa, na), lb = LoadRow<Whole>(pb, nb);
    uint64_t toC = lb, toA = lc;
    if constexpr (Shifted) {
      toC = __builtin_bswap64(std::rotl(__builtin_bswap64(lb), s));
      toA = __builtin_bswap64(std::rotr(__builtin_bswap64(lc), s));
    }
    const uint64_t newB = lb ^ ((lb ^ la) & mMem), newA = la ^ ((la ^ toA) & mMem);
    if (r + 1 == rows) {
      StoreFew(pc, toC, N);
    } else {
      lc = LoadRow<Whole>(pc + N, N);
      StoreFew(pc, toC, kStore);
    }
    if constexpr (Whole) {
      std::memcpy(pb, &newB, 8);
      std::memcpy(pa, &newA, 8);
    } else {
      StoreFew(pb, newB, nb);
      StoreFew(pa, newA, na);
    }
    if (r + 1 == rows) break;
  }
}

template <int N>
void CycleNarrowWholeThird(const CycleSide& a, const CycleSide& b, const CycleSide& c, int planes,
                           int rows, int s) {
  const uint64_t mMem = __builtin_bswap64(a.m);
  for (int q = 0; q < planes; ++q) {
    uint8_t* pa = a.at + q * a.plane;
    uint8_t* pb = b.at + q * b.plane;
    uint8_t* pc = c.at + q * c.plane;
    const int fast = std::min({RowsWithStroke(pa, a.stride, rows, a.end),
                               RowsWithStroke(pb, b.stride, rows, b.end),
                               RowsWithStroke(pc, N, rows, c.end)});
    if (s != 0)
      CycleRowsWholeThird<N, true, true>(pa, a.stride, pb, b.stride, pc, fast, mMem, s, a.n, b.n);
    else
      CycleRowsWholeThird<N, true, false>(pa, a.stride, pb, b.stride, pc, fast, mMem, s, a.n,
                                          b.n);
    if (fast < rows) {
      pa += fast * a.stride;
      pb += fast * b.stride;
      pc += fast * N;
      CycleRowsWholeThird<N, false, true>(pa, a.stride, pb, b.stride, pc, rows - fast, mMem, s,
                                          a.n, b.n);
    }
  }
}

using WholeThirdCycle = void (*)(const CycleSide&, const CycleSide&, const CycleSide&, int, int,
                                 int);
constexpr WholeThirdCycle kWholeThird[8] = {
    CycleNarrowWholeThird<1>, CycleNarrowWholeThird<2>, CycleNarrowWholeThird<3>,
    CycleNarrowWholeThird<4>, CycleNarrowWholeThird<5>, CycleNarrowWholeThird<6>,
    CycleNarrowWholeThird<7>, CycleNarrowWholeThird<8>};

// One image's rows in one plane for the wide cycle: the first row's first byte.
struct CyclePlane {
  uint8_t* row0;
  std::ptrdiff_t stride;
  const uint8_t* end;
  RowRun<uint8_t> Run(int r, int k) const { return {row0 + r * stride, stride, k}; }
  RowRun<const uint8_t> In(int r, int k) const { return {row0 + r * stride, stride, k}; }
};

class WideCycle {
 public:
  WideCycle(int aw, int ax, int bw, int bx, int cw, int cx, int w)
      : n_((w + 7) / 8), readA_(aw, ax, w), cToA_(cw, cx, aw, ax, w),
        bToC_(bw, bx, cw, cx, w), bandToB_(w, 0, bw, bx, w) {}

  void Rows(const CyclePlane& a, const CyclePlane& b, const CyclePlane& c, int rows) const {
    uint8_t band[kBandBytes];
    const int per = std::max(1, int(kBandBytes) / n_);
    for (int r = 0; r < rows; r += per) {
      const int k = std::min(per, rows - r);
      readA_.Rows(a.In(r, k), a.end, {band, n_, k});
      cToA_.Rows(c.In(r, k), c.end, a.Run(r, k), a.end);
      bToC_.Rows(b.In(r, k), b.end, c.Run(r, k), c.end);
      bandToB_.Rows({band, n_, k}, band + sizeof band, b.Run(r, k), b.end);
    }
  }

 private:
  static constexpr std::size_t kBandBytes = 8192;  // a row of the widest image, 65535 bits
  int n_;
  RowReader readA_;
  RowCopier cToA_, bToC_, bandToB_;
};

}  // namespace

namespace {

// One cycle of RCycleIMG between the first two images, whose headers are read, and a third.
void CycleOne(const DriverFamily& f, std::span<uint8_t> first, const ImageHeader& ah,
              std::span<uint8_t> second, const ImageHeader& bh, int32_t x, int32_t y,
              int32_t x1, int32_t y1, int32_t bx, int32_t by, std::span<uint8_t> third,
              int32_t ex, int32_t ey) {
  ImageHeader chd;
  if (!ReadHeader(std::span<const uint8_t>(third.data(), third.size()), f.planes, chd)) return;
  if (x < 0 || y < 0 || bx < 0 || by < 0 || ex < 0 || ey < 0) return;
  const int64_t w = std::min({int64_t(x1) - x + 1, int64_t(ah.w) - x, int64_t(bh.w) - bx,
                              int64_t(chd.w) - ex});
  const int64_t h = std::min({int64_t(y1) - y + 1, int64_t(ah.h) - y, int64_t(bh.h) - by,
                              int64_t(chd.h) - ey});
  if (w <= 0 || h <= 0) return;
  const bool narrow = w + std::max({x & 7, bx & 7, ex & 7}) <= 64;
  auto planeOf = [p0 = f.planes](std::span<uint8_t> img, const ImageHeader& hd, int p, int y) {
    return CyclePlane{img.data() + PlaneStart(hd, p0, p) + std::size_t(y) * hd.bpr,
                      std::ptrdiff_t(hd.bpr), img.data() + img.size()};
  };
  if (narrow) {
    // The planes in memory order: the highest first.
    auto side = [&](std::span<uint8_t> img, const ImageHeader& hd, int px, int py) {
      CycleSide sd;
      const int s = px & 7, stop = s + int(w);  // stop at most 64
      sd.at = img.data() + PlaneStart(hd, f.planes, f.planes - 1) + std::size_t(py) * hd.bpr +
              std::size_t(px >> 3);
      sd.stride = std::ptrdiff_t(hd.bpr);
      sd.plane = std::ptrdiff_t(hd.planeBytes);
      sd.end = img.data() + img.size();
      sd.n = (stop + 7) / 8;
      sd.m = StrokeMask(s, int(w));
      return sd;
    };
    const int sa = x & 7, sb = bx & 7, sc = ex & 7;
    const CycleTurns t{(sa - sb) & 63, (sb - sc) & 63, (sc - sa) & 63};
    const CycleSide a = side(first, ah, x, y), b = side(second, bh, bx, by),
                    cc = side(third, chd, ex, ey);
    if (CyclesWithWholeThird(a, b, cc, sa, sb, sc, int(w)))
      kWholeThird[cc.n - 1](a, b, cc, f.planes, int(h), sa);
    else if (sa == sb)
      CycleNarrow<true>(a, b, cc, f.planes, int(h), t);
    else
      CycleNarrow<false>(a, b, cc, f.planes, int(h), t);
    return;
  }
  const WideCycle wide(int(ah.w), x, int(bh.w), bx, int(chd.w), ex, int(w));
  for (int p = 0; p < f.planes; ++p)
    wide.Rows(planeOf(first, ah, p, y), planeOf(second, bh, p, by), planeOf(third, chd, p, ey),
              int(h));
}

}  // namespace

void RCycleIMG(const DriverFamily& f, DriverCall& c) {
  if (c.cycle == nullptr) return;
  const std::span<uint8_t> second = c.cycle->second;
  ImageHeader ah, bh;
  if (!ReadHeader(std::span<const uint8_t>(c.dst.data(), c.dst.size()), f.planes, ah) ||
      !ReadHeader(std::span<const uint8_t>(second.data(), second.size()), f.planes, bh))
    return;
  if (c.cycle->parts.empty()) {
    CycleOne(f, c.dst, ah, second, bh, c.x, c.y, c.x1, c.y1, c.dx, c.dy, c.cycle->third,
             c.cycle->cx, c.cycle->cy);
    return;
  }
  for (const CyclePart& p : c.cycle->parts)
    CycleOne(f, c.dst, ah, second, bh, p.x, p.y, p.x1, p.y1, p.bx, p.by, p.c, p.cx, p.cy);
}

// ---- Exchanging parts: two images, or an image and the screen -------------------------------
// SwapIMGParts exchanges a part of one image with a part of the same size of another, each at
// its own place and bit shift, in one pass over the rows. SwapScreenIMG exchanges the screen
// under an image with the image, a band of rows at a time: within a band the rectangles kept
// out are the same, so one mask of the band's bits says which bits of a row go across, and
// each row is exchanged under it in whole strokes.

namespace {

// One stroke of V's size at the same place of count rows of a and of b exchanged under the
// mask's stroke.
template <class V>
[[gnu::always_inline]] inline void SwapStrokes(uint8_t* a, std::ptrdiff_t as, uint8_t* b,
                                               std::ptrdiff_t bs, const uint8_t* m, int count) {
  V vm;
  std::memcpy(&vm, m, sizeof(V));
  for (int r = 0; r < count; ++r, a += as, b += bs) {
    V va, vb;
    std::memcpy(&va, a, sizeof(V));
    std::memcpy(&vb, b, sizeof(V));
    const V t = (va ^ vb) & vm;
    va ^= t;
    vb ^= t;
    std::memcpy(a, &va, sizeof(V));
    std::memcpy(b, &vb, sizeof(V));
  }
}

// count rows of n bytes from a and from b exchanged under the mask, a column of strokes at a
// time down all the rows (row by row, the strokes of one row wait on each other's stores).
[[gnu::noinline]] void SwapRowsMasked(uint8_t* a, std::ptrdiff_t as, uint8_t* b, std::ptrdiff_t bs,
                                      const uint8_t* m, int n, int count) {
  typedef uint64_t Two __attribute__((vector_size(16)));
  int i = 0;
  for (; i + 16 <= n; i += 16) SwapStrokes<Two>(a + i, as, b + i, bs, m + i, count);
  for (; i + 8 <= n; i += 8) SwapStrokes<uint64_t>(a + i, as, b + i, bs, m + i, count);
  if (i < n) {
    const int k = n - i;
    const uint64_t vm = LoadFew(m + i, k);
    a += i;
    b += i;
    for (int r = 0; r < count; ++r, a += as, b += bs) {
      const uint64_t va = LoadFew(a, k), vb = LoadFew(b, k), t = (va ^ vb) & vm;
      StoreFew(a, va ^ t, k);
      StoreFew(b, vb ^ t, k);
    }
  }
}

// Exchanges w bits at bit pb of rows of p with w bits at bit qb of rows of q, touching only
// each row's own bytes. A part inside one stroke at both shifts takes one load, rotation and
// merge a row on each side; a wider one at one shift on both sides goes in whole bytes, its
// two edge bytes under masks; a wider one at two shifts goes a band of rows at a time through
// two buffers, with the row transfers of the image routines.
class RowSwapper {
 public:
  RowSwapper(int pb, int qb, int w) : pb_(pb), qb_(qb), w_(w) {
    sp_ = pb & 7;
    sq_ = qb & 7;
    np_ = (sp_ + w + 7) / 8;
    nq_ = (sq_ + w + 7) / 8;
    narrow_ = sp_ + w <= 64 && sq_ + w <= 64;
    if (narrow_) {
      mp_ = StrokeMask(sp_, w);
      mq_ = StrokeMask(sq_, w);
      turn_ = (sq_ - sp_) & 63;
    } else if (sp_ == sq_) {
      first_ = uint8_t(0xFF >> sp_);
      last_ = uint8_t(0xFF << (7 - ((sp_ + w - 1) & 7)));
    }
  }

  // count rows from p (stride ps, its buffer ending at pEnd) and from q.
  void Rows(uint8_t* p, std::ptrdiff_t ps, const uint8_t* pEnd, uint8_t* q, std::ptrdiff_t qs,
            const uint8_t* qEnd, int count) const {
    if (count <= 0 || w_ <= 0) return;
    p += pb_ >> 3;
    q += qb_ >> 3;
    if (narrow_) {
      const int np = np_, nq = nq_, turn = turn_;
      const uint64_t mp = mp_, mq = mq_;
      if (sp_ == sq_) {
        // The bits pass in memory order, the mask too.
        const uint64_t m = __builtin_bswap64(mp);
        for (int r = 0; r < count; ++r, p += ps, q += qs) {
          const uint64_t vp = LoadFew(p, np), vq = LoadFew(q, np);
          const uint64_t t = (vp ^ vq) & m;
          StoreFew(p, vp ^ t, np);
          StoreFew(q, vq ^ t, np);
        }
        return;
      }
      for (int r = 0; r < count; ++r, p += ps, q += qs) {
        const uint64_t vp = __builtin_bswap64(LoadFew(p, np)), vq = __builtin_bswap64(LoadFew(q, nq));
        StoreFew(p, __builtin_bswap64(vp ^ ((vp ^ std::rotl(vq, turn)) & mp)), np);
        StoreFew(q, __builtin_bswap64(vq ^ ((vq ^ std::rotr(vp, turn)) & mq)), nq);
      }
      return;
    }
    if (sp_ == sq_) {
      const int n = np_;
      const uint8_t first = first_, last = last_;
      const int from = first == 0xFF ? 0 : 1, to = last == 0xFF ? n : n - 1;
      // The whole bytes under a mask of ones, the edge bytes under their own masks.
      static const std::array<uint8_t, kBandBytes> ones = [] {
        std::array<uint8_t, kBandBytes> a;
        a.fill(0xFF);
        return a;
      }();
      auto edge = [](uint8_t* a, std::ptrdiff_t as, uint8_t* b, std::ptrdiff_t bs, uint8_t m, int count) {
        for (int r = 0; r < count; ++r, a += as, b += bs) {
          const uint8_t t = uint8_t((*a ^ *b) & m);
          *a ^= t;
          *b ^= t;
        }
      };
      if (from) edge(p, ps, q, qs, first, count);
      if (to < n) edge(p + n - 1, ps, q + n - 1, qs, last, count);
      if (from < to) SwapRowsMasked(p + from, ps, q + from, qs, ones.data(), to - from, count);
      return;
    }
    // Two shifts: each side's bits read left-aligned into a buffer, then each buffer written
    // into the other side.
    const RowReader readP(pb_ + w_, pb_, w_), readQ(qb_ + w_, qb_, w_);
    const RowWriter writeP(pb_ + w_, pb_, w_, FGNorm, false), writeQ(qb_ + w_, qb_, w_, FGNorm, false);
    auto op = [](uint64_t d, uint64_t v, uint64_t m) { return (d & ~m) | (v & m); };
    const int n = (w_ + 7) / 8;
    uint8_t fromP[kBandBytes], fromQ[kBandBytes];
    const int per = std::max(1, int(kBandBytes) / n);
    uint8_t* pr = p - (pb_ >> 3);
    uint8_t* qr = q - (qb_ >> 3);
    for (int r = 0; r < count; r += per) {
      const int k = std::min(per, count - r);
      uint8_t* pa = pr + r * ps;
      uint8_t* qa = qr + r * qs;
      readP.Rows({pa, ps, k}, pEnd, {fromP, n, k});
      readQ.Rows({qa, qs, k}, qEnd, {fromQ, n, k});
      writeP.Rows({pa, ps, k}, pEnd, {fromQ, n, k}, fromQ + sizeof fromQ, op);
      writeQ.Rows({qa, qs, k}, qEnd, {fromP, n, k}, fromP + sizeof fromP, op);
    }
  }

 private:
  static constexpr std::size_t kBandBytes = 8192;  // a row of the widest image, 65535 bits
  int pb_, qb_, w_;
  int sp_ = 0, sq_ = 0, np_ = 0, nq_ = 0, turn_ = 0;
  bool narrow_ = false;
  uint64_t mp_ = 0, mq_ = 0;
  uint8_t first_ = 0xFF, last_ = 0xFF;
};

// A kept rectangle cut to the part, half open: columns x0 .. x1 - 1, rows y0 .. y1 - 1.
struct KeptRect {
  int x0, y0, x1, y1;
};

// What ForBandsKeeping works in, kept from call to call so that an exchange allocates nothing.
struct BandScratch {
  std::vector<KeptRect> kept, byTop, active;
  std::vector<int> count;  // kept rectangles per first row, then where each row's start
  std::vector<uint8_t> mask;
};

BandScratch& TheBandScratch() {
  static thread_local BandScratch s;
  return s;
}

// The bands of rows of a w x h rectangle with the same kept rectangles over them, in order:
// f(first row, rows, mask), the mask (w + 7) / 8 bytes with a 1 for each bit of a row that is
// not kept (none past w). The kept rectangles are taken in the order of their first rows (as
// they come or the reverse, else by a counting sort over the rows); a band ends where one
// starts or ends.
template <class F>
void ForBandsKeeping(int w, int h, std::span<const ImagePart> keep, F f) {
  const int n = (w + 7) / 8;
  BandScratch& sc = TheBandScratch();
  std::vector<uint8_t>& mask = sc.mask;
  mask.resize(std::size_t(n));
  auto fillAll = [&] {
    std::memset(mask.data(), 0xFF, std::size_t(n));
    if (w & 7) mask[std::size_t(n - 1)] = LastMask(uint32_t(w));
  };
  std::vector<KeptRect>& ks = sc.kept;
  ks.clear();
  for (const ImagePart& k : keep) {
    const KeptRect r{k.x, k.y, std::min(int(k.x1) + 1, w), std::min(int(k.y1) + 1, h)};
    if (r.x0 < r.x1 && r.y0 < r.y1) ks.push_back(r);
  }
  fillAll();
  if (ks.empty()) {
    f(0, h, mask.data());
    return;
  }
  auto higher = [](const KeptRect& a, const KeptRect& b) { return a.y0 < b.y0; };
  std::vector<KeptRect>& byTop = sc.byTop;
  if (std::is_sorted(ks.begin(), ks.end(), higher)) {
    byTop.swap(ks);
  } else if (std::is_sorted(ks.rbegin(), ks.rend(), higher)) {
    byTop.assign(ks.rbegin(), ks.rend());
  } else {
    std::vector<int>& at = sc.count;
    at.assign(std::size_t(h) + 1, 0);
    for (const KeptRect& k : ks) ++at[std::size_t(k.y0) + 1];
    for (int y = 0; y < h; ++y) at[std::size_t(y) + 1] += at[std::size_t(y)];
    byTop.resize(ks.size());
    for (const KeptRect& k : ks) byTop[std::size_t(at[std::size_t(k.y0)]++)] = k;
  }
  std::vector<KeptRect>& active = sc.active;
  active.clear();
  std::size_t next = 0;
  for (int ya = 0; ya < h;) {
    std::erase_if(active, [ya](const KeptRect& k) { return k.y1 <= ya; });
    while (next < byTop.size() && byTop[next].y0 <= ya) active.push_back(byTop[next++]);
    int yb = next < byTop.size() ? byTop[next].y0 : h;
    for (const KeptRect& k : active) yb = std::min(yb, k.y1);
    fillAll();
    uint8_t* const m = mask.data();
    for (const KeptRect& k : active) {
      // The kept columns x0 .. x1 - 1: the edge bytes under their masks, whole bytes between.
      const int x0 = k.x0, x1 = k.x1;
      const int b0 = x0 >> 3, b1 = (x1 - 1) >> 3;
      const uint8_t first = uint8_t(0xFF >> (x0 & 7)), last = uint8_t(0xFF << (7 - ((x1 - 1) & 7)));
      if (b0 == b1) {
        m[b0] &= uint8_t(~(first & last));
      } else {
        m[b0] &= uint8_t(~first);
        std::memset(m + b0 + 1, 0, std::size_t(b1 - b0 - 1));
        m[b1] &= uint8_t(~last);
      }
    }
    f(ya, yb - ya, m);
    ya = yb;
  }
}

}  // namespace

void RSwapScreenIMG(const DriverFamily& f, DriverCall& c) {
  if (c.swaps == nullptr) return;
  Surface s;
  if (!ActiveSurface(f, c.mode, s)) return;
  ImageHeader hd;
  if (!ReadHeader(std::span<const uint8_t>(c.dst.data(), c.dst.size()), f.planes, hd)) return;
  if (c.x < 0 || c.y < 0 || c.x >= s.width || c.y >= s.height) return;
  const int w = int(std::min<int64_t>(hd.w, s.width - c.x));
  const int h = RowsOn(c.y, hd.h, s.height);
  const int n = (w + 7) / 8, sh = c.x & 7;
  // A shifted rectangle goes through a buffer of the screen's rows read at the image's shift:
  // exchanged with the image under the mask, then written back whole (its kept bits are the
  // screen's own).
  const RowReader read(s.width, c.x, w);
  const RowWriter write(s.width, c.x, w, FGNorm, false);
  auto op = [](uint64_t d, uint64_t v, uint64_t m) { return (d & ~m) | (v & m); };
  constexpr std::size_t kBandBytes = 8192;
  ForBandsKeeping(w, h, c.swaps->keep, [&](int y0, int rows, const uint8_t* mask) {
    for (int p = f.planes - 1; p >= 0; --p) {  // the image's planes in memory order
      uint8_t* img = c.dst.data() + PlaneStart(hd, f.planes, p) + std::size_t(y0) * hd.bpr;
      const uint8_t* end = s.base[p] + s.room;
      ForBanks(s, p, c.y + y0, rows, [&](int k, int banks, RowRun<uint8_t> run) {
        uint8_t* in = img + std::size_t(k) * hd.bpr;
        const std::ptrdiff_t is = BankStride(banks, hd.bpr);
        if (sh == 0) {
          SwapRowsMasked(run.at + (c.x >> 3), run.stride, in, is, mask, n, run.count);
          return;
        }
        uint8_t band[kBandBytes];
        const int per = std::max(1, int(kBandBytes) / n);
        for (int r = 0; r < run.count; r += per) {
          const int m = std::min(per, run.count - r);
          const RowRun<uint8_t> rows{run.at + r * run.stride, run.stride, m};
          read.Rows({rows.at, rows.stride, m}, end, {band, n, m});
          SwapRowsMasked(band, n, in + r * is, is, mask, n, m);
          write.Rows(rows, end, {band, n, m}, band + sizeof band, op);
        }
      });
    }
  });
}

namespace {

#if defined(__SSE2__)
// The rows of SwapRowsWholeSecond two at a time, a row in each half of a vector, all but the
// last row (or two): the second's two rows are read before the two above them are written.
// Leaves pa and pc at the first row not taken and lc the second's row there, read before the
// row above was written. Returns that row.
template <int N, bool Shifted>
int SwapRowPairsWholeSecond(uint8_t*& pa, std::ptrdiff_t da, uint8_t*& pc, int rows,
                            uint64_t mMem, int s, uint64_t& lc) {
  const __m128i m = _mm_set1_epi64x(int64_t(mMem));
  const ByteShift shift(s);
  __m128i c = TwoRows(pc, pc + N);
  int r = 0;
  for (; r + 2 < rows; r += 2) {
    const __m128i a = TwoRows(pa, pa + da);
    __m128i toC = a, toA = c;
    if constexpr (Shifted) {
      toC = shift.Towards(a);
      toA = shift.Away(c);
    }
    const __m128i newA = _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, toA), m));
    uint8_t* nc = pc + 2 * N;
    c = r + 3 < rows ? TwoRows(nc, nc + N) : TwoRows(nc, nc);
    PutTwoFollowingRows<N>(pc, toC);
    PutTwoRows(pa, pa + da, newA);
    pa += 2 * da, pc = nc;
  }
  lc = uint64_t(_mm_cvtsi128_si64(c));
  return r;
}

// Four rows in one vector, four bytes of each: the first four bytes at p, p + d, p + 2d and
// p + 3d, in the four lanes.
[[gnu::always_inline]] inline __m128i FourRows(const uint8_t* p, std::ptrdiff_t d) {
  auto one = [](const uint8_t* q) {
    uint32_t v;
    std::memcpy(&v, q, 4);
    return _mm_cvtsi32_si128(int(v));
  };
  return _mm_unpacklo_epi64(_mm_unpacklo_epi32(one(p), one(p + d)),
                            _mm_unpacklo_epi32(one(p + 2 * d), one(p + 3 * d)));
}

// The four bytes of lane k of v.
template <int K>
[[gnu::always_inline]] inline uint32_t Lane(__m128i v) {
  return uint32_t(_mm_cvtsi128_si32(_mm_shuffle_epi32(v, K)));
}

// The rows of SwapRowsWholeSecond four at a time, a row in each lane of a vector, where a row
// of the part lies in four bytes in both images (N at most 3): all but the last row. The
// second's rows go out in order, each in one store that reaches at most into the next row of
// the four, written after it; the fourth row's store takes its own bytes alone, so nothing
// past the four is written. Leaves pa and pc at the first row not taken and returns
// it.
template <int N, bool Shifted>
int SwapRowQuadsWholeSecond(uint8_t*& pa, std::ptrdiff_t da, uint8_t*& pc, int rows,
                            uint64_t mMem, int s) {
  static_assert(N <= 3);
  const __m128i m = _mm_set1_epi32(int(uint32_t(mMem)));
  const ByteShift shift(s);
  auto put = [](uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); };
  // A row of the second in one store of the next power of two bytes: for three, four, which
  // reach one byte into the next row.
  constexpr int kStore = RowStore(N);
  int r = 0;
  for (; r + 4 < rows; r += 4) {
    const __m128i a = FourRows(pa, da), c = FourRows(pc, N);
    __m128i toC = a, toA = c;
    if constexpr (Shifted) {
      toC = shift.Towards(a);
      toA = shift.Away(c);
    }
    const __m128i newA = _mm_xor_si128(a, _mm_and_si128(_mm_xor_si128(a, toA), m));
    StoreFew(pc, Lane<0>(toC), kStore);
    StoreFew(pc + N, Lane<1>(toC), kStore);
    StoreFew(pc + 2 * N, Lane<2>(toC), kStore);
    StoreFew(pc + 3 * N, Lane<3>(toC), N);
    put(pa, Lane<0>(newA));
    put(pa + da, Lane<1>(newA));
    put(pa + 2 * da, Lane<2>(newA));
    put(pa + 3 * da, Lane<3>(newA));
    pa += 4 * da, pc += 4 * N;
  }
  return r;
}
#endif

// The partial stack's case of SwapIMGParts: the second image is exactly the part, whole bytes
// wide (N bytes a row, its rows following one another with no byte between), and the part
// lies at shift s in the first image's rows, at least a stroke apart. Rows from pa and pc;
// Whole: eight-byte strokes in both, else each row's own bytes. The second's rows are read a
// stroke ahead and written with one store of the next power of two bytes, which reaches only
// into the next row, already read.
template <int N, bool Whole, bool Shifted>
[[gnu::always_inline]] inline void SwapRowsWholeSecond(uint8_t* pa, std::ptrdiff_t da, uint8_t* pc,
                                                       int rows, uint64_t mMem, int s, int na) {
  constexpr int kStore = RowStore(N);
  if (rows <= 0) return;
  uint64_t lc = LoadRow<Whole>(pc, N);
  int r = 0;
#if defined(__SSE2__)
  if constexpr (Whole) {
    if constexpr (N <= 3) {
      r = SwapRowQuadsWholeSecond<N, Shifted>(pa, da, pc, rows, mMem, s);
      if (r > 0) lc = LoadRow<Whole>(pc, N);
    }
    if (rows - r >= 3) r += SwapRowPairsWholeSecond<N, Shifted>(pa, da, pc, rows - r, mMem, s, lc);
  }
#endif
  for (;; ++r, pa += da, pc += N) {
    const uint64_t la = LoadRow<Whole>(pa, na);
    uint64_t toC = la, toA = lc;
    if constexpr (Shifted) {
      toC = __builtin_bswap64(std::rotl(__builtin_bswap64(la), s));
      toA = __builtin_bswap64(std::rotr(__builtin_bswap64(lc), s));
    }
    const uint64_t newA = la ^ ((la ^ toA) & mMem);
    if (r + 1 == rows) {
      StoreFew(pc, toC, N);
    } else {
      lc = LoadRow<Whole>(pc + N, N);
      StoreFew(pc, toC, kStore);
    }
    if constexpr (Whole)
      std::memcpy(pa, &newA, 8);
    else
      StoreFew(pa, newA, na);
    if (r + 1 == rows) break;
  }
}

// Every plane of such a part: the first image's part from pa (planes da apart, rows ra), the
// second's from pc (planes dc apart), their blocks ending at aEnd and cEnd.
template <int N>
void SwapNarrowWholeSecond(uint8_t* pa, std::ptrdiff_t ra, std::ptrdiff_t da, const uint8_t* aEnd,
                           uint8_t* pc, std::ptrdiff_t dc, const uint8_t* cEnd, int planes,
                           int rows, int s) {
  const int na = (s + 8 * N + 7) / 8;
  const uint64_t mMem = __builtin_bswap64(StrokeMask(s, 8 * N));
  for (int q = 0; q < planes; ++q, pa += da, pc += dc) {
    const int fast = std::min(RowsWithStroke(pa, ra, rows, aEnd), RowsWithStroke(pc, N, rows, cEnd));
    if (s != 0)
      SwapRowsWholeSecond<N, true, true>(pa, ra, pc, fast, mMem, s, na);
    else
      SwapRowsWholeSecond<N, true, false>(pa, ra, pc, fast, mMem, s, na);
    if (fast < rows)
      SwapRowsWholeSecond<N, false, true>(pa + fast * ra, ra, pc + fast * N, rows - fast, mMem, s,
                                          na);
  }
}

using WholeSecondSwap = void (*)(uint8_t*, std::ptrdiff_t, std::ptrdiff_t, const uint8_t*,
                                 uint8_t*, std::ptrdiff_t, const uint8_t*, int, int, int);
constexpr WholeSecondSwap kWholeSecond[8] = {
    SwapNarrowWholeSecond<1>, SwapNarrowWholeSecond<2>, SwapNarrowWholeSecond<3>,
    SwapNarrowWholeSecond<4>, SwapNarrowWholeSecond<5>, SwapNarrowWholeSecond<6>,
    SwapNarrowWholeSecond<7>, SwapNarrowWholeSecond<8>};

}  // namespace

void RSwapIMGParts(const DriverFamily& f, DriverCall& c) {
  if (c.swaps == nullptr) return;
  ImageHeader ah;
  if (!ReadHeader(std::span<const uint8_t>(c.dst.data(), c.dst.size()), f.planes, ah)) return;
  const uint8_t* aEnd = c.dst.data() + c.dst.size();
  for (const SwapPart& pt : c.swaps->parts) {
    ImageHeader ch;
    if (!ReadHeader(std::span<const uint8_t>(pt.c.data(), pt.c.size()), f.planes, ch)) continue;
    const int64_t w = std::min({int64_t(pt.x1) - pt.x + 1, int64_t(ah.w) - pt.x, int64_t(ch.w) - pt.cx});
    const int64_t h = std::min({int64_t(pt.y1) - pt.y + 1, int64_t(ah.h) - pt.y, int64_t(ch.h) - pt.cy});
    if (w <= 0 || h <= 0) continue;
    const uint8_t* cEnd = pt.c.data() + pt.c.size();
    const int sa = pt.x & 7;
    if (pt.cx == 0 && (w & 7) == 0 && ch.w == uint32_t(w) && sa + w <= 64 && ah.bpr >= 8) {
      // Planes in memory order, the highest first.
      kWholeSecond[w / 8 - 1](
          c.dst.data() + PlaneStart(ah, f.planes, f.planes - 1) + std::size_t(pt.y) * ah.bpr +
              (pt.x >> 3),
          std::ptrdiff_t(ah.bpr), std::ptrdiff_t(ah.planeBytes), aEnd,
          pt.c.data() + PlaneStart(ch, f.planes, f.planes - 1) + std::size_t(pt.cy) * ch.bpr,
          std::ptrdiff_t(ch.planeBytes), cEnd, f.planes, int(h), sa);
      continue;
    }
    const RowSwapper swap(pt.x, pt.cx, int(w));
    for (int p = 0; p < f.planes; ++p)
      swap.Rows(c.dst.data() + PlaneStart(ah, f.planes, p) + std::size_t(pt.y) * ah.bpr,
                std::ptrdiff_t(ah.bpr), aEnd,
                pt.c.data() + PlaneStart(ch, f.planes, p) + std::size_t(pt.cy) * ch.bpr,
                std::ptrdiff_t(ch.bpr), cEnd, int(h));
  }
}

}  // namespace pane
