// The book picker as a user feels it, in 640x480x16: a whole pick (the full-screen frame
// pushed over the screen with its 150 KB save-under, the 66 books listed and activated with
// the live name box, Enter carrying out the selection, the frame dropped and the screen put
// back), and one repaint of the name box, which every selection step makes. Each reports
// `x_memcpy`: its time over that of a memcpy of the screen's image bytes (640 x 480 pixels,
// 4 bits each) timed beside it in the same iterations (bench/SameRun.h).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "SameRun.h"
#include "PickerScene.h"
#include "platform/core/Machine.h"

namespace {

using namespace pane;

using bench::OpenPicker;

constexpr std::size_t kScreenBytes = 153600;

void PickCycle(benchmark::State& state) {
  samerun::AgainstMemcpy(state, kScreenBytes, [] {
    OpenPicker();
    processitem(fs, nullptr);  // Enter: GetNameProc drops the frame
    benchmark::ClobberMemory();
  });
}

void NameBox(benchmark::State& state) {
  const OptionMPtr om = OpenPicker();
  samerun::AgainstMemcpy(state, kScreenBytes, [om] {
    displayselected(om, true);
    benchmark::ClobberMemory();
  });
  DropStackImage(fs);
}

}  // namespace

BENCHMARK(PickCycle)->Name("bookpick_open_pick_drop")->UseManualTime();
BENCHMARK(NameBox)->Name("bookpick_name_box")->UseManualTime();

int main(int argc, char** argv) {
  return samerun::RunInMachine(argc, argv, [] {
    StartBookpickUnits();
    EasyPane();  // the machine's VGA: 640x480x16
    EasyOut();
    PickBBfinished = NilUnitProc;  // no bottom box: every pick leaves the screen as it was
  });
}
