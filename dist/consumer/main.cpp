// hello: a program built outside the tree on the installed Pane. Over the background a quick
// frame holds a line of text; the exit button (or Ctrl+Break) ends the program with "BYE...".
// scripts/install-test builds it with CMake and with pkg-config and runs it headless.
#include "frames/PaneUnit.h"
#include "host/HostMain.h"
#include "shell/PaneMain.h"
#include "stock/PaneStock.h"
#include "text/PaneText.h"

namespace {

void Hello() {
  pane::StartPaneUnits();
  pane::EasyPane();
  pane::EasyOut();
  pane::ImageStkPtr f = nullptr;
  pane::QuickFrame(f, 40, 40, 280, 50);
  pane::PrepareForPartialUpdate(f, f->x, f->y, f->x1, f->y1);
  pane::OutPGTextXY(60, 58, 0, 15, "Built on the installed Pane");
  pane::CommitUpdate();
  pane::PaneSupervisor();
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, Hello);
}
