// The partial stack: hide + show and rotate-to-top of a 320x240 16-colour partial under 0, 10
// and 100 partials that overlap it, and the slicing of its rectangle against 10, 100 and 1000
// partials above it. Each reports `x_memcpy`: its time per iteration over that of a memcpy of
// the partial's image bytes (38,406) in the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "diag/Errorlog.h"
#include "events/PaneIntr.h"
#include "events/PaneMouse.h"
#include "frames/IPStacks.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "vmem/VirtMem.h"
#include "vmem/vmVHeap.h"
#include "vmem/vmdrive.h"
#include "vmem/vmvirt.h"

namespace {

using namespace pane;

constexpr uint16_t kX = 96, kY = 100, kX1 = 415, kY1 = 339;  // the partial: 320x240, byte-aligned
std::size_t g_bytes = 0;       // its image bytes
double g_memcpySeconds = 0;    // one memcpy of them

void Ratio(benchmark::State& state, std::chrono::steady_clock::time_point start) {
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.counters["x_memcpy"] = s / double(state.iterations()) / g_memcpySeconds;
}

void Baseline(benchmark::State& state) {
  std::vector<uint8_t> a(g_bytes, 1), b(g_bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), g_bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// The partial, then n small partials over it on a grid, each drawn in its own colour.
ImagePartial Scene(int n, uint16_t size) {
  FastBar(0, 0, 639, 479, 1);
  IPPushImage(kX, kY, kX1, kY1);
  ImagePartial p = IPStack;
  FastBar(kX, kY, kX1, kY1, 2);
  const int across = (kX1 - kX + 1) / (size + 2);
  for (int i = 0; i < n; ++i) {
    const uint16_t x = uint16_t(kX + (i % across) * (size + 2) + (i / across) % 3);
    const uint16_t y = uint16_t(kY + ((i / across) * (size + 2)) % (kY1 - kY - size));
    IPPushImage(x, y, uint16_t(x + size - 1), uint16_t(y + size - 1));
    FastBar(x, y, uint16_t(x + size - 1), uint16_t(y + size - 1), uint16_t(3 + i % 12));
  }
  return p;
}

void Clear() {
  while (IPStack != nullptr) IPDropImage(IPStack);
}

void HideShow(benchmark::State& state) {
  ImagePartial p = Scene(int(state.range(0)), 24);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    IPHideImage(p);
    IPShowImage(p, kX, kY);
    benchmark::ClobberMemory();
  }
  Ratio(state, start);
  Clear();
}

void RotateToTop(benchmark::State& state) {
  // The partial goes to the top and back under the others each time; one rotation is timed.
  ImagePartial p = Scene(int(state.range(0)), 24);
  ImagePartial bottom = p->lstptr;
  double seconds = 0;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    IPRotate(p, IPStack);
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
    state.PauseTiming();
    IPRotate(p, bottom);
    state.ResumeTiming();
  }
  state.counters["x_memcpy"] = seconds / double(state.iterations()) / g_memcpySeconds;
  Clear();
}

void StackPartials(benchmark::State& state) {
  ImagePartial p = Scene(int(state.range(0)), state.range(0) > 100 ? 10 : 24);
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    ImagePartial old = IPStackPartials(p, kX, kY, kX1, kY1);
    while (IPStack != old) IPPopImage();
    benchmark::ClobberMemory();
  }
  Ratio(state, start);
  Clear();
}

double MeasureMemcpy() {
  std::vector<uint8_t> a(g_bytes, 1), b(g_bytes, 2);
  const int n = 4000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    a[std::size_t(i) % g_bytes] = uint8_t(i);
    std::memcpy(b.data(), a.data(), g_bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

}  // namespace

BENCHMARK(Baseline)->Name("memcpy_38406");
BENCHMARK(HideShow)->Name("IPHideImage+IPShowImage_320x240_under")->Arg(0)->Arg(10)->Arg(100);
BENCHMARK(RotateToTop)->Name("IPRotate_to_top_320x240_under")->Arg(0)->Arg(10)->Arg(100);
BENCHMARK(StackPartials)->Name("IPStackPartials+pop_320x240_under")->Arg(10)->Arg(100)->Arg(1000);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  Machine machine(config);
  return machine.Run([] {
    StartPaneUnits();
    EasyPane();  // the machine's VGA: 640x480x16
    GraphDefaults();
    // Room for every image of the scenes, so that nothing pages out while timed.
    VirtualHeapSize = 262144;
    g_bytes = std::size_t(BigImageSize(kX, kY, kX1, kY1));
    g_memcpySeconds = MeasureMemcpy();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  });
}
