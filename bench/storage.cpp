// The storage files' transfer speed: a full-screen image (153,606 bytes) written to and read
// back from the XMS, EMS and disk stores, `x_memcpy` against memcpy of the same bytes there
// and back in the same iterations (bench/SameRun.h), and for the disk `x_host_io` against the
// host's own write and read of them.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "SameRun.h"
#include "diag/Errorlog.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "vmem/vmdrive.h"
#include "vmem/vmerror.h"

namespace {

using namespace pane;

constexpr int32_t kImage = 153606;
constexpr int32_t kBig = 268435455;

// One machine for the whole run, with extended and expanded memory; its files stay open.
struct Bench {
  std::unique_ptr<Machine> machine;
  FarPtr buffer;
  VDRVFile files[3] = {};
  Bench() {
    MachineConfig c;
    c.clock = ClockMode::Virtual;
    c.echoConsole = false;
    c.xmsKB = 4096;
    c.emsKB = 4096;
    machine = std::make_unique<Machine>(c);
    ErrorlogInit();
    vmdriveInit();
    buffer = FarOf(GetMem(kImage));
    for (int i = 0; i < kImage; ++i) HostPtr(buffer)[i] = uint8_t(i * 7);
    files[dsktype] = VDRVOpen(dsktype, 1000, kBig);
    files[emstype] = VDRVOpen(emstype, kImage, kBig);
    files[xmstype] = VDRVOpen(xmstype, kImage, kBig);
  }
  ~Bench() {
    for (VDRVFile f : files)
      if (f && f->FileType == dsktype) DSKClose(f->VDSKFile);
  }
};

Bench& TheBench() {
  static Bench b;
  return b;
}

void BM_Store(benchmark::State& state) {
  Bench& b = TheBench();
  VDRVFile f = b.files[state.range(0)];
  if (!f) {
    state.SkipWithError("the store did not open");
    return;
  }
  auto writeAndRead = [&] {
    VDRVSeek(f, 0);
    VDRVBlockWrite(f, b.buffer, kImage);
    VDRVSeek(f, 0);
    VDRVBlockRead(f, b.buffer, kImage);
    if (VMMStatus) state.SkipWithError("a transfer failed");
  };
  samerun::MemcpyThereAndBack memcpyBaseline(kImage);
  samerun::HostWriteAndRead hostBaseline(kImage);
  if (state.range(0) == dsktype)
    samerun::Paired(
        state, writeAndRead,
        {{"x_host_io", std::ref(hostBaseline)}, {"x_memcpy", std::ref(memcpyBaseline)}});
  else
    samerun::Paired(state, writeAndRead, {{"x_memcpy", std::ref(memcpyBaseline)}});
  if (hostBaseline.failed()) state.SkipWithError("the host's own write or read failed");
  state.SetBytesProcessed(state.iterations() * 2 * kImage);
}

BENCHMARK(BM_Store)->Arg(xmstype)->Name("BM_Store/xms")->UseManualTime();
BENCHMARK(BM_Store)->Arg(emstype)->Name("BM_Store/ems")->UseManualTime();
BENCHMARK(BM_Store)->Arg(dsktype)->Name("BM_Store/disk")->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
