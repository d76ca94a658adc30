// Guide, step 3: a picklist. The stand offers eight fruits in a list of four rows with a
// slider; a click on a row picks it, and Up, Down, Page Up and Page Down move the selection
// and Enter picks it. The picked fruit is shown under the count. "Easy Out", or Ctrl+Break,
// ends the program.
//
// Headless: guide3 --headless --script=examples/guide/step3.script
#include <array>
#include <string>
#include <string_view>

#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "host/HostMain.h"
#include "menus/PickList.h"
#include "shell/PaneMain.h"
#include "stock/PaneStock.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

// The stand's frame: its place on the screen and its size, the same on every adapter.
constexpr uint16_t kStandX = 20, kStandY = 16, kStandW = 380, kStandH = 156;
constexpr uint16_t kKeyA = 0x1E, kKeyEnter = 0x1C;  // scan codes, as the keyboard hook queues them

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

// The fruit the list offers, each with the colour of its baskets.
struct Fruit {
  const char* name;
  uint16_t colour;
};
constexpr std::array kFruits = {Fruit{"Apples", 4},  Fruit{"Pears", 10},  Fruit{"Plums", 5},
                                Fruit{"Cherries", 12}, Fruit{"Lemons", 14}, Fruit{"Figs", 6},
                                Fruit{"Grapes", 2},  Fruit{"Oranges", 12}};
constexpr std::size_t kNameLength = 8;  // every item padded to this, so the list fits them all

OptionMPtr fruits = nullptr;
PString<kNameLength> chosen;  // the list copies the selected item's text here
Fruit fruit = kFruits[0];

std::string Padded(std::string_view name) {
  std::string s(name);
  s.resize(kNameLength, ' ');
  return s;
}

// The fruit whose name the list left in chosen, shown in the stand.
void ShowFruit() {
  for (const Fruit& f : kFruits)
    if (Padded(f.name) == chosen.view()) fruit = f;
  Say(stand, 12, 98, 200, std::string("Fruit: ") + fruit.name);
}

// The callback of every item, when it is picked.
uint16_t FruitPicked(ImageStkPtr, MsClickPtr) {
  ShowFruit();
  return 0;
}

uint16_t PickWithEnter(ImageStkPtr, MsClickPtr) {
  processselecteditem(fruits);
  return 0;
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

  fruits = CreatePickList(StandardFont);
  for (const Fruit& f : kFruits) DefinePickItem(fruits, Padded(f.name), FruitPicked, &chosen);
  DefinePicklistArea(stand, 230, 52, 1, 4, fruits);
  ActivatePicklist(fruits);
  DefineLocalKeyClickArea(stand, nullptr, kKeyEnter, false, PickWithEnter);
  ShowFruit();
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
