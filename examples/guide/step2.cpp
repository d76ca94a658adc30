// Guide, step 2: a button that does something. "Add one" is a stock square button in the
// stand; its callback shows it pressed until the mouse button is let go and counts one
// basket more. The A key does the same, bound to the button by a key click. "Easy Out", or
// Ctrl+Break, ends the program.
//
// Headless: guide2 --headless --script=examples/guide/step2.script
#include <string>
#include <string_view>

#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "host/HostMain.h"
#include "shell/PaneMain.h"
#include "stock/PaneStock.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

// The stand's frame: its place on the screen and its size, the same on every adapter.
constexpr uint16_t kStandX = 20, kStandY = 16, kStandW = 380, kStandH = 156;
constexpr uint16_t kKeyA = 0x1E;  // the scan code, as the keyboard hook queues it

ImageStkPtr stand = nullptr;
int baskets = 0;

// A line of text at (x, y) of a frame, black on the box's white, over what was there.
void Say(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t w, std::string_view text) {
  const uint16_t X = uint16_t(fs->x + x), Y = uint16_t(fs->y + y);
  const uint16_t X1 = uint16_t(X + w), Y1 = uint16_t(Y + PaneCharHeight());
  PrepareForPartialUpdate(fs, X, Y, X1, Y1);
  FastBar(X, Y, X1, Y1, 15);
  OutPGTextXY(X, Y, 0, 15, text);
  CommitUpdate();
}

// The button's callback, from a click or the A key: the button shown pressed until the
// mouse button (or the key) is let go, then one basket more.
uint16_t AddOne(ImageStkPtr fs, MsClickPtr ms) {
  PressSquareButton(fs, ms);
  WaitForUserRelease();
  ReleaseSquareButton(fs, ms);
  ++baskets;
  Say(stand, 12, 80, 200, "Baskets: " + std::to_string(baskets));
  return 0;
}

void OpenStand() {
  PushImage(kStandX, kStandY, kStandX + kStandW, kStandY + kStandH);
  stand = StackPtr;
  PrepareForUpdate(stand);
  ShadowBox(stand->x, stand->y, stand->x1, stand->y1);
  CommitUpdate();
  Say(stand, 12, 8, 200, "Fruit stand");
  Say(stand, 12, 28, 300, "Pick a fruit, then add baskets.");

  DefineSquareButtonText(stand, 12, 52, 111, 75, 18, 4, "Add one", AddOne);
  DefineLocalKeyClickArea(stand, stand->MsPtr, kKeyA, false, AddOne);
  Say(stand, 12, 80, 200, "Baskets: 0");
}

void FruitStand() {
  StartPaneUnits();
  FitImageHeap();
  EasyPane();
  EasyOut();
  OpenStand();
  PaneSupervisor();
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, FruitStand);
}
