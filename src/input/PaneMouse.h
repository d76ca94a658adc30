// PaneMouse, the mouse side of PaneIntr: finds the mouse driver (33h), installs the event
// handler in it and keeps the mouse state in globals that the main flow reads without asking
// the driver (position, buttons, press and release counts and places, double presses). The
// cursor on the screen is the toolkit's own, drawn with MCursorOn/MCursorOff/MSetPos in the
// shape, hot spot and colour of the active mode record; the driver's cursor stays hidden.
// `KBMouseBusy` (declared with PaneIntr) and FreezeMouse/UnFreezeMouse keep the handler's
// cursor redraws apart from the main flow's drawing.
//
// PaneMouseInit is the start-up: it must run before Init_PaneIntr, which swaps the mouse in
// through `PaneMouseSide`.
#pragma once

#include <array>
#include <cstdint>

#include "input/PaneIntr.h"
#include "platform/core/Memory.h"

namespace pane {

// A cursor shape: [0] the screen mask, [1] the cursor mask, one word per row from the top,
// bit 15 the leftmost pixel. Where the screen mask bit is 0 the pixel turns colour 0; where
// the cursor mask bit is 1 it is then exclusive-ored with MouseColor.
using MaskType = std::array<std::array<uint16_t, 16>, 2>;
// A shape in the program's data (the mode record's MouseMask holds such a far pointer): 32
// little-endian words, the screen mask first.
using MaskPtr = FarPtr;

// ---- Unit globals (initial values in brackets) ----------------------------------------------
extern bool checkmouseinstalled;            // look for a driver when the mouse is swapped in [True]
extern bool showmousecursor;                // ShowMouse and UnFreezeMouse draw only when set [True]
extern bool mouseswapflag;                  // the mouse is swapped in [False]
extern bool Mouse_Installed;                // a driver was found and the handler installed [False]
extern uint16_t Mouse_Event;                // event bits of the last handler call [0]
extern int16_t Mouse_Xcoord, Mouse_Ycoord;  // the cursor position [319, 174]
extern uint16_t Mouse_Buttons;              // bit 0 left, 1 right, 2 middle [0]
extern uint16_t Last_Mouse_Buttons;         // the buttons before the last button event [0]
extern uint16_t DoubleClickSpeed;           // the double-press window in ticks [6]
extern bool LeftButtonDouble, RightButtonDouble, MiddleButtonDouble;
extern uint16_t LeftButtonPress, RightButtonPress, MiddleButtonPress;  // presses seen
extern uint16_t LeftPressXcoord, LeftPressYcoord, RightPressXcoord, RightPressYcoord,
    MiddlePressXcoord, MiddlePressYcoord;
extern uint16_t LeftButtonRelease, RightButtonRelease, MiddleButtonRelease;  // releases seen
extern uint16_t LeftReleaseXcoord, LeftReleaseYcoord, RightReleaseXcoord, RightReleaseYcoord,
    MiddleReleaseXcoord, MiddleReleaseYcoord;
extern bool MouseShow;      // the cursor is drawn [False]
extern bool MouseUserFlag;  // the program hid the cursor; an unfreeze leaves it hidden [False]
extern int16_t Mouse_MinXpos, Mouse_MinYpos, Mouse_MaxXpos, Mouse_MaxYpos;  // [0, 0, 639, 349]
extern uint16_t FreezeCount;  // depth of nested freezes [0]

// The seven shapes, placed in the program's data by PaneMouseInit. Standard (an arrow, hot
// spot (0, 0)) is the start-up shape; MaskFOURCURS (four-headed arrow) is the frame mover's.
extern MaskPtr PointingHand, HourGlass, Standard, DiagCross, CheckMark, MaskCURSOR, MaskFOURCURS;

// ---- Operations -------------------------------------------------------------------------------
// Start-up: every global above to its initial value, the shapes written as they start,
// the handler's address made and PaneMouseSide filled. The shapes and the handler are
// placed once per machine; run again in the same machine, it first takes the cursor off
// the screen and the handler out of the driver.
void PaneMouseInit();

// Finds the driver (vector 33h neither empty nor a bare IRET, and a reset that reports one)
// and installs the event handler for all seven kinds of event; True when installed.
bool InitMouse();
// Driver function 04h (only with a driver).
void SetMousePos(int16_t x, int16_t y);
// Moves the cursor: the toolkit's position, the driver's and the drawn cursor. Not clipped
// to the range.
void SetMousePosition(int16_t x, int16_t y);
// x, y := the position; the result is Mouse_Buttons.
uint16_t MousePosition(int16_t& x, int16_t& y);
// Stores the movement range, gives it to the driver and puts the position again.
void SetMouseMinMax(int16_t minx, int16_t miny, int16_t maxx, int16_t maxy);
// The hot spot of the active mode's cursor; nothing is redrawn. Until the cursor is next
// drawn, freezes keep it off the place where it is drawn.
void SetMouseHotSpot(uint16_t x, uint16_t y);
// The active mode's cursor shape; a shown cursor is redrawn in it.
void CursorShape(MaskPtr mask);
void SetMouseMask(MaskPtr mask, uint16_t x, uint16_t y);
// HideMouse removes the cursor and marks it hidden by the program; ShowMouse draws it and
// clears the mark. They do not nest.
void HideMouse();
void ShowMouse();
// Begins a freeze around the rectangle: the cursor is taken off when it can touch it, and
// the handler stops moving the cursor until the outermost UnFreezeMouse. The result (the
// cursor was shown on entry) goes back to the matching UnFreezeMouse.
bool FreezeMouse(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);
void UnFreezeMouse(bool reshow);
// Waits while the left button's double-press window is open and no second press came (only
// with the timer hook in); True when the last left press was a double press.
bool LeftDoubleClick();

// The swap routines PaneIntr calls (through PaneMouseSide).
void swapmousein();
void swapmouseout();

}  // namespace pane
