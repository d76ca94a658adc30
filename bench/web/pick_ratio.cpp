// A whole pick of the book picker and one repaint of its name box, in 640x480x16, timed by a
// loop of their own so that the same source runs natively and as WebAssembly under node,
// where Google Benchmark is not to be had; scripts/web-test runs both and prints the
// wasm/native ratio. Each iteration also times a memcpy of the screen's image bytes there
// and back, so each build's own ratio to memcpy is printed beside its time.
//
// Output, one line a benchmark: NAME SECONDS_PER_ITERATION X_MEMCPY ITERATIONS
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../PickerScene.h"
#include "platform/core/Machine.h"

namespace {

using namespace pane;
using Clock = std::chrono::steady_clock;

using bench::OpenPicker;

double Since(Clock::time_point t) {
  return std::chrono::duration<double>(Clock::now() - t).count();
}

// Called through a volatile pointer, so no compiler sees the copies as dead or merges them.
void* (*volatile g_copy)(void*, const void*, std::size_t) = std::memcpy;

// Runs work (and the memcpy after it) until both together took at least minSeconds.
template <class Work>
void Measure(const char* name, Work work, double minSeconds = 0.5) {
  std::vector<uint8_t> a(153600, 0x5A), b(153600);
  for (int i = 0; i < 3; ++i) work();  // warm
  double w = 0, m = 0;
  long n = 0;
  while (w + m < minSeconds || n < 10) {
    auto t = Clock::now();
    work();
    w += Since(t);
    t = Clock::now();
    g_copy(b.data(), a.data(), a.size());
    g_copy(a.data(), b.data(), b.size());
    m += Since(t);
    ++n;
  }
  std::printf("%s %.9f %.3f %ld\n", name, w / double(n), m > 0 ? w / m : 0.0, n);
}

}  // namespace

int main() {
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  Machine machine(config);
  return machine.Run([] {
    StartBookpickUnits();
    EasyPane();
    EasyOut();
    PickBBfinished = NilUnitProc;  // no bottom box: every pick leaves the screen as it was
    Measure("bookpick_open_pick_drop", [] {
      OpenPicker();
      processitem(fs, nullptr);  // Enter: GetNameProc drops the frame
    });
    const OptionMPtr om = OpenPicker();
    Measure("bookpick_name_box", [om] { displayselected(om, true); });
    DropStackImage(fs);
  });
}
