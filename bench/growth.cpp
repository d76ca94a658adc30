// How the cost of the frame operations grows with the number of frames or partials over the
// one worked on: 1, 10, 100 and 1,000 small partials over a 320x240 16-colour partial, laid out
// on one fixed grid, either apart (4x4 at a pitch of 8) or overlapping each other (8x8 at a
// pitch of 5, each sharing pixels with its neighbours right and below). For each layout:
//  - hide + show of the partial under them;
//  - IPStackPartials of its rectangle against them, and the pieces popped;
//  - push + drop of a frame of its rectangle over as many small frames.
// Each reports `x_memcpy`, its time over a memcpy of the partial's image bytes (38,406) timed
// beside it in the same iterations (bench/SameRun.h). At the end the program prints, for each
// operation and layout, the exponent of cost against count: fitted over the four counts, and
// between 100 and 1,000 alone, where the pieces dominate. Cost that grows with the pieces
// gives at most 1; cost that grows with their square, 2. The Pane heap holds every image of
// the scenes, so nothing pages out while timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "SameRun.h"
#include "frames/IPStacks.h"
#include "frames/PaneUnit.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "shell/PaneMain.h"
#include "vmem/VirtMem.h"

namespace {

using namespace pane;

constexpr uint16_t kX = 96, kY = 100, kX1 = 415, kY1 = 339;
constexpr std::size_t kImageBytes = 38406;

enum Layout { kApart = 0, kOverlapping = 1 };

// The rectangle of the i-th small one: row by row across the partial, the same place for the
// same i whatever the count.
void Cell(Layout layout, int i, uint16_t& x, uint16_t& y, uint16_t& x1, uint16_t& y1) {
  const int pitch = layout == kApart ? 8 : 5, size = layout == kApart ? 4 : 8;
  const int across = (kX1 - kX + 1 - size) / pitch + 1;
  x = uint16_t(kX + (i % across) * pitch);
  y = uint16_t(kY + (i / across) * pitch);
  x1 = uint16_t(x + size - 1);
  y1 = uint16_t(y + size - 1);
}

// The partial over a background, then n small partials over it, each drawn in its own colour.
ImagePartial PartialScene(int n, Layout layout) {
  FastBar(0, 0, 639, 479, 1);
  IPPushImage(kX, kY, kX1, kY1);
  ImagePartial p = IPStack;
  FastBar(kX, kY, kX1, kY1, 2);
  for (int i = 0; i < n; ++i) {
    uint16_t x, y, x1, y1;
    Cell(layout, i, x, y, x1, y1);
    IPPushImage(x, y, x1, y1);
    FastBar(x, y, x1, y1, uint16_t(3 + i % 12));
  }
  return p;
}

void ClearPartials() {
  while (IPStack != nullptr) IPDropImage(IPStack);
}

void HideShow(benchmark::State& state) {
  ImagePartial p = PartialScene(int(state.range(1)), Layout(state.range(0)));
  samerun::AgainstMemcpy(state, kImageBytes, [p] {
    IPHideImage(p);
    IPShowImage(p, kX, kY);
    benchmark::ClobberMemory();
  });
  ClearPartials();
}

void StackPartials(benchmark::State& state) {
  ImagePartial p = PartialScene(int(state.range(1)), Layout(state.range(0)));
  samerun::AgainstMemcpy(state, kImageBytes, [p] {
    ImagePartial old = IPStackPartials(p, kX, kY, kX1, kY1);
    while (IPStack != old) IPPopImage();
    benchmark::ClobberMemory();
  });
  ClearPartials();
}

void PushDrop(benchmark::State& state) {
  FastBar(0, 0, 639, 479, 1);
  const Layout layout = Layout(state.range(0));
  for (int i = 0; i < state.range(1); ++i) {
    uint16_t x, y, x1, y1;
    Cell(layout, i, x, y, x1, y1);
    PushImage(x, y, x1, y1);
    FastBar(x, y, x1, y1, uint16_t(3 + i % 12));
  }
  samerun::AgainstMemcpy(state, kImageBytes, [] {
    PushImage(kX, kY, kX1, kY1);
    DropStackImage(StackPtr);
    benchmark::ClobberMemory();
  });
  while (StackPtr != nullptr) DropStackImage(StackPtr);
}

void Counts(benchmark::internal::Benchmark* b) {
  b->ArgNames({"overlapping", "count"});
  for (int layout : {kApart, kOverlapping})
    for (int n : {1, 10, 100, 1000}) b->Args({layout, n});
  b->UseManualTime();
}

BENCHMARK(HideShow)->Name("IPHideImage+IPShowImage_320x240")->Apply(Counts);
BENCHMARK(StackPartials)->Name("IPStackPartials+pop_320x240")->Apply(Counts);
BENCHMARK(PushDrop)->Name("PushImage+DropStackImage_320x240_over")->Apply(Counts);

// The console report, and at the end the exponents: x_memcpy against the count, per
// operation and layout, from the medians when there are repetitions.
class GrowthReporter : public benchmark::ConsoleReporter {
 public:
  GrowthReporter() : benchmark::ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    benchmark::ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median") continue;
      const auto ratio = r.counters.find("x_memcpy");
      if (ratio == r.counters.end()) continue;
      // "name/overlapping:L/count:N/manual_time": the series is all but the count.
      const std::string name = r.run_name.str();
      const auto at = name.find("/count:");
      if (at == std::string::npos) continue;
      const double n = std::stod(name.substr(at + 7));
      const std::string series = name.substr(0, at);
      auto& points = series_[series];
      if (r.run_type == Run::RT_Aggregate) {
        medians_.insert(series);
        points[n] = ratio->second.value;
      } else if (!medians_.count(series)) {
        points[n] = ratio->second.value;
      }
    }
  }

  void Finalize() override {
    benchmark::ConsoleReporter::Finalize();
    std::printf("\nExponent of cost against count (x_memcpy ~ count^e):\n");
    for (const auto& [series, points] : series_) {
      if (points.size() < 2) continue;
      double sx = 0, sy = 0, sxx = 0, sxy = 0;
      for (const auto& [n, v] : points) {
        const double lx = std::log(n), ly = std::log(v);
        sx += lx, sy += ly, sxx += lx * lx, sxy += lx * ly;
      }
      const double k = double(points.size());
      const double fit = (k * sxy - sx * sy) / (k * sxx - sx * sx);
      std::printf("  %-60s fitted %5.2f", series.c_str(), fit);
      if (points.count(100) && points.count(1000))
        std::printf("   100..1000 %5.2f", std::log(points.at(1000) / points.at(100)) / std::log(10.0));
      std::printf("\n");
    }
    std::fflush(stdout);
  }

 private:
  std::map<std::string, std::map<double, double>> series_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  Machine machine(config);
  return machine.Run([] {
    StartPaneUnits();
    // Room for every image of the scenes and of their overlap pieces.
    VirtualHeapSize = 196608;
    EasyPane();  // the machine's VGA: 640x480x16
    GraphDefaults();
    GrowthReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
  });
}
