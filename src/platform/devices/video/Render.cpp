// Rendering what the active card shows into RGB pixels for the hosts (planes through the
// attribute controller and DAC, the two-colour frame buffers, text through the character
// generator), and the screen version the hosts poll to know when to render again.
#include <algorithm>

#include "platform/devices/video/VideoDevice.h"

namespace pane::video {

// An exact height wins, then the tallest font below the cell, then the smallest above it, and
// nullptr when no slot is filled. With fonts of 8 and 14 rows, a 16-line cell gets the 14-row one.
// A height of 0 marks a free slot.
const TextFont* VideoDevice::FontFor(uint8_t height) const {
  const TextFont* best = nullptr;
  for (const TextFont& f : fonts) {
    if (!f.height) continue;
    if (f.height == height) return &f;
    if (f.height < height && (!best || f.height > best->height)) best = &f;
  }
  if (!best)  // only taller fonts: take the smallest, cut to the cell
    for (const TextFont& f : fonts)
      if (f.height && (!best || f.height < best->height)) best = &f;
  return best;
}

namespace {

// Checks of an unchanged screen between two comparisons of its memory all the same.
constexpr uint32_t kChecksBetweenComparisons = 64;

// Bytes 0..255 spread to one byte per pixel (bit 7 first), for combining four planes.
struct SpreadTable {
  uint64_t v[256];
  constexpr SpreadTable() : v() {
    for (int b = 0; b < 256; ++b) {
      uint64_t x = 0;
      // Bit 7 lands in the lowest byte, so 81h becomes 0100000000000001h: pixels 0 and 7 set. Each
      // byte is 0 or 1, which leaves room to shift a plane's bits left by up to 3 without spilling
      // into the next pixel.
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) x |= uint64_t(1) << (8 * i);
      v[b] = x;
    }
  }
};
constexpr SpreadTable kSpread;

}  // namespace
}  // namespace pane::video

namespace pane {

using namespace video;

void SetTextFont(uint8_t cellHeight, const uint8_t* glyphs) {
  if (VideoDevice* v = TheVideo()) v->SetTextFont(cellHeight, glyphs);
}

ScreenFrame CurrentScreenFrame() {
  ScreenFrame f;
  const VideoDevice* v = TheVideo();
  // A zero-sized frame is how callers learn there is nothing to draw; RenderScreen tests the width
  // for it.
  if (!v || !v->ActiveCard() || v->ActiveCard()->kind == AdapterKind::None) return f;
  const VideoModeInfo& m = v->ActiveCard()->mode;
  f.width = m.width;
  f.height = m.height;
  f.displayWidth = m.displayWidth;
  f.displayHeight = m.displayHeight;
  return f;
}

}  // namespace pane

