// Image moves and bars on the whole 640x480 16-colour screen, against memcpy of the same
// 153,606 bytes timed beside them in the same iterations (bench/SameRun.h), and small images
// moved at odd shifts against memcpy of their bytes. Each reports `x_memcpy`, its time over
// the memcpy's.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "SameRun.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"

namespace {

using namespace pane;

constexpr std::size_t kBlock = 153606;
uint8_t* g_image = nullptr;

void GetPutScreen(benchmark::State& state) {
  samerun::AgainstMemcpy(state, kBlock, [&] {
    GetBitI(0, 0, 639, 479, {g_image, kBlock});
    Putbiti(0, 0, {g_image, kBlock}, FGNorm);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(GetPutScreen)->Name("GetBitI+Putbiti_640x480x16")->UseManualTime();

void GetScreen(benchmark::State& state) {
  samerun::AgainstMemcpy(state, kBlock, [&] {
    GetBitI(0, 0, 639, 479, {g_image, kBlock});
    benchmark::ClobberMemory();
  });
}
BENCHMARK(GetScreen)->Name("GetBitI_640x480x16")->UseManualTime();

void PutScreenUnaligned(benchmark::State& state) {
  const std::size_t size = std::size_t(BigImageSize(0, 0, 631, 479));
  GetBitI(0, 0, 631, 479, {g_image, size});
  samerun::AgainstMemcpy(state, kBlock, [&] {
    Putbiti(3, 0, {g_image, size}, FGNorm);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(PutScreenUnaligned)->Name("Putbiti_632x480_at_x3")->UseManualTime();

// Small pieces at odd shifts, as an update of a covered frame moves them: GetBitI and
// Putbiti of 41x51 rectangles, in ten places (state.range(0) == 10) or one.
void GetPutPieces(benchmark::State& state) {
  const int places = int(state.range(0));
  const std::size_t size = std::size_t(BigImageSize(0, 0, 40, 50));
  samerun::AgainstMemcpy(state, size * std::size_t(places), [&] {
    for (int i = 0; i < places; ++i) {
      const uint16_t x = uint16_t(77 + 36 * i), y = uint16_t(90 + (i % 3) * 90);
      GetBitI(x, y, uint16_t(x + 40), uint16_t(y + 50), {g_image + size * i, size});
    }
    for (int i = 0; i < places; ++i) {
      const uint16_t x = uint16_t(77 + 36 * i), y = uint16_t(90 + (i % 3) * 90);
      Putbiti(x, y, {g_image + size * i, size}, FGNorm);
    }
    benchmark::ClobberMemory();
  });
}
BENCHMARK(GetPutPieces)->Name("GetBitI+Putbiti_41x51_at_odd_x")->Arg(1)->Arg(10)->UseManualTime();

void BarScreen(benchmark::State& state) {
  uint16_t c = 0;
  samerun::AgainstMemcpy(state, kBlock, [&] {
    FastBar(0, 0, 639, 479, c++ & 15);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(BarScreen)->Name("FastBar_640x480x16")->UseManualTime();

// The same bar in exclusive-or: one FastLine per row, so the cost per primitive call shows.
void XorBarScreen(benchmark::State& state) {
  ActivePaneMode.SetRmwBits(FGXor);
  samerun::AgainstMemcpy(state, kBlock, [&] {
    FastBar(0, 0, 639, 479, 9);
    benchmark::ClobberMemory();
  });
  ActivePaneMode.SetRmwBits(FGNorm);
}
BENCHMARK(XorBarScreen)->Name("FastBar_640x480x16_xor_by_lines")->UseManualTime();

void PatternBarScreen(benchmark::State& state) {
  const FillPatternType p = FillPatterns[HatchFill];
  samerun::AgainstMemcpy(state, kBlock, [&] {
    FastPatternBar(0, 0, 639, 479, 14, p);
    benchmark::ClobberMemory();
  });
}
BENCHMARK(PatternBarScreen)->Name("FastPatternBar_640x480x16")->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
  return samerun::RunInMachine(argc, argv, [] {
    StartPaneUnits();
    EasyPane();  // the machine's VGA: 640x480x16
    GraphDefaults();
    g_image = static_cast<uint8_t*>(GetMem(kBlock));
  });
}
