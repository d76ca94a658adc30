// The ratio every benchmark of a program reports against its memcpy baseline: the baseline is
// an ordinary benchmark of the same run (registered first, so it runs first), and the ratio
// divides each later benchmark's real time per iteration by the baseline's, as Google
// Benchmark measured both. A run without the baseline (filtered out) reports no ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

#include "platform/core/Machine.h"

namespace pane::bench {

class MemcpyRatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit MemcpyRatioReporter(std::string baselinePrefix)
      : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None),
        prefix_(std::move(baselinePrefix)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> out = runs;
    for (Run& r : out) {
      if (r.error_occurred) continue;
      // A ratio of spreads means nothing: only single runs, means and medians get one.
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "mean" &&
          r.aggregate_name != "median")
        continue;
      const double seconds =
          r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      if (r.run_name.function_name.rfind(prefix_, 0) == 0) {
        baseline_[r.aggregate_name] = seconds;  // per aggregate: mean with mean, ...
        continue;
      }
      const auto b = baseline_.find(r.aggregate_name);
      if (b != baseline_.end() && b->second > 0) r.counters["x_memcpy"] = seconds / b->second;
    }
    benchmark::ConsoleReporter::ReportRuns(out);
  }

 private:
  std::string prefix_;
  std::map<std::string, double> baseline_;  // seconds per iteration, by aggregate name
};

// Runs the benchmarks the command line selects with the ratio reporter.
inline void RunWithMemcpyRatio(const std::string& baselinePrefix) {
  MemcpyRatioReporter reporter(baselinePrefix);
  benchmark::RunSpecifiedBenchmarks(&reporter);
}

// The baseline benchmark: a memcpy of state.range(0) bytes. Register it before the others,
// under a name that starts with the prefix the reporter is given ("memcpy_<bytes>").
inline void MemcpyBaseline(benchmark::State& state) {
  const std::size_t n = std::size_t(state.range(0));
  std::vector<uint8_t> a(n, 1), b(n, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), n);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

// A benchmark program's main: a machine on the virtual clock, in which setUp starts what the
// benchmarks stand on, then the benchmarks the command line selects, with the ratio against
// the "memcpy_" baseline.
template <class SetUp>
int RunInMachine(int argc, char** argv, SetUp setUp) {
  benchmark::Initialize(&argc, argv);
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  Machine machine(config);
  return machine.Run([&] {
    setUp();
    RunWithMemcpyRatio("memcpy_");
    benchmark::Shutdown();
  });
}

}  // namespace pane::bench
