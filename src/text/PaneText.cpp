#include "text/PaneText.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "graphics/FastGrph.h"

namespace pane {

bool UnderlineCharStatus = false;

namespace {

constexpr std::size_t kMaxString = 255;

// The current font's address; false when no mode is selected or it has no font.
bool CurrentFont(uint32_t& at) {
  if (!ActivePaneMode) return false;
  const FarPtr font = ActivePaneMode.FontTable();
  if (font.IsNil()) return false;
  at = font.Linear();
  return true;
}

// Proportional spacing is bit 0 of the mode record's flag byte.
bool Proportional() {
  return (ActivePaneMode.B(vir::kproportionalfont) & 1) != 0;
}

uint8_t FontByte(uint32_t ofs) {
  uint32_t at = 0;
  return CurrentFont(at) ? Mem().ReadB(at + ofs) : 0;
}

// The advance of c in the font at `at` under the current spacing.
uint16_t Advance(uint32_t at, bool proportional, uint8_t c) {
  return Mem().ReadB(at + (proportional ? fontofs::kWidths + c : fontofs::kWidth));
}

}  // namespace

bool SetPaneFont(fontptr font) {
  return SetPaneFont(font, std::numeric_limits<uint32_t>::max());
}

bool SetPaneFont(fontptr font, uint32_t room) {
  if (!ActivePaneMode) return false;
  if (!font.IsNil() && !FontBlockFits(font, room)) return false;
  ActivePaneMode.SetFontTable(font);
  return true;
}

fontptr GetPaneFont() {
  return ActivePaneMode ? ActivePaneMode.FontTable() : NilPtr;
}

void SetProportional(bool on) {
  if (ActivePaneMode) ActivePaneMode.Setproportionalfont(on);
}

bool GetProportional() {
  return ActivePaneMode && Proportional();
}

uint16_t PaneCharWidth(uint8_t c) {
  uint32_t at = 0;
  return CurrentFont(at) ? Advance(at, Proportional(), c) : 0;
}

int16_t PaneTextWidth(std::string_view s) {
  uint32_t at = 0;
  if (!CurrentFont(at)) return 0;
  const bool proportional = Proportional();
  int32_t w = 0;
  for (char ch : s.substr(0, std::min(s.size(), kMaxString)))
    w += Advance(at, proportional, uint8_t(uint8_t(ch) & 127));
  return int16_t(std::min<int32_t>(w, 32767));
}

uint16_t PaneCharHeight() {
  return FontByte(fontofs::kHeight);
}
int16_t PaneCharTop() {
  return FontByte(fontofs::kTop);
}
int16_t PaneCharBase() {
  return FontByte(fontofs::kBase);
}
int16_t PaneCharBottom() {
  return FontByte(fontofs::kBottom);
}
int16_t PaneCharMaxWidth() {
  return FontByte(fontofs::kWidth);
}

void OutPGTextXY(uint16_t x, uint16_t y, uint16_t color, uint16_t bkcolor, std::string_view s) {
  uint32_t at = 0;
  if (s.empty() || !CurrentFont(at)) return;
  const bool proportional = Proportional();
  s = s.substr(0, std::min(s.size(), kMaxString));
  if (!UnderlineCharStatus) {
    // The cells of the whole string first, then the glyphs in one run.
    uint8_t codes[kMaxString];
    uint16_t xs[kMaxString];
    // The advances of all 256 codes, read once (bytes past the address space read 0).
    uint8_t advance[256];
    if (proportional)
      Mem().Read(at + fontofs::kWidths, advance, sizeof advance);
    else
      std::memset(advance, Mem().ReadB(at + fontofs::kWidth), sizeof advance);
    std::size_t n = 0;
    uint32_t cx = x;
    for (char ch : s) {
      if (cx > 0xFFFF) break;  // the rest would wrap round to the left edge
      codes[n] = uint8_t(ch);
      xs[n++] = uint16_t(cx);
      cx += advance[uint8_t(ch)];
    }
    PaneWrtChars({codes, n}, {xs, n}, y, color, bkcolor);
    return;
  }
  // Underlined: each cell's line right after its glyph, as the next glyph may cover it.
  const uint32_t underline = uint32_t(y) + Mem().ReadB(at + fontofs::kBase) + 2;
  uint32_t cx = x;
  for (char ch : s) {
    if (cx > 0xFFFF) break;
    const uint8_t c = uint8_t(ch);
    const uint16_t w = Advance(at, proportional, c);
    PaneWrtChar(c, uint16_t(cx), y, color, bkcolor);
    if (w != 0 && underline <= 0xFFFF)
      FastLine(uint16_t(cx), uint16_t(underline), uint16_t(std::min<uint32_t>(cx + w, 0xFFFF)),
               uint16_t(underline), color);
    cx += w;
  }
}

void PaneTextInit() {
  UnderlineCharStatus = false;
}

}  // namespace pane
