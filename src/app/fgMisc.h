// fgMisc: three facts of the screen for the book picker, read from the active mode record so
// the program need not reach into it: the largest x and y and the highest colour number.
// Valid once the toolkit has entered graphics mode. No state, no start-up.
#pragma once

#include <cstdint>

namespace pane {

int16_t fgMaxx();         // e.g. 639 in 640x480
int16_t fgMaxy();         // e.g. 479 in 640x480
int16_t fgGetMaxColor();  // 15 with 16 colours, 1 on two-colour adapters

}  // namespace pane
