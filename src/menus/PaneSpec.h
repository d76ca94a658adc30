// PaneSpec: sliders. A slider is a bar that the user drags or pushes along a track inside a
// frame, its position convertible to and from a value in the caller's range by 8-bit fixed
// point scaling (ScaleAbsolute, ScaleRelative).
#pragma once

#include <cstdint>

namespace pane {

// A value within range as a pixel offset within span (0 when span <= 0 or range = 0).
int32_t ScaleAbsolute(int32_t range, int32_t span, int32_t value);
// A pixel offset within span as a value within range (0 when span <= 0 or range = 0).
int32_t ScaleRelative(int32_t range, int32_t span, int32_t position);

}  // namespace pane
