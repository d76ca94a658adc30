// BookpickMain: the book picker program around the toolkit. `StartBookpickUnits` brings
// every unit up in the program's order (the toolkit's units, then the name tables, the glyph
// font and the picker). `BookpickMain` is the main body: the toolkit in graphics mode with
// the exit button, one full-screen frame holding the picker with the Chinese names and the
// live name display, then the supervisor for good. `showpick`, the picker's finishing
// callback, shows the picked name in a small box near the bottom of the screen, which stays
// until the program ends.
#pragma once

#include <cstdint>

#include "frames/PaneUnit.h"

namespace pane {

extern ImageStkPtr fs;  // the full-screen frame holding the picker; set once by BookpickMain

// The picked name, colour 0 on the highest colour, in a box from (10, maxy - 70) half the
// screen wide and 60 pixels high. fs and ms are not used.
uint16_t showpick(ImageStkPtr fs, MsClickPtr ms);

void StartBookpickUnits();
// Never returns: the program ends through the exit button, Ctrl+Break or an abort.
[[noreturn]] void BookpickMain();

}  // namespace pane
