// Image moves and bars on the whole 640x480 16-colour screen, against memcpy of the same
// 153,606 bytes measured beside them in the same run. Each graphics benchmark reports
// `x_memcpy`, its time per iteration over the memcpy baseline's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "MemcpyRatio.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"

namespace {

using namespace pane;

constexpr std::size_t kBlock = 153606;
uint8_t* g_image = nullptr;

void Baseline(benchmark::State& state) {
  std::vector<uint8_t> a(kBlock, 1), b(kBlock, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), kBlock);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBlock));
}
BENCHMARK(Baseline)->Name("memcpy_153606");

void GetPutScreen(benchmark::State& state) {
  for (auto _ : state) {
    GetBitI(0, 0, 639, 479, {g_image, kBlock});
    Putbiti(0, 0, {g_image, kBlock}, FGNorm);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(GetPutScreen)->Name("GetBitI+Putbiti_640x480x16");

void GetScreen(benchmark::State& state) {
  for (auto _ : state) {
    GetBitI(0, 0, 639, 479, {g_image, kBlock});
    benchmark::ClobberMemory();
  }
}
BENCHMARK(GetScreen)->Name("GetBitI_640x480x16");

void PutScreenUnaligned(benchmark::State& state) {
  const std::size_t size = std::size_t(BigImageSize(0, 0, 631, 479));
  GetBitI(0, 0, 631, 479, {g_image, size});
  for (auto _ : state) {
    Putbiti(3, 0, {g_image, size}, FGNorm);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PutScreenUnaligned)->Name("Putbiti_632x480_at_x3");

void BarScreen(benchmark::State& state) {
  uint16_t c = 0;
  for (auto _ : state) {
    FastBar(0, 0, 639, 479, c++ & 15);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BarScreen)->Name("FastBar_640x480x16");

// The same bar in exclusive-or: one FastLine per row, so the cost per primitive call shows.
void XorBarScreen(benchmark::State& state) {
  ActivePaneMode.SetRmwBits(FGXor);
  for (auto _ : state) {
    FastBar(0, 0, 639, 479, 9);
    benchmark::ClobberMemory();
  }
  ActivePaneMode.SetRmwBits(FGNorm);
}
BENCHMARK(XorBarScreen)->Name("FastBar_640x480x16_xor_by_lines");

void PatternBarScreen(benchmark::State& state) {
  const FillPatternType p = FillPatterns[HatchFill];
  for (auto _ : state) {
    FastPatternBar(0, 0, 639, 479, 14, p);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PatternBarScreen)->Name("FastPatternBar_640x480x16");

}  // namespace

int main(int argc, char** argv) {
  return bench::RunInMachine(argc, argv, [] {
    StartPaneUnits();
    EasyPane();  // the machine's VGA: 640x480x16
    GraphDefaults();
    g_image = static_cast<uint8_t*>(GetMem(kBlock));
  });
}
