// PaneUnit's click areas and key clicks: what binds the user's actions to callbacks.
//
// - A mouse click area (`MSClickStk`) is a rectangle of a frame, relative to the frame's upper
//   left corner, with a callback and the options the event manager reads: the buttons it
//   answers, whether merely being over it counts, highlighting, a double-press callback and a
//   cursor shape. A frame keeps its areas newest first in `MsPtr`; the newest active area
//   under a point wins (`CheckMouseClickPos`).
// - A key click (`KeyClickStk`) binds a key code, as the keyboard hook queues it, to a
//   callback and optionally to a frame and one of its areas. Local key clicks live in a
//   frame's `keyPtr`, global ones in `KeyStackPtr`; both lists are kept in descending order of
//   key code, the newest first among equals. Every key click with a code other than 0 holds
//   one registration of its key as a capture key (PaneIntr) until it is dropped.
// - Click numbers run 1..MaxClickNumber and never name two live areas of one frame: past the
//   last number, or on a number still taken, the count goes on at the next free one. So a
//   user key made of an area's number and a tag in the top four bits (a picklist's A000h)
//   names that one area, however many areas the frame has had.
// Records come from CGetMem. `ClickAreasInit` is the start-up of this part of the unit.
#pragma once

#include <cstdint>

#include "frames/PaneUnit.h"
#include "input/PaneMouse.h"

namespace pane {

// The last argument of DefineMouseClickArea.
constexpr bool MSClick = false;  // the area answers its mouse buttons
constexpr bool MSSense = true;   // the area answers the mouse being over it

// The highest click number; the top four bits of a Word stay free for tags.
constexpr uint16_t MaxClickNumber = 0x0FFF;

struct MSClickStk {
  MsClickPtr nextmsclick;  // the next older area of the same frame
  uint16_t ClickNumber;    // the frame's MsClickCount once this area was counted
  XYX1Y1Rec ms;            // relative to the frame's (x, y), both corners included
  bool msactive;           // the area can be found at all
  Callproc entrycallproc;
  bool senseactivate;      // MSSense: the mouse over the area is enough, button or not
  bool sensehighlight;     // inverted while the mouse is over it; called on the release
  bool highlighted;        // the event manager has it inverted now
  uint16_t MouseButtons;   // buttons answered: bit 0 left, 1 right, 2 middle
  Callproc DoubleCallproc;  // a left double press, or NilUnitProc
  MaskPtr MouseMask;        // the cursor over the area; nil: the frame's or the standard one
  uint16_t xHotSpot, yHotSpot;
  ImagePartial IPPtr;  // image partials the area owns (chained by nxtIP), dropped with it
};

struct KeyClickStk {
  KeyClickPtr nextkeyclick;
  uint16_t keycode;  // scan code low, shift mask high; 0: keys that reach the BIOS instead
  Callproc entrycallproc;
  ImageStkPtr fs;  // the frame the key acts on, or nil: the frame under the mouse
  MsClickPtr ms;   // the area of that frame, or nil
};

// ---- Unit globals (initial values in brackets) ----------------------------------------------
extern KeyClickPtr KeyStackPtr;      // the global key clicks [nil]
extern KeyClickPtr SuspendKeyStk;    // a put-aside global list; while set none is defined [nil]
extern uint16_t mousebuttondefault;  // the buttons of new areas [1: left]

// ---- Mouse click areas ----------------------------------------------------------------------
// A new area in front of fs's list, numbered with fs's count increased by one (the next free
// number when that one is past MaxClickNumber or taken). 5006 when fs is not on the frame
// stack, 5007 when all MaxClickNumber numbers are taken.
void DefineMouseClickArea(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1,
                          bool msactive, Callproc callproc, bool senseactivate);
// The newest active area of fs holding the screen point, or nil. 5011 when fs is not on the
// frame stack.
MsClickPtr CheckMouseClickPos(ImageStkPtr fs, uint16_t x, uint16_t y);
// fs is on the frame stack and ms is one of its areas.
bool MouseClickExist(ImageStkPtr fs, MsClickPtr ms);
// fs's newest area, nil if none. 5009 when fs is not on the frame stack.
MsClickPtr GetLastMSPtr(ImageStkPtr fs);
// Drops areas from the front of fs's list until ms is first (ms and older ones survive; nil:
// all go); the count becomes the first survivor's number, or 0.
void ResetMouseClicks(ImageStkPtr fs, MsClickPtr ms);
// Drops ms from fs's list if it is there; the count stays.
void DropMouseClick(ImageStkPtr fs, MsClickPtr ms);

// ---- Key clicks -------------------------------------------------------------------------------
// 5013 while SuspendKeyStk is set.
void DefineGlobalKeyClickArea(ImageStkPtr fs, MsClickPtr ms, uint16_t keycode, bool repeatkey,
                              Callproc callproc);
// 5014 when fs is not on the frame stack.
void DefineLocalKeyClickArea(ImageStkPtr fs, MsClickPtr ms, uint16_t keycode, bool repeatkey,
                             Callproc callproc);
// Drops the first record of fs's list (the global list when fs is nil) whose key code is
// keycode or whose callback is callproc.
void DropKeyClick(ImageStkPtr fs, uint16_t keycode, Callproc callproc);
// Drops every local key click of fs.
void ResetLocalKeyClicks(ImageStkPtr fs);

// The event manager's lookups: the first record with exactly that code (nil when none, or
// when fs is nil).
KeyClickPtr FindLocalKeyClick(ImageStkPtr fs, uint16_t keycode);
KeyClickPtr FindGlobalKeyClick(uint16_t keycode);

// The start-up: no global key clicks, nothing put aside, new areas answer the left button.
// Records left from an earlier run in the same process are forgotten, not freed: they lived in
// that run's machine.
void ClickAreasInit();

}  // namespace pane
