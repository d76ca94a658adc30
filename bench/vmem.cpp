// Virtual memory speed, each as a ratio against a baseline run in turn with it in the same
// iterations (bench/SameRun.h):
//  - a full-screen image (153,606 bytes) paged out and back in through the extended memory,
//    expanded memory and disk stores, `x_memcpy` against memcpy of the same bytes out and
//    back, and for the disk `x_host_io` against the host's own write and read of them;
//  - VPGetMem/VPFreeMem churn, `x_getmem` against the standard heap's GetMem/FreeMem of the
//    same sizes;
//  - VMPageOut with 10, 100 and 1,000 live blocks: one block rotated out and back in,
//    `x_memcpy` against memcpy of its 64 bytes out and back, and every block paged out (each
//    paged back in untimed), `x_memcpy` against memcpy of all their bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "SameRun.h"
#include "diag/Errorlog.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "vmem/VirtMem.h"
#include "vmem/vmdrive.h"
#include "vmem/vmvirt.h"

namespace {

using namespace pane;

constexpr int32_t kScreen = 153606;

enum Store { kXms, kEms, kDisk };

MachineConfig ConfigFor(Store s) {
  MachineConfig c;
  c.clock = ClockMode::Virtual;
  c.echoConsole = false;
  c.umbKB = 0;
  c.xmsKB = s == kXms ? 4096 : 0;
  c.emsKB = s == kEms ? 4096 : 0;
  return c;
}

void Boot() {
  ErrorlogInit();
  vmdriveInit();
  VHeapInit();
  VirtInit();
  VirtMemInit();
}

// Runs body as the program on a fresh machine; a failed run is reported as an error.
void OnMachine(benchmark::State& state, Store store, const std::function<void()>& body) {
  Machine m(ConfigFor(store));
  const int status = m.Run([&] {
    Boot();
    body();
  });
  if (status != 0) state.SkipWithError("the program ended with an error");
}

void BM_PageScreenOutAndIn(benchmark::State& state) {
  const Store store = Store(state.range(0));
  samerun::MemcpyThereAndBack memcpyBaseline(kScreen);
  samerun::HostWriteAndRead hostBaseline(kScreen);
  OnMachine(state, store, [&] {
    VirtualHeapSize = 196608;  // room for one full-screen block
    VirtualPtr vp;
    VPGetMem(vp, kScreen);
    std::memset(vp->MemoryPtr, 0x5A, kScreen);
    auto pageOutAndIn = [&] {
      VMPageOut(VMMaxavail() + 2);  // out to the store
      VPUse(vp);                    // and back in
      VPUnUse(vp);
    };
    if (store == kDisk)
      samerun::Paired(
          state, pageOutAndIn,
          {{"x_host_io", std::ref(hostBaseline)}, {"x_memcpy", std::ref(memcpyBaseline)}});
    else
      samerun::Paired(state, pageOutAndIn, {{"x_memcpy", std::ref(memcpyBaseline)}});
    if (vp->MemoryPtr[kScreen - 1] != 0x5A) state.SkipWithError("bytes changed");
  });
  if (hostBaseline.failed()) state.SkipWithError("the host's own write or read failed");
  state.SetBytesProcessed(int64_t(state.iterations()) * kScreen * 2);
  state.SetLabel(store == kXms ? "xms" : store == kEms ? "ems" : "disk");
}
BENCHMARK(BM_PageScreenOutAndIn)
    ->Arg(kXms)
    ->Arg(kEms)
    ->Arg(kDisk)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The sizes of the churn: 64 live blocks of 16 .. 1000 bytes (they fit the Pane heap, so
// this is the allocators alone), one freed and one made each step.
std::vector<int32_t> ChurnSizes() {
  std::mt19937 rng(7);
  std::vector<int32_t> sizes(1024);
  for (int32_t& s : sizes) s = 16 + int32_t(rng() % 985);
  return sizes;
}

// One step of a churn over live slots: the slot's old block goes, a new one comes.
template <class Slot, class Free, class Get>
void ChurnStep(std::vector<Slot>& live, std::size_t& i, const std::vector<int32_t>& sizes,
               Free&& free, Get&& get) {
  Slot& slot = live[i % live.size()];
  free(slot);
  get(slot, sizes[i % sizes.size()]);
  ++i;
}

void BM_VPGetFreeChurn(benchmark::State& state) {
  const std::vector<int32_t> sizes = ChurnSizes();
  OnMachine(state, kXms, [&] {
    using Std = std::pair<void*, int32_t>;
    std::vector<VirtualPtr> live(64, nullptr);
    std::vector<Std> stdLive(64, {nullptr, 0});
    std::size_t i = 0, j = 0;
    auto freeVp = [](VirtualPtr& vp) {
      if (vp) VPFreeMem(vp);
    };
    auto getVp = [](VirtualPtr& vp, int32_t n) { VPGetMem(vp, n); };
    auto freeStd = [](Std& s) {
      if (s.first) FreeMem(s.first, uint32_t(s.second));
    };
    auto getStd = [](Std& s, int32_t n) {
      s.second = n;
      s.first = GetMem(uint32_t(n));
    };
    samerun::Paired(state, [&] { ChurnStep(live, i, sizes, freeVp, getVp); },
                    {{"x_getmem", [&] { ChurnStep(stdLive, j, sizes, freeStd, getStd); }}});
    for (VirtualPtr& vp : live) freeVp(vp);
    for (Std& s : stdLive) freeStd(s);
  });
}
BENCHMARK(BM_VPGetFreeChurn)->UseManualTime();

// N live blocks of 64 bytes fill the Pane heap (a locked block takes the rest), so that each
// request pages out the oldest block; bringing it back makes it the newest.
constexpr int32_t kSmallBlock = 64;

void FillHeap(int n, std::vector<VirtualPtr>& blocks) {
  VirtualPtr filler;
  VPGetMem(filler, VMMaxavail() - n * kSmallBlock - 2);
  filler->MemoryLock = true;
  blocks.resize(std::size_t(n));
  for (VirtualPtr& vp : blocks) VPGetMem(vp, kSmallBlock);
}

void BM_VMPageOutRotate(benchmark::State& state) {
  const int n = int(state.range(0));
  OnMachine(state, kXms, [&] {
    std::vector<VirtualPtr> blocks;
    FillHeap(n, blocks);
    std::size_t oldest = 0;
    samerun::MemcpyThereAndBack baseline(kSmallBlock);
    samerun::Paired(state,
                    [&] {
                      VMPageOut(kSmallBlock);  // takes the oldest resident block
                      VPUse(blocks[oldest]);   // it comes back as the newest
                      VPUnUse(blocks[oldest]);
                      oldest = (oldest + 1) % blocks.size();
                    },
                    {{"x_memcpy", std::ref(baseline)}});
  });
}
BENCHMARK(BM_VMPageOutRotate)->Arg(10)->Arg(100)->Arg(1000)->UseManualTime();

void BM_VMPageOutEverything(benchmark::State& state) {
  const int n = int(state.range(0));
  OnMachine(state, kXms, [&] {
    std::vector<VirtualPtr> blocks;
    FillHeap(n, blocks);
    samerun::Memcpy baseline(std::size_t(n) * kSmallBlock);
    auto pageBackIn = [&] {
      for (VirtualPtr vp : blocks) {
        VPUse(vp);
        VPUnUse(vp);
      }
    };
    samerun::Paired(
        state, [] { VMPageOut(268435455); }, {{"x_memcpy", std::ref(baseline)}}, pageBackIn);
  });
  state.SetItemsProcessed(int64_t(state.iterations()) * n);
}
BENCHMARK(BM_VMPageOutEverything)
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