namespace pane::video {

void VideoDevice::SetTextFont(uint8_t cellHeight, const uint8_t* glyphs) {
  // Height 0 must be refused because it would make the slot look free again.
  if (!glyphs || cellHeight == 0 || cellHeight > 32) return;
  TextFont* slot = nullptr;
  for (TextFont& f : fonts)
    if (f.height == cellHeight) slot = &f;
  // A font of the same height is replaced in place; otherwise the first free slot is taken, and
  // when none is free the one at index 2 is overwritten.
  if (!slot)
    for (TextFont& f : fonts)
      if (!f.height && !slot) slot = &f;
  if (!slot) slot = &fonts[2];
  slot->height = cellHeight;
  // The glyphs are copied, so the caller's buffer need only last for this call, but it must hold
  // 256 * cellHeight bytes.
  slot->glyphs.assign(glyphs, glyphs + 256 * cellHeight);
  ++touched;
  // ScreenVersion does not compare glyph data, so a new font has to raise the version here to be
  // noticed.
  ++version;
}

namespace {

// Builds eight pixels at a time: one byte from each plane is spread to eight bytes, and the four
// results are merged into eight colour indices. The caller has checked that the planes exist.
void RenderPlanar(const VideoDevice& v, const VideoModeInfo& m, uint32_t* dst, std::size_t pitch) {
  uint32_t lut[16];
  v.ColourLut(lut);
  const uint8_t* p0 = v.Planes()->bytes[0];
  const uint8_t* p1 = v.Planes()->bytes[1];
  const uint8_t* p2 = v.Planes()->bytes[2];
  const uint8_t* p3 = v.Planes()->bytes[3];
  const uint32_t start = v.DisplayStartOf(*v.ActiveCard());
  const int bytes = m.width / 8;
  for (int y = 0; y < m.height; ++y) {
    uint32_t* out = dst + std::size_t(y) * pitch;
    uint32_t ofs = start + uint32_t(y) * m.bytesPerRow;
    for (int b = 0; b < bytes; ++b, ++ofs) {
      const uint32_t o = ofs & 0xFFFF;  // the CRT controller's addresses wrap in the plane
      // Plane p supplies bit p of the index. With 80h in planes 0 and 2 and zero in the others,
      // the lowest byte of ix is 5 and the leftmost pixel takes lut[5].
      const uint64_t ix = kSpread.v[p0[o]] | (kSpread.v[p1[o]] << 1) | (kSpread.v[p2[o]] << 2) |
                          (kSpread.v[p3[o]] << 3);
      for (int i = 0; i < 8; ++i) out[i] = lut[(ix >> (8 * i)) & 0x0F];
      out += 8;
    }
  }
}

// The start offset applies to the Hercules layout alone, where it selects the page at 0 or 8000h.
void RenderMono(const VideoModeInfo& m, uint32_t start, const uint32_t lut[2], uint32_t* dst,
                std::size_t pitch) {
  const uint8_t* base = Mem().Data() + (uint32_t(m.segment) << 4);
  const bool herc = m.layout == VideoLayout::Herc2;
  const int bytes = m.width / 8;
  for (int y = 0; y < m.height; ++y) {
    // Rows are interleaved in banks of 2000h bytes. Row 5 starts at 2000h + 1 * 90 = 205Ah on the
    // Hercules page 0, and at 2000h + 2 * 80 = 20A0h on the CGA.
    const uint32_t row = herc ? start + (y & 3) * 0x2000 + (y >> 2) * 90
                              : (y & 1) * 0x2000 + (y >> 1) * 80;
    uint32_t* out = dst + std::size_t(y) * pitch;
    for (int b = 0; b < bytes; ++b) {
      const uint8_t bits = base[(row + b) & 0xFFFF];
      for (int i = 0; i < 8; ++i) out[i] = lut[(bits >> (7 - i)) & 1];
      out += 8;
    }
  }
}

void RenderText(const VideoDevice& v, const VideoModeInfo& m, uint32_t* dst, std::size_t pitch) {
  const Card& c = *v.ActiveCard();
  const bool monoCard = v.IsMono(c);
  uint32_t lut[16];
  if (monoCard) {
    for (int i = 0; i < 16; ++i) lut[i] = i == 0 ? 0 : (i & 8) ? kMonoBright : kMonoNormal;
  } else {
    v.ColourLut(lut);
  }
  const AdapterKind colourKind = v.ColourCard().kind;
  // With blink on, attribute bit 7 is not part of the background, leaving eight background
  // colours. The blinking itself is not drawn. On an EGA or VGA the choice follows bit 3 of the
  // attribute mode.
  const bool blink = monoCard || colourKind == AdapterKind::CGA ||
                     colourKind == AdapterKind::MCGA || (v.Attributes().mode & 0x08);
  const uint8_t* base = Mem().Data() + (uint32_t(m.segment) << 4);
  const uint16_t mask = v.TextMask();
  const uint32_t start = v.DisplayStartOf(c);
  const int cw = m.cellWidth, ch = m.cellHeight;
  const TextFont* font = v.FontFor(uint8_t(ch));
  const int fh = font ? std::min<int>(font->height, ch) : 0;
  const int top = font ? (ch - fh) / 2 : 0;
  // The cursor: its cell and lines, when enabled and on this page.
  const uint32_t cursor = uint32_t(c.crtc.CursorAddress()) * 2;
  // Bit 5 of the cursor start register hides the cursor.
  const bool cursorOn = !(c.crtc.regs[0x0A] & 0x20);
  const int curStart = c.crtc.regs[0x0A] & 0x1F, curEnd = c.crtc.regs[0x0B] & 0x1F;
  for (int row = 0; row < m.rows; ++row) {
    for (int col = 0; col < m.columns; ++col) {
      // Wrapping at the card's text memory keeps the reads in bounds whatever start address a
      // program has put in the CRT controller.
      const uint32_t at = (start + uint32_t(row * m.columns + col) * 2) & mask;
      const uint8_t chr = base[at];
      const uint8_t attr = base[(at + 1) & mask];
      uint32_t fg, bg;
      bool underline = false;
      if (monoCard) {
        // Intensity and blink are dropped before the test, so 70h, 78h, F0h and F8h all count as
        // reverse video.
        const uint8_t a = attr & 0x77;
        fg = bg = 0;
        if (a == 0x70) {  // reverse video
          bg = kMonoNormal;
        } else if (a != 0x00) {  // 00h, 08h, 80h, 88h show nothing
          fg = lut[(attr & 0x08) | 7];
          underline = (attr & 0x07) == 0x01;
        }
      } else {
        fg = lut[attr & 0x0F];
        bg = lut[blink ? (attr >> 4) & 7 : attr >> 4];
      }
      // Both sides are byte offsets from the start of text memory, not from the display start, so
      // a cursor left on a page that is not shown matches no cell.
      const bool cursorHere = cursorOn && at == (cursor & mask);
      for (int line = 0; line < ch; ++line) {
        uint8_t bits = 0;
        if (font) {
          const int fl = line - top;
          // The stride is the font's full height, not fh, so that a cut font still finds its
          // glyphs.
          if (fl >= 0 && fl < fh) bits = font->glyphs[std::size_t(chr) * font->height + fl];
        } else if (chr != 0 && chr != 0x20 && chr != 0xFF) {
          bits = line == 1 || line == ch - 2 ? 0x7E : (line > 1 && line < ch - 2 ? 0x42 : 0);
        }
        if (underline && line == ch - 1) bits = 0xFF;
        if (cursorHere && line >= curStart && line <= curEnd) bits = 0xFF;
        uint32_t* out = dst + std::size_t(row * ch + line) * pitch + std::size_t(col) * cw;
        for (int i = 0; i < 8; ++i) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
        // In 9-dot cells the characters C0h-DFh repeat their eighth dot, so that horizontal
        // line-drawing characters join up with their neighbours.
        if (cw == 9) out[8] = (chr >= 0xC0 && chr <= 0xDF && (bits & 1)) ? fg : bg;
      }
    }
  }
}

}  // namespace

}  // namespace pane::video

