// easyout: the smallest program on the toolkit. EasyPane brings it up in the adapter's mode
// with the background, EasyOut puts the exit button in the lower right corner, and the
// supervisor runs the events until the button (or Ctrl+Break) ends the program with
// "BYE..." on the text screen.
//
// Headless, e.g.: easyout --headless --script=examples/easyout/quit.script
#include "host/HostMain.h"
#include "shell/PaneMain.h"

namespace {

void EasyOutProgram() {
  pane::StartPaneUnits();
  pane::FitImageHeap();
  pane::EasyPane();
  pane::EasyOut();
  pane::PaneSupervisor();
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, EasyOutProgram);
}
