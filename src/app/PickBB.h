// PickBB: a ready-made Bible book picker. `NameFrame` makes a framed shadow box (the whole
// screen less a 10-pixel margin when asked), `PickBB` builds in it a picklist of the 66
// books, Genesis first and selected, named in English (FONT14, 17 characters an item) or in
// Chinese (the glyph font pgcfnt, 6 glyph codes an item). With `PickBBDispXY` on, the
// selected book's name is shown live in a box above the list. A click on a row, or Enter,
// picks the book: the frame is dropped with everything in it, and `PickBBfinished` is
// called. `PickBBStr` gives the name last selected.
//
// The picklist belongs to the frame through the user record 222, whose terminate routine
// drops it with the frame. PickBB leaves the list's font as the current font.
//
// Start-up: `PickBBInit` puts the unit's state back to its initial values.
#pragma once

#include <cstdint>

#include "app/BibleTypes.h"
#include "frames/PaneUnit.h"
#include "menus/PaneMenu.h"
#include "platform/core/PString.h"

namespace pane {

constexpr uint8_t englishlen = 17;  // characters of an English item
constexpr uint8_t chineselen = 6;   // glyph codes of a Chinese item
constexpr uint16_t PickBBKey = 222;  // the user data key of the picker's frame

using BookPickedString = PString<18>;

// ---- Unit state (initial values in brackets) ------------------------------------------------
extern Callproc PickBBfinished;      // called once a book is picked [NilUnitProc]
extern bool dodisplay;               // show the selected name above the list [False]
extern int16_t dispx, dispy;         // where, relative to the picker's frame [0, 0]
extern BookPickedString BookPicked;  // the selected item's text [empty]
extern uint8_t mwt;                  // the list font's widest character [8]
extern uint8_t mht;                  // its height [14]
extern uint8_t slen;                 // characters an item [17]

// A new frame over (x, y)-(x1, y1) drawn as a shadow box; the result is the new top frame.
// x < 0 asks for the full-screen frame (10, 10)-(maxx - 10, maxy - 10).
ImageStkPtr NameFrame(int16_t x, int16_t y, int16_t x1, int16_t y1);
// The live display on or off; when on, at (x, y) of the picker's frame (off keeps the place).
void PickBBDispXY(bool onoff, int16_t x, int16_t y);
// Builds and activates the picker in fs. The list always holds all 66 books: book1 and book2
// do not restrict it. A language other than english or chinese is a range-check error.
void PickBB(ImageStkPtr fs, Tbn book1, Tbn book2, lang L);
// The name last selected: glyph codes for Chinese, the name padded to 17 for English.
BookPickedString PickBBStr();

// The callbacks PickBB installs.
uint16_t GetNameProc(ImageStkPtr fs, MsClickPtr ms);  // every item: drop, then finish
uint16_t processitem(ImageStkPtr fs, MsClickPtr ms);  // Enter: the selected item
uint16_t droppicklist(ImageStkPtr fs, uint16_t key, void*& data);  // record 222
void displayselected(OptionMPtr om, bool highlighted);  // the live display

// Unit start-up.
void PickBBInit();

}  // namespace pane
