// The glyph writer of the display drivers (slot PaneWrtChar): one glyph, or a run of glyphs on
// one text line, in the current font of the mode record. A run is drawn a band of pixel rows
// at a time: the ink and background pixels of every glyph go into two masks of the band first,
// glyph after glyph, then each plane's rows take them with one value and mask per byte, so the
// planes are visited once per row and not once per glyph. The masks combine the glyphs over a
// pixel as drawing them one after another would: in FGNorm the last glyph over a pixel
// decides it, FGOr and FGAnd keep the pixels of every glyph (their order does not matter),
// FGXor keeps their parity.
#include <algorithm>
#include <cstring>

#include "graphics/Raster.h"

namespace pane {
namespace {

constexpr uint16_t kModeMask = 0x18;
// The widest row the masks hold; no mode's screen comes near it, and a wider surface is drawn
// only up to it, so the masks are never written past their end.
constexpr int kMaxRowBytes = 256;
constexpr int kMaxStride = kMaxRowBytes + 24;
constexpr int kBandRows = 32;           // pixel rows of the masks
constexpr std::size_t kRunPiece = 256;  // glyphs prepared at a time

enum class Merge { Last, Union, Parity };

// One glyph of a run: its first row, how many of its bytes lie inside the address space
// (those past it read 0, as the machine's memory reads there) and its cell's left edge.
struct RunGlyph {
  const uint8_t* bits;
  uint32_t avail;
  int x;
};

// What every glyph of a run shares.
struct RunStyle {
  int height = 0, byteWidth = 0;
  int width = 0;                  // pixels of the row that are drawn
  int firstRow = 0, lastRow = 0;  // glyph rows on the screen
  int y = 0;
  uint8_t ink[4] = {}, bg[4] = {};
  uint8_t transp = 0;
  uint16_t rmw = 0;
  bool jagged = false;
};

// The masks of a band of rows: row j of the band at j * stride, its byte 0 the screen byte lo.
struct BandMasks {
  int lo = 0, hi = 0;  // the screen bytes of a row the run covers
  int stride = 0;      // a row's bytes: the covered ones and eight more, rounded up to eight
  uint8_t ink[kBandRows * kMaxStride];
  uint8_t bg[kBandRows * kMaxStride];
};

// Combines the pixels ink and bg (disjoint) of a glyph into the mask bytes a and g.
template <Merge M, bool Bg>
inline void Merged(uint8_t& a, uint8_t& g, uint8_t ink, uint8_t bg) {
  if constexpr (M == Merge::Last) {
    if constexpr (Bg) {
      const uint8_t cover = uint8_t(ink | bg);
      a = uint8_t((a & ~cover) | ink);
      g = uint8_t((g & ~cover) | bg);
    } else {
      a |= ink;
    }
  } else if constexpr (M == Merge::Union) {
    a |= ink;
    if constexpr (Bg) g |= bg;
  } else {
    a ^= ink;
    if constexpr (Bg) g ^= bg;
  }
}

// Byte k of the glyph's rows r, r + step, ... below `end` (band rows from j on, every `step`-th)
// at mask column c. All bytes there (Whole) or bytes past the address space read as 0.
template <Merge M, bool Bg, bool Whole>
void PutColumn(BandMasks& bm, const RunStyle& st, const RunGlyph& g, int k, int c, int r,
               int end, int step, int j) {
  const int b = c >> 3;
  const int sh = c & 7;
  const int bw = st.byteWidth;
  uint8_t* a = bm.ink + j * bm.stride + b;
  uint8_t* gg = bm.bg + j * bm.stride + b;
  const int maskStep = step * bm.stride;
  uint32_t o = uint32_t(r) * uint32_t(bw) + uint32_t(k);
  const uint32_t srcStep = uint32_t(step) * uint32_t(bw);
  for (; r < end; r += step, o += srcStep, a += maskStep, gg += maskStep) {
    const uint8_t bits = Whole || o < g.avail ? g.bits[o] : uint8_t(0);
    // The pixels over bytes b and b + 1, the first byte in the high half.
    const uint16_t ink = uint16_t(bits << (8 - sh));
    const uint16_t bg = Bg ? uint16_t(uint8_t(~bits & st.transp) << (8 - sh)) : 0;
    Merged<M, Bg>(a[0], gg[0], uint8_t(ink >> 8), uint8_t(bg >> 8));
    Merged<M, Bg>(a[1], gg[1], uint8_t(ink), uint8_t(bg));
  }
}

// The glyph's rows r0 .. r1 - 1 into the band that starts at row r0. With Jagged every second
// row (the odd ones counted from the glyph's top) lies one pixel further right. Pixels at or
// past the drawn width are left out a glyph byte at a time and cut in the last byte later.
template <Merge M, bool Bg>
void PutGlyph(BandMasks& bm, const RunStyle& st, const RunGlyph& g, int r0, int r1) {
  const bool whole = g.avail >= uint32_t(st.height) * uint32_t(st.byteWidth);
  const int step = st.jagged ? 2 : 1;
  for (int shift = 0; shift < step; ++shift) {
    int r = r0;
    if (st.jagged && (r & 1) != shift) ++r;  // the first row of this shift
    if (r >= r1) continue;
    for (int k = 0; k < st.byteWidth; ++k) {
      const int col = g.x + shift + 8 * k;
      if (col >= st.width) break;
      const int c = col - bm.lo * 8;
      if (whole)
        PutColumn<M, Bg, true>(bm, st, g, k, c, r, r1, step, r - r0);
      else
        PutColumn<M, Bg, false>(bm, st, g, k, c, r, r1, step, r - r0);
    }
  }
}

// Runs whose cells go left to right (each glyph at or right of the one before), whose glyph
// rows are at most 56 pixels wide and whose bytes all lie in the address space take a faster
// way: a pixel row's masks are built in a 64-bit window of eight bytes, kept in a register,
// that only moves right. A glyph that would not fit in the window moves it on to the glyph's
// first byte (`to`, from `from`), storing the bytes it leaves; the glyph's first byte then lies
// `sh` bits above the window's low end. The steps depend only on the row's shift (Jagged), so
// they are made once for the even and once for the odd rows, and four rows are built at once.
// Bits right of the drawn width land past the last byte drawn or in its cut-off part.
struct WindowStep {
  const uint8_t* bits;  // the glyph's first row
  int from, to;         // the window's move before this glyph (to -1: none), as mask columns
  int sh;
};

void PlanWindow(const RunGlyph* glyphs, std::size_t n, int shift, int byteWidth, int lo,
                WindowStep* plan) {
  int wb = lo;
  for (std::size_t i = 0; i < n; ++i) {
    const int x0 = glyphs[i].x + shift;
    WindowStep& step = plan[i];
    step.bits = glyphs[i].bits;
    step.from = wb - lo;
    step.to = -1;
    if (x0 + 8 * byteWidth > wb * 8 + 64) {
      wb = x0 >> 3;
      step.to = wb - lo;
    }
    step.sh = 56 - (x0 - wb * 8);
  }
}

// Eight bytes of a row as one number, the first byte highest (the leftmost pixels).
inline void Store64BE(uint8_t* p, uint64_t v) {
  v = __builtin_bswap64(v);
  std::memcpy(p, &v, 8);
}

template <Merge M, bool Bg>
inline void Merged64(uint64_t& a, uint64_t& g, uint64_t ink, uint64_t bg) {
  if constexpr (M == Merge::Last) {
    if constexpr (Bg) {
      const uint64_t cover = ink | bg;
      a = (a & ~cover) | ink;
      g = (g & ~cover) | bg;
    } else {
      a |= ink;
    }
  } else if constexpr (M == Merge::Union) {
    a |= ink;
    if constexpr (Bg) g |= bg;
  } else {
    a ^= ink;
    if constexpr (Bg) g ^= bg;
  }
}

// K glyph rows rows[q] into the band rows js[q], with the steps of their shift.
template <Merge M, bool Bg, int BW, int K>
void BuildRowsInOrder(BandMasks& bm, const RunStyle& st, const WindowStep* plan, std::size_t n,
                      const int* rows, const int* js) {
  const int bw = BW ? BW : st.byteWidth;  // the usual widths known to the compiler
  // In FGNorm with background bits the window keeps the pixels covered so far instead of the
  // background: a glyph byte covers its ink and every bit the transparency shows, and the
  // last glyph's ink wins; the background is the covered pixels without ink, as stored.
  constexpr bool kCover = M == Merge::Last && Bg;
  // In locals: a byte stored into the masks could alias anything reached through a pointer.
  const uint8_t transp = st.transp;
  uint64_t a[K], g[K];
  uint32_t rowAt[K];
  uint8_t* ink[K];
  uint8_t* bg[K];
#pragma GCC unroll 4
  for (int q = 0; q < K; ++q) {
    a[q] = g[q] = 0;
    rowAt[q] = uint32_t(rows[q]) * uint32_t(bw);
    ink[q] = bm.ink + js[q] * bm.stride;
    bg[q] = bm.bg + js[q] * bm.stride;
  }
  const auto store = [&](int q, int at) {
    Store64BE(ink[q] + at, a[q]);
    if constexpr (Bg) Store64BE(bg[q] + at, kCover ? g[q] & ~a[q] : g[q]);
  };
  int wb = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const WindowStep& step = plan[i];
    if (step.to >= 0) {
      const int keep = step.to - step.from;  // the window keeps its last 8 - keep bytes
#pragma GCC unroll 4
      for (int q = 0; q < K; ++q) {
        store(q, step.from);
        a[q] = keep < 8 ? a[q] << (8 * keep) : 0;
        if constexpr (Bg) g[q] = keep < 8 ? g[q] << (8 * keep) : 0;
      }
      wb = step.to;
    }
    for (int k = 0; k < bw; ++k) {
      const int sh = step.sh - 8 * k;
#pragma GCC unroll 4
      for (int q = 0; q < K; ++q) {
        const uint8_t bits = step.bits[rowAt[q] + uint32_t(k)];
        if constexpr (kCover) {
          const uint64_t cover = uint64_t(uint8_t(bits | transp)) << sh;
          a[q] = (a[q] & ~cover) | (uint64_t(bits) << sh);
          g[q] |= cover;
        } else {
          const uint64_t bgBits = Bg ? uint64_t(uint8_t(~bits & transp)) << sh : 0;
          Merged64<M, Bg>(a[q], g[q], uint64_t(bits) << sh, bgBits);
        }
      }
    }
  }
#pragma GCC unroll 4
  for (int q = 0; q < K; ++q) store(q, wb);
}

template <Merge M, bool Bg, int BW>
void BuildBandInOrder(BandMasks& bm, const RunStyle& st, const WindowStep (*plans)[kRunPiece],
                      std::size_t n, int r0, int r1) {
  const int step = st.jagged ? 2 : 1;
  for (int shift = 0; shift < step; ++shift) {
    int rows[kBandRows], js[kBandRows], count = 0;
    for (int r = r0; r < r1; ++r)
      if (!st.jagged || (r & 1) == shift) {
        rows[count] = r;
        js[count++] = r - r0;
      }
    int q = 0;
    for (; q + 4 <= count; q += 4)
      BuildRowsInOrder<M, Bg, BW, 4>(bm, st, plans[shift], n, rows + q, js + q);
    for (; q < count; ++q) BuildRowsInOrder<M, Bg, BW, 1>(bm, st, plans[shift], n, rows + q, js + q);
  }
}

// The planes' rows take a band's masks: ink pixels each plane's ink byte, background pixels
// its background byte, in the write mode. A zero mask leaves a byte as it is in every mode,
// so a row is taken eight bytes at a time, every plane under one load of the masks.
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline void Store64(uint8_t* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

template <uint16_t Mode, class W>
inline W Apply(W d, W a, W g, W ink, W bg) {
  if constexpr (Mode == FGAnd) return W(d & ~((a & ~ink) | (g & ~bg)));
  else if constexpr (Mode == FGOr) return W(d | (ink & a) | (bg & g));
  else if constexpr (Mode == FGXor) return W(d ^ ((ink & a) ^ (bg & g)));
  else return W((d & ~(a | g)) | (ink & a) | (bg & g));
}

// The planes' ink and background bytes spread over the words the rows are taken in, made
// once per run.
template <int Planes>
struct PlaneColours {
  using V = uint64_t __attribute__((vector_size(16)));
  uint64_t ink64[Planes], bg64[Planes];
  V ink128[Planes], bg128[Planes];
  uint8_t ink[Planes], bg[Planes];
  PlaneColours(const RunStyle& st, int plane0) {
    for (int p = 0; p < Planes; ++p) {
      ink[p] = st.ink[plane0 + p];
      bg[p] = st.bg[plane0 + p];
      ink64[p] = 0x0101010101010101ull * ink[p];
      bg64[p] = 0x0101010101010101ull * bg[p];
      ink128[p] = V{ink64[p], ink64[p]};
      bg128[p] = V{bg64[p], bg64[p]};
    }
  }
};

// Covered: bg is the row of pixels the run's cells cover, the same for every row, and the
// background pixels are the covered ones without ink. `room`: the planes' rows have eight
// bytes from every byte of the row on, so the last bytes are taken as one word too, with the
// mask cut to the row's bytes (a zero mask leaves a byte as it is in every mode).
template <uint16_t Mode, bool Bg, int Planes, bool Covered = false>
inline void ApplyRow(uint8_t* const* planeRows, const uint8_t* ink, const uint8_t* bg, int n,
                     const PlaneColours<Planes>& pc, bool room) {
  using V = typename PlaneColours<Planes>::V;
  uint8_t* rows[Planes];  // in locals, as a byte stored could alias the caller's array
  for (int p = 0; p < Planes; ++p) rows[p] = planeRows[p];
  int b = 0;
  // Sixteen bytes at a time where the compiler has vectors of two words, then eight.
  const auto load = [](const uint8_t* at) {
    V v;
    std::memcpy(&v, at, sizeof v);
    return v;
  };
  for (; b + 16 <= n; b += 16) {
    const V a = load(ink + b);
    const V g = Covered ? load(bg + b) & ~a : Bg ? load(bg + b) : V{0, 0};
#pragma GCC unroll 4
    for (int p = 0; p < Planes; ++p) {
      const V d = Apply<Mode, V>(load(rows[p] + b), a, g, pc.ink128[p], pc.bg128[p]);
      std::memcpy(rows[p] + b, &d, sizeof d);
    }
  }
  for (; b + 8 <= n; b += 8) {
    const uint64_t a = Load64(ink + b);
    const uint64_t g = Covered ? Load64(bg + b) & ~a : Bg ? Load64(bg + b) : 0;
#pragma GCC unroll 4
    for (int p = 0; p < Planes; ++p)
      Store64(rows[p] + b, Apply<Mode, uint64_t>(Load64(rows[p] + b), a, g, pc.ink64[p], pc.bg64[p]));
  }
  if (b == n) return;
  if (room) {
    // The masks' rows reach eight bytes past n; bytes at n and on are cut off.
    const uint64_t keep = ~uint64_t(0) >> (8 * (8 - (n - b)));
    const uint64_t a = Load64(ink + b) & keep;
    const uint64_t g = (Covered ? Load64(bg + b) & ~a : Bg ? Load64(bg + b) : 0) & keep;
#pragma GCC unroll 4
    for (int p = 0; p < Planes; ++p)
      Store64(rows[p] + b, Apply<Mode, uint64_t>(Load64(rows[p] + b), a, g, pc.ink64[p], pc.bg64[p]));
    return;
  }
  for (; b < n; ++b) {
    const uint8_t g = Covered ? uint8_t(bg[b] & ~ink[b]) : Bg ? bg[b] : uint8_t(0);
    for (int p = 0; p < Planes; ++p)
      rows[p][b] = Apply<Mode, uint8_t>(rows[p][b], ink[b], g, pc.ink[p], pc.bg[p]);
  }
}

template <uint16_t Mode, bool Bg, bool Covered, int Planes>
void ApplyBandIn(const Surface& s, const RunStyle& st, BandMasks& bm, int r0, int rows,
                 uint8_t edge, int plane0) {
  const int n = bm.hi - bm.lo + 1;
  const PlaneColours<Planes> pc(st, plane0);
  for (int j = 0; j < rows; ++j) {
    uint8_t* ink = bm.ink + j * bm.stride;
    uint8_t* bg = Covered ? bm.bg : bm.bg + j * bm.stride;
    // Only where the row is cut: a byte stored just before the words over it are loaded
    // would stall the loads.
    if (edge != 0xFF) {
      ink[n - 1] &= edge;
      if (Bg && !Covered) bg[n - 1] &= edge;
    }
    const uint32_t off = s.RowOffset(st.y + r0 + j) + uint32_t(bm.lo);
    uint8_t* at[Planes];
    for (int p = 0; p < Planes; ++p) at[p] = s.base[plane0 + p] + off;
    const bool room = uint64_t(off) + uint64_t(n) + 8 <= s.room;
    ApplyRow<Mode, Bg, Planes, Covered>(at, ink, bg, n, pc, room);
  }
}

template <uint16_t Mode, bool Bg, bool Covered = false>
void ApplyBand(const Surface& s, const RunStyle& st, BandMasks& bm, int r0, int rows) {
  const int n = bm.hi - bm.lo + 1;
  // The last byte's pixels at or past the drawn width are not drawn.
  const int past = (bm.hi + 1) * 8 - st.width;
  const uint8_t edge = past > 0 ? uint8_t(0xFF << past) : uint8_t(0xFF);
  if (Covered) bm.bg[n - 1] &= edge;
  // Four planes under one load of the masks; other surfaces a plane at a time.
  if (s.planes == 4)
    ApplyBandIn<Mode, Bg, Covered, 4>(s, st, bm, r0, rows, edge, 0);
  else
    for (int p = 0; p < s.planes; ++p) ApplyBandIn<Mode, Bg, Covered, 1>(s, st, bm, r0, rows, edge, p);
}

// The glyphs of a run as prepared: the pixel columns they cover and whether they can take the
// window.
struct RunGlyphs {
  RunGlyph glyph[kRunPiece];
  std::size_t n = 0;
  int left = 0, right = 0;  // the leftmost and rightmost column covered
  bool inOrder = true;
  bool abutting = true;  // each cell starts where the one before ends, none left out
};

// Each cell starts where the one before ends, none left out.
bool Abut(const RunStyle&, const RunGlyphs& run) {
  return run.abutting;
}

// Abutting cells of one or two bytes per glyph row, no jagged rows: a row of the run's ink is
// the glyphs' rows one after another, shifted by the first cell's pixel within its byte. The
// rows of eight glyphs are built at once by transposing their bytes (eight rows of eight
// glyphs, each glyph's rows read as one word), which costs a fraction of placing each glyph
// byte on its own; the rest of the glyphs and bands of fewer than eight rows are copied a byte
// at a time. The rows are built from byte 0 of the masks, shifted into place when the cells
// do not start on a byte.
using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x8 = uint16_t __attribute__((vector_size(16)));
using U32x4 = uint32_t __attribute__((vector_size(16)));
using U64x2 = uint64_t __attribute__((vector_size(16)));

#if defined(__clang__)
inline U8x16 Lo8(U8x16 a, U8x16 b) {
  return __builtin_shufflevector(a, b, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
}
inline U16x8 Lo16(U16x8 a, U16x8 b) { return __builtin_shufflevector(a, b, 0, 8, 1, 9, 2, 10, 3, 11); }
inline U16x8 Hi16(U16x8 a, U16x8 b) { return __builtin_shufflevector(a, b, 4, 12, 5, 13, 6, 14, 7, 15); }
inline U32x4 Lo32(U32x4 a, U32x4 b) { return __builtin_shufflevector(a, b, 0, 4, 1, 5); }
inline U32x4 Hi32(U32x4 a, U32x4 b) { return __builtin_shufflevector(a, b, 2, 6, 3, 7); }
inline U64x2 Lo64(U64x2 a, U64x2 b) { return __builtin_shufflevector(a, b, 0, 2); }
inline U64x2 Hi64(U64x2 a, U64x2 b) { return __builtin_shufflevector(a, b, 1, 3); }
#else
inline U8x16 Lo8(U8x16 a, U8x16 b) {
  return __builtin_shuffle(a, b, U8x16{0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23});
}
inline U16x8 Lo16(U16x8 a, U16x8 b) { return __builtin_shuffle(a, b, U16x8{0, 8, 1, 9, 2, 10, 3, 11}); }
inline U16x8 Hi16(U16x8 a, U16x8 b) { return __builtin_shuffle(a, b, U16x8{4, 12, 5, 13, 6, 14, 7, 15}); }
inline U32x4 Lo32(U32x4 a, U32x4 b) { return __builtin_shuffle(a, b, U32x4{0, 4, 1, 5}); }
inline U32x4 Hi32(U32x4 a, U32x4 b) { return __builtin_shuffle(a, b, U32x4{2, 6, 3, 7}); }
inline U64x2 Lo64(U64x2 a, U64x2 b) { return __builtin_shuffle(a, b, U64x2{0, 2}); }
inline U64x2 Hi64(U64x2 a, U64x2 b) { return __builtin_shuffle(a, b, U64x2{1, 3}); }
#endif

// Eight bytes into the low half of a vector, sixteen into a whole one.
inline U8x16 Load8(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return U8x16(U64x2{v, 0});
}
inline U16x8 Load16(const uint8_t* p) {
  U16x8 v;
  std::memcpy(&v, p, 16);
  return v;
}

// Rows r .. r + 7 of glyphs g[0..7] (one byte a row) into out rows 0..7 (out[j] + 8 bytes).
inline void Transpose8x1(const RunGlyph* g, int r, uint8_t* const* out, int at) {
  U8x16 a[8];
  for (int i = 0; i < 8; ++i) a[i] = Load8(g[i].bits + r);
  const U16x8 t0 = U16x8(Lo8(a[0], a[1])), t1 = U16x8(Lo8(a[2], a[3]));
  const U16x8 t2 = U16x8(Lo8(a[4], a[5])), t3 = U16x8(Lo8(a[6], a[7]));
  const U32x4 u0 = U32x4(Lo16(t0, t1)), u1 = U32x4(Hi16(t0, t1));
  const U32x4 u2 = U32x4(Lo16(t2, t3)), u3 = U32x4(Hi16(t2, t3));
  const U32x4 w[4] = {Lo32(u0, u2), Hi32(u0, u2), Lo32(u1, u3), Hi32(u1, u3)};
  for (int k = 0; k < 4; ++k) {
    std::memcpy(out[2 * k] + at, &w[k], 8);
    std::memcpy(out[2 * k + 1] + at, reinterpret_cast<const uint8_t*>(&w[k]) + 8, 8);
  }
}

// The same for glyphs of two bytes a row: out rows 0..7 take 16 bytes each.
inline void Transpose8x2(const RunGlyph* g, int r, uint8_t* const* out, int at) {
  U16x8 a[8];
  for (int i = 0; i < 8; ++i) a[i] = Load16(g[i].bits + 2 * r);
  for (int half = 0; half < 2; ++half) {
    U32x4 t[4];
    for (int k = 0; k < 4; ++k)
      t[k] = U32x4(half ? Hi16(a[2 * k], a[2 * k + 1]) : Lo16(a[2 * k], a[2 * k + 1]));
    const U64x2 u0 = U64x2(Lo32(t[0], t[1])), u1 = U64x2(Hi32(t[0], t[1]));
    const U64x2 v0 = U64x2(Lo32(t[2], t[3])), v1 = U64x2(Hi32(t[2], t[3]));
    const U64x2 rows[4] = {Lo64(u0, v0), Hi64(u0, v0), Lo64(u1, v1), Hi64(u1, v1)};
    for (int k = 0; k < 4; ++k) std::memcpy(out[4 * half + k] + at, &rows[k], 16);
  }
}

// Band rows r0 .. r1 - 1 of an abutting run into the ink masks (zero before), byte 0 the
// masks' first byte. The masks' rows must reach 16 bytes past the run's bytes.
void BuildAbuttingBand(BandMasks& bm, const RunStyle& st, const RunGlyphs& run, int r0, int r1) {
  const int bw = st.byteWidth;
  const int rows = r1 - r0;
  const int n = int(run.n);
  const int nb = n * bw;
  const int sh = run.left & 7;
  // Unshifted rows go straight into the masks, shifted ones first into a row of their own
  // with a zero byte before it. Every row is stored in whole words at multiples of eight
  // bytes, as the words that read it lie: a word loaded over bytes stored apart waits for
  // them to reach the cache.
  uint8_t flat[kBandRows][kMaxStride + 40];
  uint8_t* dst[kBandRows];
  for (int j = 0; j < rows; ++j) {
    if (sh == 0) {
      dst[j] = bm.ink + j * bm.stride;
    } else {
      flat[j][0] = 0;
      dst[j] = flat[j] + 1;
    }
  }
  const int groups = rows >= 8 ? n / 8 : 0;
  for (int q = 0; q < groups; ++q) {
    const RunGlyph* g = run.glyph + 8 * q;
    // Blocks of eight rows; the last one ends at the band's end, overlapping the one before.
    for (int r = r0;; r += 8) {
      const int rr = std::min(r, r1 - 8);
      if (bw == 1)
        Transpose8x1(g, rr, dst + (rr - r0), 8 * q);
      else
        Transpose8x2(g, rr, dst + (rr - r0), 16 * q);
      if (rr + 8 >= r1) break;
    }
  }
  // The other glyphs a word of them at a time (eight of one byte, four of two), the word's
  // bytes past the last glyph 0.
  const int per = 8 / bw;
  for (int i0 = 8 * groups; i0 < n; i0 += per) {
    const int m = std::min(per, n - i0);
    for (int j = 0; j < rows; ++j) {
      const uint32_t r = uint32_t(r0 + j) * uint32_t(bw);
      // In memory order: glyph t's bytes at t * bw (the words here are little-endian).
      uint64_t w = 0;
      for (int t = 0; t < m; ++t) {
        const uint8_t* bits = run.glyph[i0 + t].bits + r;
        w |= uint64_t(bw == 1 ? bits[0] : uint32_t(bits[0] | (bits[1] << 8))) << (8 * bw * t);
      }
      std::memcpy(dst[j] + i0 * bw, &w, 8);
    }
  }
  if (sh == 0) return;
  // Zero words past the glyphs, then byte b of the row takes its own byte shifted right and
  // the byte before's low bits.
  const int end = (nb + 7) & ~7;
  const uint64_t zero = 0;
  for (int j = 0; j < rows; ++j) {
    std::memcpy(dst[j] + end, &zero, 8);
    std::memcpy(dst[j] + end + 8, &zero, 8);
  }
  for (int j = 0; j < rows; ++j) {
    uint8_t* out = bm.ink + j * bm.stride;
    const uint8_t* in = dst[j];
    for (int b = 0; b <= nb; b += 8) {
      uint64_t v;
      std::memcpy(&v, in + b, 8);
      v = (__builtin_bswap64(v) >> sh) | (uint64_t(in[b - 1]) << (64 - sh));
      Store64BE(out + b, v);
    }
  }
}

// Whether a run can take BuildAbuttingBand.
bool Transposable(const RunStyle& st, const RunGlyphs& run) {
  return run.inOrder && run.abutting && !st.jagged && (st.byteWidth == 1 || st.byteWidth == 2);
}

template <Merge M, bool Bg, uint16_t Mode>
void DrawRunIn(const Surface& s, const RunStyle& st, const RunGlyphs& run) {
  if (run.n == 0) return;
  BandMasks bm;
  bm.lo = run.left >> 3;
  bm.hi = std::min(run.right, st.width - 1) >> 3;
  // Eight bytes past the covered ones for the window, sixteen for the transposed rows.
  bm.stride = (bm.hi - bm.lo + 17 + 7) & ~7;
  // Without background the abutting cells share no pixel: in every write mode the masks are
  // the union of the inks.
  const bool transposed = !Bg && Transposable(st, run);
  WindowStep plans[2][kRunPiece];
  if (run.inOrder && !transposed) {
    PlanWindow(run.glyph, run.n, 0, st.byteWidth, bm.lo, plans[0]);
    if (st.jagged) PlanWindow(run.glyph, run.n, 1, st.byteWidth, bm.lo, plans[1]);
  }
  for (int r0 = st.firstRow; r0 < st.lastRow; r0 += kBandRows) {
    const int r1 = std::min(st.lastRow, r0 + kBandRows);
    const std::size_t bytes = std::size_t(r1 - r0) * std::size_t(bm.stride);
    // Transposed rows are stored whole, every byte that is read.
    if (!transposed) std::memset(bm.ink, 0, bytes);
    if (Bg) std::memset(bm.bg, 0, bytes);
    if (transposed)
      BuildAbuttingBand(bm, st, run, r0, r1);
    else if (!run.inOrder)
      for (std::size_t i = 0; i < run.n; ++i) PutGlyph<M, Bg>(bm, st, run.glyph[i], r0, r1);
    else if (st.byteWidth == 1)
      BuildBandInOrder<M, Bg, 1>(bm, st, plans, run.n, r0, r1);
    else if (st.byteWidth == 2)
      BuildBandInOrder<M, Bg, 2>(bm, st, plans, run.n, r0, r1);
    else
      BuildBandInOrder<M, Bg, 0>(bm, st, plans, run.n, r0, r1);
    ApplyBand<Mode, Bg>(s, st, bm, r0, r1 - r0);
  }
}

// A run drawn with its whole cells in FGNorm (every background bit shown, no jagged rows),
// whose cells abut: the background is every pixel of the cells without ink, so only the ink
// is built and one row of the cells' extent stands for the background of every row.
[[gnu::noinline]] void DrawCoveredRun(const Surface& s, const RunStyle& st, const RunGlyphs& run) {
  if (run.n == 0) return;
  BandMasks bm;
  bm.lo = run.left >> 3;
  const int last = std::min(run.right, st.width - 1);
  bm.hi = last >> 3;
  bm.stride = (bm.hi - bm.lo + 17 + 7) & ~7;
  const int n = bm.hi - bm.lo + 1;
  const bool transposed = Transposable(st, run);
  std::memset(bm.bg, 0xFF, std::size_t(n));
  bm.bg[0] &= uint8_t(0xFF >> (run.left & 7));
  bm.bg[n - 1] &= uint8_t(0xFF << (7 - (last & 7)));
  WindowStep plans[2][kRunPiece];
  if (!transposed) PlanWindow(run.glyph, run.n, 0, st.byteWidth, bm.lo, plans[0]);
  for (int r0 = st.firstRow; r0 < st.lastRow; r0 += kBandRows) {
    const int r1 = std::min(st.lastRow, r0 + kBandRows);
    if (!transposed) std::memset(bm.ink, 0, std::size_t(r1 - r0) * std::size_t(bm.stride));
    // The cells share no pixel, so the union of the inks is what the last glyph over each
    // pixel leaves.
    if (transposed)
      BuildAbuttingBand(bm, st, run, r0, r1);
    else if (st.byteWidth == 1)
      BuildBandInOrder<Merge::Union, false, 1>(bm, st, plans, run.n, r0, r1);
    else if (st.byteWidth == 2)
      BuildBandInOrder<Merge::Union, false, 2>(bm, st, plans, run.n, r0, r1);
    else
      BuildBandInOrder<Merge::Union, false, 0>(bm, st, plans, run.n, r0, r1);
    ApplyBand<FGNorm, true, true>(s, st, bm, r0, r1 - r0);
  }
}

template <bool Bg>
void DrawRun(const Surface& s, const RunStyle& st, const RunGlyphs& run) {
  if (Bg && (st.rmw & kModeMask) == FGNorm && st.transp == 0xFF && !st.jagged && run.inOrder &&
      Abut(st, run)) {
    DrawCoveredRun(s, st, run);
    return;
  }
  switch (st.rmw & kModeMask) {
    case FGXor:
      DrawRunIn<Merge::Parity, Bg, FGXor>(s, st, run);
      break;
    case FGAnd:
      DrawRunIn<Merge::Union, Bg, FGAnd>(s, st, run);
      break;
    case FGOr:
      DrawRunIn<Merge::Union, Bg, FGOr>(s, st, run);
      break;
    default:
      DrawRunIn<Merge::Last, Bg, FGNorm>(s, st, run);
      break;
  }
}

}  // namespace

void RPaneWrtChar(const DriverFamily& f, DriverCall& c) {
  const VideoInfoPtr mode = c.mode;
  const FarPtr font = mode.FontTable();
  if (font.IsNil()) return;
  Surface s;
  if (!ActiveSurface(f, mode, s)) return;
  Memory& mem = Mem();
  const uint32_t at = font.Linear();
  const int first = mem.ReadB(at + 4);
  const int last = mem.ReadB(at + 5);
  RunStyle st;
  st.height = mem.ReadB(at + 2);
  st.byteWidth = mem.ReadB(at + 9);
  if (st.height == 0 || st.byteWidth == 0) return;
  st.width = std::min(s.width, kMaxRowBytes * 8);
  st.y = c.y;
  st.firstRow = int(std::clamp<int64_t>(-int64_t(c.y), 0, st.height));
  st.lastRow = int(std::clamp<int64_t>(int64_t(s.height) - c.y, 0, st.height));
  if (st.firstRow >= st.lastRow) return;
  s.Colour(c.color, st.ink);
  s.Colour(c.bkcolor, st.bg);
  st.transp = mode.transparency();
  st.rmw = mode.RmwBits();
  st.jagged = mode.Jagged();

  // A single glyph is a run of one.
  const uint8_t* codes = c.codes.empty() ? &c.ch : c.codes.data();
  const uint16_t* xs = c.codes.empty() ? nullptr : c.xs.data();
  const std::size_t count = c.codes.empty() ? 1 : c.codes.size();
  const uint32_t glyphBytes = uint32_t(st.height) * uint32_t(st.byteWidth);
  const int cell = (st.jagged ? 1 : 0) + 8 * st.byteWidth;  // columns a glyph row may cover
  const int advance = 8 * st.byteWidth;                       // the step of abutting cells
  // When every glyph of the font lies inside the address space, no glyph needs its room
  // looked up.
  const uint32_t glyphs = at + 265;
  const bool allThere =
      first > last || uint64_t(glyphs) + uint64_t(last - first + 1) * glyphBytes <= memmap::kSize;
  const uint8_t* data = mem.Data();
  RunGlyphs run;
  for (std::size_t from = 0; from < count; from += kRunPiece) {
    const std::size_t to = std::min(count, from + kRunPiece);
    // In locals: a glyph stored could alias the run's and the style's members.
    std::size_t n = 0;
    int left = st.width, right = 0;
    // The window takes glyph rows of up to 56 pixels, in order, whose bytes are all there.
    bool inOrder = st.byteWidth <= 7;
    bool abutting = true;
    int previous = 0;
    const int width = st.width;
    RunGlyph* out = run.glyph;
    for (std::size_t i = from; i < to; ++i) {
      const int ch = codes[i];
      const int x = xs ? int(xs[i]) : int(c.x);
      // A code without a glyph draws nothing; a cell at or past the right edge shows nothing.
      if (ch < first || ch > last || x >= width) {
        abutting = false;
        continue;
      }
      const uint32_t g = glyphs + uint32_t(ch - first) * glyphBytes;
      const uint32_t avail =
          allThere ? glyphBytes : uint32_t(std::min<std::size_t>(Memory::Room(g), glyphBytes));
      if (avail < glyphBytes || x < previous) inOrder = false;
      if (n != 0 && x != previous + advance) abutting = false;
      previous = x;
      left = std::min(left, x);
      right = std::max(right, x + cell - 1);
      out[n++] = RunGlyph{avail ? data + g : nullptr, avail, x};
    }
    run.n = n;
    run.left = left;
    run.right = right;
    run.inOrder = inOrder;
    run.abutting = abutting;
    if (st.transp)
      DrawRun<true>(s, st, run);
    else
      DrawRun<false>(s, st, run);
  }
}

}  // namespace pane
