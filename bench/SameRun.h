// How every benchmark here reports its speed: as a ratio against a baseline timed beside the
// work in the same iterations. Every iteration times the work, then each baseline (a memcpy
// of the same bytes, the host's own file calls, the standard heap), and the benchmark reports
// the work's total time over each baseline's as a counter ("x_memcpy" and the like). A
// baseline timed apart, once or as a benchmark of its own, drifts with the machine's state
// (caches, clock, other load); timed in turn with the work, both see the same conditions.
// Benchmarks that report through Paired register with UseManualTime: the iteration time is
// the work's alone. RunInMachine is the main of a program whose benchmarks run inside one
// machine.
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Machine.h"

namespace samerun {

struct Baseline {
  const char* counter;  // the name the ratio is reported under, "x_memcpy" and the like
  std::function<void()> run;
};

// Runs work and then each baseline every iteration, and after them `untimed` (what puts the
// scene back for the next iteration, if anything). The iteration time is the work's; each
// counter is the work's total time over its baseline's.
template <class Work>
void Paired(benchmark::State& state, Work&& work, std::initializer_list<Baseline> baselines,
            const std::function<void()>& untimed = nullptr) {
  using Clock = std::chrono::steady_clock;
  auto seconds = [](Clock::time_point from) {
    return std::chrono::duration<double>(Clock::now() - from).count();
  };
  double workSeconds = 0;
  std::vector<double> baseSeconds(baselines.size(), 0.0);
  for (auto _ : state) {
    const auto start = Clock::now();
    work();
    const double w = seconds(start);
    state.SetIterationTime(w);
    workSeconds += w;
    std::size_t i = 0;
    for (const Baseline& b : baselines) {
      const auto s = Clock::now();
      b.run();
      baseSeconds[i++] += seconds(s);
    }
    if (untimed) untimed();
  }
  std::size_t i = 0;
  for (const Baseline& b : baselines) {
    if (baseSeconds[i] > 0) state.counters[b.counter] = workSeconds / baseSeconds[i];
    ++i;
  }
}

// n bytes copied once from one buffer to another.
class Memcpy {
 public:
  explicit Memcpy(std::size_t n) : a_(n, 1), b_(n, 2) {}
  void operator()() {
    std::memcpy(b_.data(), a_.data(), a_.size());
    benchmark::DoNotOptimize(b_.data());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<uint8_t> a_, b_;
};

// The most common pairing: work against a memcpy of n bytes, reported as "x_memcpy".
template <class Work>
void AgainstMemcpy(benchmark::State& state, std::size_t n, Work&& work,
                   const std::function<void()>& untimed = nullptr) {
  Memcpy baseline(n);
  Paired(state, std::forward<Work>(work), {{"x_memcpy", std::ref(baseline)}}, untimed);
}

// n bytes copied out to a second buffer and back.
class MemcpyThereAndBack {
 public:
  explicit MemcpyThereAndBack(std::size_t n) : a_(n, 0x5A), b_(n) {}
  void operator()() {
    std::memcpy(b_.data(), a_.data(), a_.size());
    benchmark::ClobberMemory();
    std::memcpy(a_.data(), b_.data(), a_.size());
    benchmark::ClobberMemory();
  }

 private:
  std::vector<uint8_t> a_, b_;
};

// The host's own write of n bytes to a file in the temporary directory and read back, one
// call each; the file goes when the baseline does.
class HostWriteAndRead {
 public:
  explicit HostWriteAndRead(std::size_t n) : buf_(n + kPage, 0x5A), n_(n) {
    path_ = (std::filesystem::temp_directory_path() / "pane-bench-XXXXXX").string();
    fd_ = mkstemp(path_.data());
  }
  ~HostWriteAndRead() {
    if (fd_ >= 0) {
      ::close(fd_);
      ::unlink(path_.c_str());
    }
  }
  HostWriteAndRead(const HostWriteAndRead&) = delete;
  HostWriteAndRead& operator=(const HostWriteAndRead&) = delete;
  bool ok() const { return fd_ >= 0; }
  void operator()() {
    uint8_t* at = Aligned();
    if (::pwrite(fd_, at, n_, 0) != ssize_t(n_) || ::pread(fd_, at, n_, 0) != ssize_t(n_))
      failed_ = true;
    benchmark::ClobberMemory();
  }
  bool failed() const { return failed_; }

 private:
  // The host at its best: the kernel copies fastest with the buffer level with the file's
  // pages.
  static constexpr std::size_t kPage = 4096;
  uint8_t* Aligned() {
    const auto a = reinterpret_cast<uintptr_t>(buf_.data());
    return buf_.data() + ((kPage - a % kPage) % kPage);
  }
  std::vector<uint8_t> buf_;
  std::size_t n_;
  std::string path_;
  int fd_ = -1;
  bool failed_ = false;
};

// A benchmark program's main: a machine on the virtual clock, in which setUp starts what the
// benchmarks stand on, then the benchmarks the command line selects.
template <class SetUp>
int RunInMachine(int argc, char** argv, SetUp setUp) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pane::MachineConfig config;
  config.clock = pane::ClockMode::Virtual;
  config.echoConsole = false;
  pane::Machine machine(config);
  return machine.Run([&] {
    setUp();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
  });
}

}  // namespace samerun
