// picklist: an in-place picklist of planets, moons and stars and a drop-down field of months
// in one frame, on EasyPane's screen with the exit button.
//
// The list has the keyboard: Up and Down move the selection (shown live above the list),
// Page Up and Page Down turn a page, Enter carries out the selected item; a click on a row
// picks it at once; the scroll buttons, the slider's bar and its track scroll. The field's
// button opens its list below it; a row picks a month and closes it, a click elsewhere
// closes it too. What was picked last is shown at the bottom of the frame. "Easy Out", or
// Ctrl+Break, ends the program.
//
// Headless, e.g.: picklist --headless --script=examples/picklist/pick.script
#include <algorithm>
#include <array>
#include <string>

#include "events/ClickAreas.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "host/HostMain.h"
#include "menus/PickList.h"
#include "shell/PaneMain.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

constexpr std::array kBodies = {
    "Mercury",  "Venus",    "Earth",     "Moon",     "Mars",      "Phobos",   "Deimos",
    "Ceres",    "Jupiter",  "Io",        "Europa",   "Ganymede",  "Callisto", "Saturn",
    "Titan",    "Rhea",     "Iapetus",   "Dione",    "Tethys",    "Enceladus", "Mimas",
    "Uranus",   "Titania",  "Oberon",    "Umbriel",  "Ariel",     "Miranda",  "Neptune",
    "Triton",   "Nereid",   "Pluto",     "Charon",   "Eris",      "Makemake", "Haumea",
    "Sirius",   "Vega",     "Polaris",   "Rigel",    "Betelgeuse",
};
constexpr std::array kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                "July",    "August",   "September", "October", "November", "December"};
constexpr std::size_t kItemLength = 12;  // every item padded to this, so the list fits them all

PString<kItemLength> highlighted;  // the list's selected item
PString<kItemLength> month;        // the field's
OptionMPtr bodies = nullptr;

// Where the texts go in the frame.
constexpr uint16_t kListX = 10, kListY = 40, kFieldX = 190, kFieldY = 40;
uint16_t shownY = 0;  // the "Picked:" line

std::string Padded(const char* s) {
  std::string t(s);
  t.resize(kItemLength, ' ');
  return t;
}

// A text in a box of the frame, inside one update.
void BoxText(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t w, std::string_view text) {
  const uint16_t X = uint16_t(fs->x + x), Y = uint16_t(fs->y + y);
  const uint16_t Y1 = uint16_t(Y + PaneCharHeight());
  PrepareForPartialUpdate(fs, X, Y, uint16_t(X + w), Y1);
  FastBar(X, Y, uint16_t(X + w), Y1, 15);
  OutPGTextXY(X, Y, 1, 15, text);
  CommitUpdate();
}

void ShowPicked(ImageStkPtr fs, std::string_view what) {
  BoxText(fs, kListX, shownY, 400, "Picked: " + std::string(what));
}

// The list's item callback: fs is the list's frame.
uint16_t BodyPicked(ImageStkPtr fs, MsClickPtr) {
  ShowPicked(fs, highlighted.view());
  return 1;
}

// The field's item callback: fs is the field's frame.
uint16_t MonthPicked(ImageStkPtr fs, MsClickPtr) {
  ShowPicked(fs, month.view());
  return 1;
}

// The list's live display above it.
void ShowHighlighted(OptionMPtr om, bool) {
  BoxText(om->fs, kListX, uint16_t(kListY - PaneCharHeight() - 6), 150, highlighted.view());
}

uint16_t EnterKey(ImageStkPtr, MsClickPtr) {
  processselecteditem(bodies);
  return 1;
}

void PicklistProgram() {
  StartPaneUnits();
  FitImageHeap();
  EasyPane();
  EasyOut();
  const uint16_t maxx = uint16_t(GetMaxX()), maxy = uint16_t(GetMaxY());
  PushImage(10, 10, uint16_t(maxx - 10), uint16_t(maxy - 32));
  const ImageStkPtr fs = StackPtr;
  ShadowBox(fs->x, fs->y, fs->x1, fs->y1);
  SetPaneFont(StandardFont);

  bodies = CreatePickList(StandardFont);
  for (const char* b : kBodies) DefinePickItem(bodies, Padded(b), BodyPicked, &highlighted);
  // As many rows as fit above the "Picked:" line on the smallest screen.
  const uint16_t rh = uint16_t(PaneCharBottom() + MenuEntryHeight);
  const uint16_t room = uint16_t(fs->y1 - fs->y - kListY - PaneCharHeight() - 12);
  DefinePicklistArea(fs, kListX, kListY, 1, uint16_t(std::min(10, room / rh)), bodies);
  shownY = uint16_t(bodies->y1 + 6);
  DefineSelectedDisplay(bodies, ShowHighlighted);
  ActivatePicklist(bodies);
  DefineLocalKeyClickArea(fs, nullptr, 28, false, EnterKey);

  const OptionMPtr months = CreatePickList(StandardFont);
  for (const char* m : kMonths) DefinePickItem(months, Padded(m), MonthPicked, &month);
  BoxText(fs, kFieldX, uint16_t(kFieldY - PaneCharHeight() - 6), 100, "Month:");
  DefinePicklistArea(fs, kFieldX, kFieldY, 3, 1, months);
  ShowPicked(fs, "");

  PaneSupervisor();
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, PicklistProgram);
}
