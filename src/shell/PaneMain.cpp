// The shell of PaneMain: the screen background, start-up.
#include "shell/PaneMain.h"

#include "graphics/PGraph.h"

namespace pane {

const std::array<uint8_t, 16> BWTranslateTable = {0, 0,   0,   0,   0, 0,   0,   255,
                                                  0, 255, 255, 255, 0, 255, 170, 255};

void ClearPaneScreen() {
  if (PG.PaneUserPattern)
    SetFillPattern(PG.PaneBackPattern, PG.PaneBackColor);
  else
    SetFillStyle(PG.PaneFillStyle, PG.PaneBackColor);
  Bar(0, 0, GetMaxX(), GetMaxY());
  if (PG.PaneBorderShow) {
    SetColor(PG.PaneBorderColor);
    Rectangle(0, 0, GetMaxX(), GetMaxY());
  }
}

void PaneMainInit() { PaneStockInit(); }

}  // namespace pane
