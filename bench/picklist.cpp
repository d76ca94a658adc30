// One scroll step of a picklist: the worked list of 66 glyph items with 7 rows (131x143
// pixels at (20, 45) in 640x480x16) moved by one row, as a held scroll button or key moves it:
// the rows' areas dropped and made again, the rows area scrolled and the new row drawn inside
// an update transaction, the bar placed. Uncovered, and with a frame over half the list (the
// update then passes the pixels through the covering frame's save-under). The full redraw of
// the rows is timed beside it. Each reports `x_memcpy`: its time over that of a memcpy of the
// list's image bytes (17 bytes x 4 planes x 143 rows) timed beside it in the same iterations
// (bench/SameRun.h). A step
// must take far less than a timer tick (55 ms) for the list to follow a held button.
#include "menus/PickList.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "SameRun.h"
#include "app/pgcfont.h"
#include "app/pgcwords.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "menus/PickListParts.h"
#include "platform/core/Machine.h"
#include "shell/PaneMain.h"
#include "text/PaneText.h"
#include "vmem/VirtMem.h"

namespace {

using namespace pane;

ImageStkPtr listFrame = nullptr;
OptionMPtr list = nullptr;
constexpr std::size_t kListBytes = 17 * 4 * 143;

// The list in the picker's frame at (10, 10), item 1 selected and activated.
void MakeList() {
  PushImage(10, 10, 629, 469);
  listFrame = StackPtr;
  ShadowBox(10, 10, 629, 469);
  SetPaneFont(pgcfnt);
  list = CreatePickList(pgcfnt);
  for (int i = 1; i <= 66; ++i) {
    std::string s;
    for (int c = 0; c < 6; ++c) s += char(94 + (i * 7 + c * 3) % 140);
    DefinePickItem(list, s, NilUnitProc, nullptr);
  }
  DefinePicklistArea(listFrame, 10, 35, 1, 7, list);
  ActivatePicklist(list);
}

// One row down, or up once the end is reached, as the scroll buttons step.
void Step() {
  static bool down = true;
  const int n = list->numofentries, d = list->displaynum;
  if (down && list->CurrentOEnum + d > n) down = false;
  if (!down && list->CurrentOEnum <= 1) down = true;
  const pick::ListFont font(list);
  pick::ClearPickItems(listFrame, list);
  list->CurrentOEnum = uint16_t(down ? list->CurrentOEnum + 1 : list->CurrentOEnum - 1);
  pick::ScrollPickRows(listFrame, list, down);
}

void ScrollStep(benchmark::State& state) {
  ImageStkPtr cover = nullptr;
  if (state.range(0) != 0) {
    PushImage(85, 30, 300, 120);  // over the right half of the list and its slider
    cover = StackPtr;
    FastBar(85, 30, 300, 120, 5);
  }
  samerun::AgainstMemcpy(state, kListBytes, [] {
    Step();
    benchmark::ClobberMemory();
  });
  if (cover != nullptr) DropStackImage(cover);
}

void Redraw(benchmark::State& state) {
  samerun::AgainstMemcpy(state, kListBytes, [] {
    pick::ClearPickItems(listFrame, list);
    pick::RedrawPickList(listFrame, list);
    benchmark::ClobberMemory();
  });
}

}  // namespace

BENCHMARK(ScrollStep)->Name("picklist_scroll_step_7_rows_covered")->Arg(0)->Arg(1)->UseManualTime();
BENCHMARK(Redraw)->Name("picklist_redraw_7_rows")->UseManualTime();

int main(int argc, char** argv) {
  return samerun::RunInMachine(argc, argv, [] {
    StartPaneUnits();
    pgcwordsInit();
    pgcfontInit();
    EasyPane();  // the machine's VGA: 640x480x16
    MakeList();
  });
}
