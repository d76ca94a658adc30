// MenuText: the arithmetic of option menus, apart from the screen. How a menu text with its
// in-line controls measures and where each of its characters goes, how many rows a menu
// shows, and the tab stops. PaneMenu applies these answers with the fonts and the raster;
// the functions here read nothing but their arguments.
//
// Controls of a menu text (while controls are on):
//   '>'  the rest is right-aligned (measures 15 pixels)     '[' ']'  selector colour on, off
//   '{'  the small font          '}'  the font the call began with
//   '~'  underline on/off        '|'  tab                   '@'  the rest is literal
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace pane {

// What one character of a menu text does.
enum class MenuTextOp : uint8_t {
  Char,         // an ordinary character: drawn, measured, advances the column
  Literal,      // '@': no more controls; itself neither drawn nor measured
  RightPart,    // '>'
  SelectorOn,   // '['
  SelectorOff,  // ']'
  SmallFont,    // '{'
  BeginFont,    // '}'
  Underline,    // '~'
  Tab,          // '|'
};
MenuTextOp MenuTextOpOf(uint8_t c, bool controls);

// The column a tab moves to: the next multiple of tabsize at or after column (columns count
// from 1). A tab size of 0 leaves the column as it is.
uint16_t MenuTabColumn(uint16_t column, uint16_t tabsize);

// The two fonts a menu text can be in: the one current when the call began and the small
// menu font. Widths are the advances the current spacing rule gives.
class MenuFonts {
 public:
  virtual ~MenuFonts() = default;
  virtual uint16_t CharWidth(bool small, uint8_t c) const = 0;
  virtual int16_t MaxWidth(bool small) const = 0;  // the font's FontWidth
};

struct MenuTextRules {
  bool controls = true;  // expandmenucontrols
  uint16_t tabsize = 8;  // OMTabSize
};

// The width of s in pixels, s beginning in the font given by small (a sum past 32767 gives
// 32767).
int16_t MeasureMenuText(std::string_view s, const MenuFonts& fonts, bool small,
                        const MenuTextRules& rules);

// One character of a menu text placed on the screen.
struct MenuGlyph {
  uint8_t c = 0;
  int32_t x = 0;
  uint16_t width = 0;  // its advance
  uint16_t color = 0;
  bool small = false;
  bool underline = false;
  friend bool operator==(const MenuGlyph&, const MenuGlyph&) = default;
};

// Where the characters of s go when it is drawn from x (in the caller's font) with the given
// colour: the right limit is x + width, or maxx when width is 0; characters are taken while
// the next one (control or not) fits under the limit.
std::vector<MenuGlyph> LayOutMenuText(int32_t x, uint16_t color, std::string_view s,
                                      uint16_t width, uint16_t maxx, uint16_t selectorColor,
                                      const MenuFonts& fonts, const MenuTextRules& rules);

// Rows of a new menu: (maxy - 50) div rowheight, in 16-bit unsigned arithmetic.
uint16_t MenuDisplayRows(uint16_t maxy, uint16_t rowheight);
// Rows a menu asked for n rows shows: n raised until n rows (plus 2 pixels) are as tall as
// two scroll buttons and a slider bar (3 * sliderheight + 4), then at most displaynum.
uint16_t MenuRowsFor(uint16_t n, uint16_t rowheight, uint16_t sliderheight, uint16_t displaynum);

}  // namespace pane
