// The ratio every benchmark of a program reports against its memcpy baseline: the baseline is
// an ordinary benchmark of the same run (registered first, so it runs first), and the ratio
// divides each later benchmark's real time per iteration by the baseline's, as Google
// Benchmark measured both. A run without the baseline (filtered out) reports no ratio.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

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

}  // namespace pane::bench
