// Image moves and bars on the whole 640x480 16-colour screen, against memcpy of the same
// 153,606 bytes in the same run. Each graphics benchmark reports `x_memcpy`, its time per
// iteration over the memcpy baseline's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "graphics/FastGrph.h"
#include "graphics/GREVGA16.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"

namespace {

using namespace pane;

constexpr std::size_t kBlock = 153606;
double g_memcpySeconds = 0;  // one memcpy of kBlock bytes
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

void Ratio(benchmark::State& state, double seconds) {
  state.counters["x_memcpy"] = seconds / double(state.iterations()) / g_memcpySeconds;
}

void GetPutScreen(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    GetBitI(0, 0, 639, 479, {g_image, kBlock});
    Putbiti(0, 0, {g_image, kBlock}, FGNorm);
    benchmark::ClobberMemory();
  }
  Ratio(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(GetPutScreen)->Name("GetBitI+Putbiti_640x480x16");

void GetScreen(benchmark::State& state) {
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    GetBitI(0, 0, 639, 479, {g_image, kBlock});
    benchmark::ClobberMemory();
  }
  Ratio(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(GetScreen)->Name("GetBitI_640x480x16");

void PutScreenUnaligned(benchmark::State& state) {
  const std::size_t size = std::size_t(BigImageSize(0, 0, 631, 479));
  GetBitI(0, 0, 631, 479, {g_image, size});
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    Putbiti(3, 0, {g_image, size}, FGNorm);
    benchmark::ClobberMemory();
  }
  Ratio(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(PutScreenUnaligned)->Name("Putbiti_632x480_at_x3");

void BarScreen(benchmark::State& state) {
  uint16_t c = 0;
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FastBar(0, 0, 639, 479, c++ & 15);
    benchmark::ClobberMemory();
  }
  Ratio(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(BarScreen)->Name("FastBar_640x480x16");

void PatternBarScreen(benchmark::State& state) {
  const FillPatternType p = FillPatterns[HatchFill];
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    FastPatternBar(0, 0, 639, 479, 14, p);
    benchmark::ClobberMemory();
  }
  Ratio(state, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
}
BENCHMARK(PatternBarScreen)->Name("FastPatternBar_640x480x16");

double MeasureMemcpy() {
  std::vector<uint8_t> a(kBlock, 1), b(kBlock, 2);
  const int n = 2000;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) {
    a[std::size_t(i) % kBlock] = uint8_t(i);
    std::memcpy(b.data(), a.data(), kBlock);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  Machine machine(config);
  return machine.Run([] {
    FastGrphInit();
    PGraphInit();
    RegisterPGIDriver(GREVGA16Driver());
    if (SetGraphicMode("VGA640x480x16", "") != grOk || InitVideoMode() != grOk) Halt(1);
    GraphDefaults();
    g_image = static_cast<uint8_t*>(GetMem(kBlock));
    g_memcpySeconds = MeasureMemcpy();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  });
}
