/*
 * Asks the active mode record anew on every call, caching nothing, and narrows to int16_t.
 */
#include "app/fgMisc.h"

#include "graphics/FastGrph.h"

namespace pane {

int16_t fgMaxx() { return int16_t(ActivePaneMode.Maxx()); }
int16_t fgMaxy() { return int16_t(ActivePaneMode.Maxy()); }
int16_t fgGetMaxColor() { return int16_t(ActivePaneMode.MaxColor()); }

}  // namespace pane
