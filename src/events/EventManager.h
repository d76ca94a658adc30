// PaneUnit's event manager: one pass of the toolkit's event loop, and the small routines the
// callbacks use around it.
//
// `EventManager` looks at the mouse and the keyboard once: the target is the uppermost shown
// frame under the mouse and its newest active area, or the frame and area of the key click a
// waiting key finds (the top frame's local key clicks, then its chained frames', then the
// global ones). It keeps the highlight of `sensehighlight` areas and the cursor shape (frame
// enter and exit, area shapes) in step with the mouse, runs the control-break check and the
// pending routines, and calls at most one event callback: a key click, a double press, a
// click or sense area, or the `MouseButtonProc` of a button state no area takes (the right
// button alone moves frames). A pass never waits for an event; it waits within itself only
// for a possible second press and for the release of a button, yielding once per turn.
// Whatever loop calls it yields with WaitForInterrupt between passes.
//
// Frames and areas that callbacks drop are forgotten (EventTargets), so a later frame or area
// at the same address is never taken for them. `EventManagerInit` is the start-up of this part
// of the unit.
#pragma once

#include <array>
#include <cstdint>

#include "events/EventTargets.h"
#include "frames/PaneUnit.h"
#include "input/PaneMouse.h"

namespace pane {

// ---- Unit globals (initial values in brackets) ----------------------------------------------
extern uint16_t FunctionKeyCode;      // the toolkit key taken in this pass [0]
extern MaskPtr StandardMask;          // learnt at the first change of shape [nil]
extern uint16_t Standardxhs, Standardyhs;
extern MaskPtr CurrentMask;           // the shape the last frame enter or exit set [nil]
extern uint16_t Currentxhs, Currentyhs;
extern bool AutoRotateUp;             // a press on a covered frame brings it up [False]
// The procedure of a button state no area takes, by Mouse_Buttons value 1..7 ([0] unused).
extern std::array<Callproc, 8> MouseButtonProc;

// ---- Operations -----------------------------------------------------------------------------
// One pass; fs and ms are left on the frame and area it ended on. The result is the button
// state last read, 0 after a double press, or what a MouseButtonProc answered.
uint16_t EventManager(ImageStkPtr& fs, MsClickPtr& ms);
// fs := the uppermost shown frame under the mouse, ms := its area there (or nil); the result
// is Mouse_Buttons.
uint16_t GetFSMS(ImageStkPtr& fs, MsClickPtr& ms);
// Runs the control-break check; True when no button is down and the pass's key, if any, is
// no longer held.
bool UserRelease();
// Waits (yielding) until UserRelease.
void WaitForUserRelease();
// Empties the BIOS keyboard buffer / the toolkit's key ring.
void ClearKeyBoardBuf();
void ClearPaneKeyBoardBuf();
// Inverts msoff's rectangle, then mson's (either may be nil), inside an update of fs.
void ToggleOptionBar(ImageStkPtr fs, MsClickPtr mson, MsClickPtr msoff);

// The start-up: every global above to its initial value, every MouseButtonProc NilUnitProc
// (the frame mover's start-up then takes entry 2).
void EventManagerInit();
// The start-up of the whole events side of PaneUnit, in order: click areas, pending events,
// the event manager, the frame mover.
void PaneUnitEventsInit();

}  // namespace pane
