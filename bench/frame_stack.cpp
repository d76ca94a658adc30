// Frames: push + drop of a full-screen 16-colour frame against memcpy of its image bytes
// (153,606), and prepare + commit of a 320x240 frame covered in ten places against memcpy of
// its image bytes (38,406). Each reports `x_memcpy`, its time over that of the memcpy timed
// beside it in the same iterations (bench/SameRun.h). The Pane heap is large enough for a
// full-screen frame in one band beside a scratch image of the same size, so nothing pages out
// while timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "SameRun.h"
#include "frames/PaneUnit.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "vmem/VirtMem.h"

namespace {

using namespace pane;

void PushDropScreen(benchmark::State& state) {
  FastBar(0, 0, 639, 479, 1);
  samerun::AgainstMemcpy(state, 153606, [] {
    PushImage(0, 0, 639, 479);
    DropStackImage(StackPtr);
    benchmark::ClobberMemory();
  });
}

void PrepareCommitCovered(benchmark::State& state) {
  constexpr uint16_t kX = 96, kY = 100, kX1 = 415, kY1 = 339;
  FastBar(0, 0, 639, 479, 1);
  PushImage(kX, kY, kX1, kY1);
  ImageStkPtr fs = StackPtr;
  for (int i = 0; i < 10; ++i) {
    const uint16_t x = uint16_t(kX - 20 + i * 36), y = uint16_t(kY - 10 + (i % 3) * 90);
    PushImage(x, y, uint16_t(x + 40), uint16_t(y + 50));
  }
  samerun::AgainstMemcpy(state, 38406, [fs] {
    PrepareForUpdate(fs);
    CommitUpdate();
    benchmark::ClobberMemory();
  });
  while (StackPtr != nullptr) DropStackImage(StackPtr);
}

}  // namespace

BENCHMARK(PrepareCommitCovered)
    ->Name("PrepareForUpdate+CommitUpdate_320x240_under_10")
    ->UseManualTime();
BENCHMARK(PushDropScreen)->Name("PushImage+DropStackImage_640x480")->UseManualTime();

int main(int argc, char** argv) {
  return samerun::RunInMachine(argc, argv, [] {
    StartPaneUnits();
    VirtualHeapSize = 327680;  // MaxWindowSize, half of it, holds a full-screen image
    EasyPane();                // the machine's VGA: 640x480x16
    GraphDefaults();
  });
}