namespace pane {

ScreenFrame RenderScreen(uint32_t* dst, std::size_t pitch) {
  const ScreenFrame f = CurrentScreenFrame();
  if (!f.width) return f;
  // A pitch narrower than the picture would make rows overlap and the last one run past the
  // buffer.
  if (!dst || pitch < f.width) return ScreenFrame{};
  const VideoDevice& v = *TheVideo();
  const VideoModeInfo& m = v.ActiveCard()->mode;
  switch (m.layout) {
    case VideoLayout::Planar:
      if (v.Planes()) RenderPlanar(v, m, dst, pitch);
      break;
    case VideoLayout::Cga2:
    case VideoLayout::Herc2: {
      uint32_t lut16[16];
      v.ColourLut(lut16);
      const uint32_t lut[2] = {lut16[0], lut16[1]};
      RenderMono(m, v.DisplayStartOf(*v.ActiveCard()), lut, dst, pitch);
      break;
    }
    case VideoLayout::Text:
      RenderText(v, m, dst, pitch);
      break;
  }
  return f;
}

ScreenFrame RenderScreen(std::vector<uint32_t>& out) {
  const ScreenFrame f = CurrentScreenFrame();
  // Without a picture the vector becomes empty and its data pointer may be null; the other
  // overload tests the width before the pointer, so that case returns normally.
  out.resize(std::size_t(f.width) * f.height);
  return RenderScreen(out.data(), f.width);
}

}  // namespace pane

namespace pane::video {

// Collects what determines the picture into one byte string and raises the version when it differs
// from the last one. Other methods raise the version directly too, so one change may count twice:
// compare for inequality, not for the size of the step.
uint64_t VideoDevice::ScreenVersion() {
  if (!active) return 0;
  // Nothing written since the last comparison: the screen is as it was. Now and then the
  // comparison runs all the same, for a write through a host pointer to video memory that a
  // caller kept from before that comparison.
  const uint64_t changes = Changes();
  // The counter moves only while the change count stands still. The first 63 quiet checks return
  // here, the 64th goes on to compare and restarts the count.
  if (changes == comparedAt && ++quietChecks < kChecksBetweenComparisons) return version;
  comparedAt = changes;
  quietChecks = 0;
  const Card& c = *active;
  const VideoModeInfo& m = c.mode;
  std::vector<uint8_t>& s = scratch;
  s.clear();
  auto put = [&s](const void* p, std::size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    s.insert(s.end(), b, b + n);
  };
  const uint32_t start = DisplayStartOf(c);
  uint32_t lut[16];
  ColourLut(lut);
  put(lut, sizeof lut);
  put(&start, sizeof start);
  put(&m.mode, 1);
  put(&m.layout, 1);
  // Registers 0Ah-0Fh: cursor shape, display start and cursor address.
  put(c.crtc.regs + 0x0A, 6);
  const uint8_t* mem = Mem().Data() + (uint32_t(m.segment) << 4);
  switch (m.layout) {
    case VideoLayout::Planar:
      if (planes) {
        const uint32_t n = uint32_t(m.bytesPerRow) * m.height;
        for (int p = 0; p < kPlaneCount; ++p) {
          const uint8_t* pl = planes->bytes[p];
          // The visible part may wrap at the end of the plane. For 38400 bytes from F000h, 4096
          // come from the end and the other 34304 from the plane's beginning.
          const uint32_t first = std::min<uint32_t>(n, kPlaneBytes - (start & 0xFFFF));
          put(pl + (start & 0xFFFF), first);
          put(pl, n - first);
        }
      }
      break;
    case VideoLayout::Cga2:
      put(mem, 0x4000);
      break;
    case VideoLayout::Herc2:
      put(mem + start, 0x8000);
      break;
    case VideoLayout::Text:
      put(mem, std::size_t(TextMask()) + 1);
      // This covers the hidden pages as well, so a write to one of them also raises the version.
      break;
  }
  if (s != seen) {
    // Swapping instead of copying keeps both buffers' capacity for the next comparison.
    seen.swap(s);
    ++version;
  }
  return version;
}

}  // namespace pane::video

namespace pane {

uint64_t ScreenVersion() {
  video::VideoDevice* v = TheVideo();
  return v ? v->ScreenVersion() : 0;
}

uint64_t VideoChangeCount() {
  const video::VideoDevice* v = TheVideo();
  return v ? v->Changes() : 0;
}

}  // namespace pane
