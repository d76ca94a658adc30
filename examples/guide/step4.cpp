// Guide, step 4: a frame the user moves. The note is a stock frame over the stand, with a
// dark title bar: a click area there calls the frame mover, so dragging the title drags the
// note (the right button drags it from anywhere). The note is chained to the stand, so the
// stand's keys work while the note is on top. "Easy Out", or Ctrl+Break, ends the program.
//
// Headless: guide4 --headless --script=examples/guide/step4.script
#include <array>
#include <string>
#include <string_view>

#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "events/FrameMover.h"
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

// The note: a stock frame with a dark title bar that drags it.
constexpr uint16_t kNoteX = 60, kNoteY = 128, kNoteW = 170, kNoteH = 50, kTitleH = 18;

ImageStkPtr note = nullptr;

void OpenNote() {
  QuickFrame(note, kNoteX, kNoteY, kNoteW, kNoteH);
  PrepareForUpdate(note);
  FastBar(uint16_t(note->x + 1), uint16_t(note->y + 1), uint16_t(note->x1 - 3),
          uint16_t(note->y + kTitleH), 0);
  OutPGTextXY(uint16_t(note->x + 6), uint16_t(note->y + 3), 15, 0, "Note");
  CommitUpdate();
  Say(note, 6, 26, 150, "Drag me by my title");
  DefineMouseClickArea(note, 0, 0, kNoteW - 2, kTitleH, true, SelectandMoveFrame, MSClick);
  note->chainedstack = stand;  // the stand's keys still work while the note is on top
}

void FruitStand() {
  StartPaneUnits();
  FitImageHeap();
  EasyPane();
  EasyOut();
  OpenStand();
  OpenNote();
  PaneSupervisor();
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, FruitStand);
}
