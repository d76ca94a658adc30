// The partial stack: hide + show and rotate-to-top of a 320x240 16-colour partial under 0, 10
// and 100 partials that overlap it, and the slicing of its rectangle against 10, 100 and 1000
// partials above it; beside them a GetBitI + Putbiti of the partial's rectangle, two of the
// four whole-image transfers a rotate makes, and the exchange of the screen with an image that
// hide and show each make. Each reports `x_memcpy`: its time over that
// of a memcpy of the partial's image bytes (38,406) timed beside it in the same iterations
// (bench/SameRun.h). The Pane heap holds every image of the scenes, so nothing pages out
// while timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "SameRun.h"
#include "frames/IPStacks.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "vmem/VirtMem.h"

namespace {

using namespace pane;

// The partial: 320x240 at a byte boundary.
constexpr uint16_t kX = 96, kY = 100, kX1 = 415, kY1 = 339;
constexpr std::size_t kImageBytes = 38406;

// The partial over a background, then n small partials over it on a grid, each drawn in its
// own colour.
ImagePartial Scene(int n, uint16_t size) {
  FastBar(0, 0, 639, 479, 1);
  IPPushImage(kX, kY, kX1, kY1);
  ImagePartial p = IPStack;
  FastBar(kX, kY, kX1, kY1, 2);
  const int across = (kX1 - kX + 1) / (size + 2);
  for (int i = 0; i < n; ++i) {
    const uint16_t x = uint16_t(kX + (i % across) * (size + 2) + (i / across) % 3);
    const uint16_t y = uint16_t(kY + ((i / across) * (size + 2)) % (kY1 - kY - size));
    IPPushImage(x, y, uint16_t(x + size - 1), uint16_t(y + size - 1));
    FastBar(x, y, uint16_t(x + size - 1), uint16_t(y + size - 1), uint16_t(3 + i % 12));
  }
  return p;
}

// The screen rectangle of the partial into an image and back: the four such transfers are
// what hide + show cost with nothing above.
void GetPut(benchmark::State& state) {
  FastBar(0, 0, 639, 479, 1);
  std::vector<uint8_t> img(std::size_t(BigImageSize(kX, kY, kX1, kY1)));
  samerun::AgainstMemcpy(state, kImageBytes, [&img] {
    GetBitI(kX, kY, kX1, kY1, img);
    Putbiti(kX, kY, img, FGNorm);
    benchmark::ClobberMemory();
  });
}

// The screen rectangle of the partial exchanged with an image of it, twice: what hide + show
// cost with nothing above.
void SwapScreen(benchmark::State& state) {
  FastBar(0, 0, 639, 479, 1);
  std::vector<uint8_t> img(std::size_t(BigImageSize(kX, kY, kX1, kY1)));
  GetBitI(kX, kY, kX1, kY1, img);
  samerun::AgainstMemcpy(state, kImageBytes, [&img] {
    SwapScreenIMG(kX, kY, img, {});
    SwapScreenIMG(kX, kY, img, {});
    benchmark::ClobberMemory();
  });
}

// One CycleIMG of a 24x24 part between two images of the partial's size and one of the
// part's: what hide and show do for each covered piece, twenty times (ten pieces, each at a
// shift of its own).
void Cycle24(benchmark::State& state) {
  std::vector<uint8_t> a(std::size_t(BigImageSize(kX, kY, kX1, kY1)));
  std::vector<uint8_t> b(a.size()), c(std::size_t(BigImageSize(0, 0, 23, 23)));
  GetBitI(kX, kY, kX1, kY1, a);
  GetBitI(kX, kY, kX1, kY1, b);
  GetBitI(0, 0, 23, 23, c);
  samerun::AgainstMemcpy(state, kImageBytes, [&] {
    for (int k = 0; k < 20; ++k) {
      const uint16_t x = uint16_t((k % 10) * 26), y = uint16_t(k % 10 < 5 ? 0 : 100);
      CycleIMG(x, y, uint16_t(x + 23), uint16_t(y + 23), a, x, y, b, 0, 0, c);
    }
    benchmark::ClobberMemory();
  });
}

// The same twenty parts exchanged between the partial's image and an image of the part: what
// hide and show each do for a covered piece.
void Swap24(benchmark::State& state) {
  std::vector<uint8_t> a(std::size_t(BigImageSize(kX, kY, kX1, kY1)));
  std::vector<uint8_t> c(std::size_t(BigImageSize(0, 0, 23, 23)));
  GetBitI(kX, kY, kX1, kY1, a);
  GetBitI(0, 0, 23, 23, c);
  std::vector<SwapPart> parts;
  for (int k = 0; k < 20; ++k) {
    const uint16_t x = uint16_t((k % 10) * 26), y = uint16_t(k < 10 ? 0 : 100);
    parts.push_back({x, y, uint16_t(x + 23), uint16_t(y + 23), c, 0, 0});
  }
  samerun::AgainstMemcpy(state, kImageBytes, [&] {
    SwapIMGParts(a, parts);
    benchmark::ClobberMemory();
  });
}

void Clear() {
  while (IPStack != nullptr) IPDropImage(IPStack);
}

void HideShow(benchmark::State& state) {
  ImagePartial p = Scene(int(state.range(0)), 24);
  samerun::AgainstMemcpy(state, kImageBytes, [p] {
    IPHideImage(p);
    IPShowImage(p, kX, kY);
    benchmark::ClobberMemory();
  });
  Clear();
}

void RotateToTop(benchmark::State& state) {
  // The partial goes to the top and back under the others; only the first move is timed.
  ImagePartial p = Scene(int(state.range(0)), 24);
  ImagePartial bottom = p->lstptr;
  samerun::AgainstMemcpy(
      state, kImageBytes, [p] { IPRotate(p, IPStack); }, [p, bottom] { IPRotate(p, bottom); });
  Clear();
}

void StackPartials(benchmark::State& state) {
  ImagePartial p = Scene(int(state.range(0)), state.range(0) > 100 ? 10 : 24);
  samerun::AgainstMemcpy(state, kImageBytes, [p] {
    ImagePartial old = IPStackPartials(p, kX, kY, kX1, kY1);
    while (IPStack != old) IPPopImage();
    benchmark::ClobberMemory();
  });
  Clear();
}

}  // namespace

BENCHMARK(GetPut)->Name("GetBitI+Putbiti_320x240")->UseManualTime();
BENCHMARK(SwapScreen)->Name("SwapScreenIMG_320x240_x2")->UseManualTime();
BENCHMARK(Cycle24)->Name("CycleIMG_24x24_x20")->UseManualTime();
BENCHMARK(Swap24)->Name("SwapIMGParts_24x24_x20")->UseManualTime();
BENCHMARK(HideShow)
    ->Name("IPHideImage+IPShowImage_320x240_under")
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime();
BENCHMARK(RotateToTop)
    ->Name("IPRotate_to_top_320x240_under")
    ->Arg(0)
    ->Arg(10)
    ->Arg(100)
    ->UseManualTime();
BENCHMARK(StackPartials)
    ->Name("IPStackPartials+pop_320x240_under")
    ->Arg(10)
    ->Arg(100)
    ->Arg(1000)
    ->UseManualTime();

int main(int argc, char** argv) {
  return samerun::RunInMachine(argc, argv, [] {
    StartPaneUnits();
    // Room for every image of the scenes, so that nothing pages out while timed.
    VirtualHeapSize = 196608;
    EasyPane();  // the machine's VGA: 640x480x16
    GraphDefaults();
  });
}
