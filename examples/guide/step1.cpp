// Guide, step 1: a frame with text. The toolkit comes up in the mode the adapter serves best,
// a frame is pushed over the background with a shadow box in it, and two lines are written
// into it. Ctrl+Break ends the program.
//
// Headless: guide1 --headless --script=examples/guide/step1.script
#include <string_view>

#include "host/HostMain.h"
#include "shell/PaneMain.h"
#include "stock/PaneStock.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

// The stand's frame: its place on the screen and its size, the same on every adapter.
constexpr uint16_t kStandX = 20, kStandY = 16, kStandW = 380, kStandH = 156;

ImageStkPtr stand = nullptr;

// A line of text at (x, y) of a frame, black on the box's white, over what was there.
void Say(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t w, std::string_view text) {
  const uint16_t X = uint16_t(fs->x + x), Y = uint16_t(fs->y + y);
  const uint16_t X1 = uint16_t(X + w), Y1 = uint16_t(Y + PaneCharHeight());
  PrepareForPartialUpdate(fs, X, Y, X1, Y1);
  FastBar(X, Y, X1, Y1, 15);
  OutPGTextXY(X, Y, 0, 15, text);
  CommitUpdate();
}

void OpenStand() {
  PushImage(kStandX, kStandY, kStandX + kStandW, kStandY + kStandH);
  stand = StackPtr;
  PrepareForUpdate(stand);
  ShadowBox(stand->x, stand->y, stand->x1, stand->y1);
  CommitUpdate();
  Say(stand, 12, 8, 200, "Fruit stand");
  Say(stand, 12, 28, 300, "Pick a fruit, then add baskets.");
}

void FruitStand() {
  StartPaneUnits();
  FitImageHeap();
  EasyPane();
  OpenStand();
  PaneSupervisor();
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, FruitStand);
}
