/*
 * Turns a menu text with in-line controls into pixels, either as one total width or as a list of
 * placed characters. Both walks classify bytes with one function and take tabs by one rule, so a
 * change to either reaches both. The layout calls the measuring on what follows '>' to find where
 * that part starts.
 */
#include "menus/MenuText.h"

#include <algorithm>

namespace pane {

MenuTextOp MenuTextOpOf(uint8_t c, bool controls) {
  if (!controls) return MenuTextOp::Char;
  switch (c) {
    case '@': return MenuTextOp::Literal;
    case '>': return MenuTextOp::RightPart;
    case '[': return MenuTextOp::SelectorOn;
    case ']': return MenuTextOp::SelectorOff;
    case '{': return MenuTextOp::SmallFont;
    case '}': return MenuTextOp::BeginFont;
    case '~': return MenuTextOp::Underline;
    case '|': return MenuTextOp::Tab;
    default: return MenuTextOp::Char;
  }
}

uint16_t MenuTabColumn(uint16_t column, uint16_t tabsize) {
  if (tabsize == 0) return column;  // a zero tab size would divide by zero
  // Rounds up to a stop: with tabsize 8, column 1 gives 8, 8 stays 8 and 9 gives 16. The 32-bit
  // sum lets column 65535 reach 65536 before it is held at 65535.
  const uint32_t stop = (uint32_t(column) + tabsize - 1) / tabsize * tabsize;
  return uint16_t(std::min<uint32_t>(stop, 0xFFFF));
}

namespace {
constexpr int32_t kRightPartWidth = 15;  // what '>' adds to a measured width
}

int16_t MeasureMenuText(std::string_view s, const MenuFonts& fonts, bool small,
                        const MenuTextRules& rules) {
  // The font '}' returns to, kept because '{' overwrites small.
  const bool begin = small;
  bool controls = rules.controls;
  int32_t width = 0;
  uint16_t column = 1;
  for (const char ch : s) {
    const uint8_t c = uint8_t(ch);
    switch (MenuTextOpOf(c, controls)) {
      case MenuTextOp::Char:
        width += fonts.CharWidth(small, c);
        ++column;
        break;
      case MenuTextOp::Literal: controls = false; break;
      case MenuTextOp::RightPart: width += kRightPartWidth; break;
      case MenuTextOp::SmallFont: small = true; break;
      case MenuTextOp::BeginFont: small = begin; break;
      case MenuTextOp::Tab:
        column = MenuTabColumn(column, rules.tabsize);
        // A tab replaces the sum so far: with a MaxWidth of 8, column 8 makes the width 64
        // whatever came before.
        width = int32_t(fonts.MaxWidth(small)) * column;
        break;
      case MenuTextOp::SelectorOn:
      case MenuTextOp::SelectorOff:
      case MenuTextOp::Underline: break;
    }
  }
  return int16_t(std::clamp<int32_t>(width, -32768, 32767));
}

std::vector<MenuGlyph> LayOutMenuText(int32_t x, uint16_t color, std::string_view s,
                                      uint16_t width, uint16_t maxx, uint16_t selectorColor,
                                      const MenuFonts& fonts, const MenuTextRules& rules) {
  std::vector<MenuGlyph> out;
  const int32_t start = x;
  const int32_t limit = width == 0 ? int32_t(maxx) : x + width;
  bool controls = rules.controls;
  bool small = false, underline = false;
  uint16_t ink = color;
  uint16_t column = 1;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const uint8_t c = uint8_t(s[i]);
    const uint16_t w = fonts.CharWidth(small, c);
    // A control needs room for its own character's width too, though it draws nothing; ending
    // exactly at limit still fits.
    if (x + w > limit) break;
    switch (MenuTextOpOf(c, controls)) {
      case MenuTextOp::Char:
        out.push_back({c, x, w, ink, small, underline});
        x += w;
        ++column;
        break;
      case MenuTextOp::Literal: controls = false; break;
      case MenuTextOp::RightPart:
        // Makes the rest end at limit: with limit 200 and a rest 32 wide, x becomes 168. A rest
        // that is too wide can put x below 0.
        x = limit - MeasureMenuText(s.substr(i + 1), fonts, small, {controls, rules.tabsize});
        break;
      case MenuTextOp::SelectorOn: ink = selectorColor; break;
      case MenuTextOp::SelectorOff: ink = color; break;
      case MenuTextOp::SmallFont: small = true; break;
      case MenuTextOp::BeginFont: small = false; break;
      case MenuTextOp::Underline: underline = !underline; break;
      case MenuTextOp::Tab:
        column = MenuTabColumn(column, rules.tabsize);
        x = start + int32_t(fonts.MaxWidth(small)) * column;
        break;
    }
  }
  return out;
}

uint16_t MenuDisplayRows(uint16_t maxy, uint16_t rowheight) {
  if (rowheight == 0) return 0;
  // Rows of 19 on a maxy of 479 give 429 / 19 = 22; a maxy of 0 wraps to 65486 before the
  // division.
  return uint16_t(uint16_t(maxy - 50) / rowheight);
}

uint16_t MenuRowsFor(uint16_t n, uint16_t rowheight, uint16_t sliderheight, uint16_t displaynum) {
  // A sliderheight of 10 needs 34 pixels: rows of 15 reach 17, 32, then 47, so n = 1 becomes 3.
  // The 0xFFFF bound ends the loop when rowheight is 0.
  const uint32_t need = 3 * uint32_t(sliderheight) + 4;
  while (n < 0xFFFF && uint32_t(n) * rowheight + 2 < need) ++n;
  return n < displaynum ? n : displaynum;
}

}  // namespace pane
