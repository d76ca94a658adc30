// PaneUnit's frame mover: the user drags a rubber box of a frame's size with the mouse or the
// cursor keys, and the frame moves where the box is let go.
//
// `MoveFrame` is the rubber-box loop: the box is drawn by exclusive-or, so drawing it again
// takes it away; the mouse drags it while a button is held, the cursor keys move it by
// `KB_XSteps`/`KB_YSteps` (the Shift steps while Shift is down), Enter ends the move and Esc
// cancels it; the box stays inside the limits. The sliders drag their bars with it too.
// `SelectandMoveFrame` is the Callproc that moves a frame (or the frame that moves in its
// stead): the event manager's procedure for the right button alone, and the callback of a
// frame's move area. Procedures of the frame's move list run first and may change the place,
// or drop the frame, which ends the move. `FrameMoverInit` is the start-up of this part.
#pragma once

#include <cstdint>

#include "frames/PaneUnit.h"

namespace pane {

extern uint16_t movexorwidth;  // line width of the rubber box [3]

// Lets the user drag a box of the rectangle's size inside (minx, miny)-(maxx, maxy); the
// rectangle becomes the box's last place, or stays as it was when the move is cancelled.
void MoveFrame(int16_t& x, int16_t& y, int16_t& x1, int16_t& y1, int16_t minx, int16_t miny,
               int16_t maxx, int16_t maxy, uint16_t colour);
// Moves fs, if it is movable, with MoveFrame inside its RestrictMoveF; always 1.
uint16_t SelectandMoveFrame(ImageStkPtr fs, MsClickPtr ms);

// The start-up: the box's width, and the mover as the event manager's procedure for the right
// button alone (after EventManagerInit).
void FrameMoverInit();

}  // namespace pane
