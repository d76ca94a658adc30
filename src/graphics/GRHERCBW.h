// GRHERCBW: the Hercules two-colour display driver carried in the program: "HERC720x348x2"
// (two pages, B000h and B800h) and "HGC1720x348x2" (one page), four interleaved row banks.
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/PGIDriver.h"

namespace pane {

const DriverFamily& GRHERCBWFamily();
std::vector<uint8_t> GRHERCBWImage();
FarPtr GRHERCBWDriver();

}  // namespace pane
