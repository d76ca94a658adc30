// PaneText: text in the current font, the text half of the FastGrph unit. The active mode
// record holds the font (`FontTable`) and the spacing rule (`proportionalfont`: advance by
// each code's width table entry, else by the font's `FontWidth`); these routines select and
// read them, measure characters and strings, and draw strings one glyph at a time through
// the driver's `PaneWrtChar` (slot 15), underlined while `UnderlineCharStatus` is set.
// Every routine acts on `ActivePaneMode`: with no mode selected (or no font) they measure 0
// and draw nothing. Strings are cut to 255 characters, as the toolkit's strings are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/core/PString.h"
#include "text/PaneFont.h"

namespace pane {

// OutPGTextXY underlines what it draws (initially False).
extern bool UnderlineCharStatus;

// Makes font the current font. A block that does not lie wholly inside the address space
// (or, with room given, inside the room bytes from font on) is refused: the current font
// stays and the result is false. Nil is accepted and means no font. The signature is not
// looked at.
bool SetPaneFont(fontptr font);
bool SetPaneFont(fontptr font, uint32_t room);
fontptr GetPaneFont();
void SetProportional(bool on);
bool GetProportional();

// The advance of code c: its width table entry with proportional spacing, else FontWidth.
uint16_t PaneCharWidth(uint8_t c);
// The sum of PaneCharWidth(code and 127) over the string (a sum beyond 32767 gives 32767).
int16_t PaneTextWidth(std::string_view s);
template <std::size_t N>
int16_t PaneTextWidth(const PString<N>& s) {
  return PaneTextWidth(s.view());
}
uint16_t PaneCharHeight();
int16_t PaneCharTop();
int16_t PaneCharBase();
int16_t PaneCharBottom();
int16_t PaneCharMaxWidth();

// Draws s with the upper left corner of its first cell at (x, y): each code through
// PaneWrtChar, advancing by PaneCharWidth of the code as it is (bit 7 kept); with
// UnderlineCharStatus a line at FontBase + 2 below y under each cell that advances, one pixel
// longer than the advance. Drawing stops where x would pass 65535.
void OutPGTextXY(uint16_t x, uint16_t y, uint16_t color, uint16_t bkcolor, std::string_view s);
template <std::size_t N>
void OutPGTextXY(uint16_t x, uint16_t y, uint16_t color, uint16_t bkcolor, const PString<N>& s) {
  OutPGTextXY(x, y, color, bkcolor, s.view());
}

// Unit start-up: UnderlineCharStatus to False.
void PaneTextInit();

}  // namespace pane
