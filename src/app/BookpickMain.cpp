#include "app/BookpickMain.h"

#include "app/PickBB.h"
#include "app/fgMisc.h"
#include "app/pgcfont.h"
#include "app/pgcwords.h"
#include "shell/PaneMain.h"
#include "text/PaneText.h"

namespace pane {

ImageStkPtr fs = nullptr;

uint16_t showpick(ImageStkPtr /*fs*/, MsClickPtr /*ms*/) {
  ImageStkPtr f = nullptr;
  QuickFrame(f, 10, uint16_t(fgMaxy() - 70), uint16_t(fgMaxx() / 2), 60);
  const uint16_t x = 20, y = uint16_t(fgMaxy() - 55);
  // Inside an update of the box, so the mouse cursor is kept off the pixels written.
  PrepareForPartialUpdate(f, f->x, f->y, f->x1, f->y1);
  OutPGTextXY(x, y, 0, uint16_t(fgGetMaxColor()), PickBBStr());
  CommitUpdate();
  return 0;
}

void StartBookpickUnits() {
  StartPaneUnits();
  pgcwordsInit();
  pgcfontInit();
  PickBBInit();
  fs = nullptr;
}

void BookpickMain() {
  StartBookpickUnits();
  FitImageHeap();
  EasyPane();
  EasyOut();
  PickBBfinished = showpick;
  fs = NameFrame(-1, 0, 0, 0);
  PickBBDispXY(true, 10, 10);
  PickBB(fs, MATTHEW, REVELATION, chinese);
  PaneSupervisor();
}

}  // namespace pane
