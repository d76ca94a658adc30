// GRCGABW: the CGA two-colour display driver carried in the program: "CGA640x200x2" (video
// BIOS mode 06h, even rows at B800:0000, odd rows at B800:2000).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/PGIDriver.h"

namespace pane {

const DriverFamily& GRCGABWFamily();
std::vector<uint8_t> GRCGABWImage();
FarPtr GRCGABWDriver();

}  // namespace pane
