// GREVGA16: the 16-colour EGA/VGA display driver carried in the program. Six modes on the
// four bit planes: "EGA640x350x16" (video BIOS mode 10h, two pages), "VGA640x480x16" (12h)
// and the extended 800x600, 800x564 and 752x564 modes of an extended VGA.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/PGIDriver.h"

namespace pane {

// The driver's code.
const DriverFamily& GREVGA16Family();
// The driver image's bytes, as the program carries them and as a .PGI file holds them.
std::vector<uint8_t> GREVGA16Image();
// The carried image in the program's static data.
FarPtr GREVGA16Driver();

}  // namespace pane
