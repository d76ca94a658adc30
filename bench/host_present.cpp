// Converting and presenting one frame of the 640x480 16-colour screen: rendering the planes
// through palette and DAC into 32-bit pixels, the same for the Hercules and text screens, and
// the SDL upload and present of a streaming texture (dummy video driver, software renderer),
// each against memcpy of the same 1,228,800 bytes of pixels timed beside it in the same
// iterations (bench/SameRun.h). Every benchmark reports `x_memcpy`, its time over the
// memcpy's.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "SameRun.h"
#include "host/TextFonts.h"
#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/devices/video/Video.h"

namespace {

using namespace pane;

constexpr std::size_t kPixels = 640 * 480;
constexpr std::size_t kBytes = kPixels * 4;
// The port, memory and rendering calls take no machine argument, so each caller holds the returned
// pointer until its measurement is over.
std::unique_ptr<Machine> MakeMachine(AdapterKind adapter) {
  MachineConfig c;
  c.clock = ClockMode::Virtual;
  c.echoConsole = false;
  c.adapter = adapter;
  auto m = std::make_unique<Machine>(c);
  InstallTextModeFonts();
  return m;
}

// The multiplier differs by plane, so the planes disagree and the pixels vary in colour: byte 1 is
// 3 in plane 0 and 4 in plane 1.
void FillPlanes() {
  for (int p = 0; p < kPlaneCount; ++p)
    for (uint32_t i = 0; i < kPlaneBytes; ++i) VgaPlane(p)[i] = uint8_t(i * (p + 3));
}

void RenderVga(benchmark::State& state) {
  auto m = MakeMachine(AdapterKind::VGA);
  Registers r;
  r.ax = kModeVga640x480;
  Intr(0x10, r);
  FillPlanes();
  std::vector<uint32_t> px(kPixels);
  samerun::AgainstMemcpy(state, kBytes, [&px] {
    RenderScreen(px.data(), 640);
    benchmark::DoNotOptimize(px.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(RenderVga)->Name("render_vga_640x480")->UseManualTime();

void RenderHercules(benchmark::State& state) {
  auto m = MakeMachine(AdapterKind::Hercules);
  OutPort(0x3BF, 3);
  OutPort(0x3B8, 0x0A);
  for (uint32_t i = 0; i < 0x10000; ++i) PokeB(0xB000, uint16_t(i), uint8_t(i * 7));
  std::vector<uint32_t> px(720 * 348);
  samerun::AgainstMemcpy(state, kBytes, [&px] {
    RenderScreen(px.data(), 720);
    benchmark::DoNotOptimize(px.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(RenderHercules)->Name("render_herc_720x348")->UseManualTime();

void RenderText(benchmark::State& state) {
  auto m = MakeMachine(AdapterKind::VGA);
  for (uint16_t i = 0; i < 2000; ++i) PokeW(0xB800, uint16_t(2 * i), uint16_t(0x1700 | (i & 0xFF)));
  std::vector<uint32_t> px(640 * 400);
  samerun::AgainstMemcpy(state, kBytes, [&px] {
    RenderScreen(px.data(), 640);
    benchmark::DoNotOptimize(px.data());
    benchmark::ClobberMemory();
  });
}
BENCHMARK(RenderText)->Name("render_text_80x25")->UseManualTime();

constexpr int kChecksPerBatch = 1000;

void ChangeCheck(benchmark::State& state) {
  auto m = MakeMachine(AdapterKind::VGA);
  Registers r;
  r.ax = kModeVga640x480;
  Intr(0x10, r);
  FillPlanes();
  ScreenVersion();
  // One check takes a few nanoseconds, less than reading the clock: a batch is timed.
  samerun::AgainstMemcpy(state, kBytes, [] {
    for (int i = 0; i < kChecksPerBatch; ++i) benchmark::DoNotOptimize(ScreenVersion());
  });
  state.SetItemsProcessed(state.iterations() * kChecksPerBatch);
}
BENCHMARK(ChangeCheck)->Name("screen_version_unchanged_vga_x1000")->UseManualTime();

// Render straight into a locked streaming texture, then copy and present.
void PresentSdl(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 0);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_Window* w = SDL_CreateWindow("bench", 0, 0, 640, 480, 0);
  SDL_Renderer* ren = w ? SDL_CreateRenderer(w, -1, 0) : nullptr;
  SDL_Texture* tex =
      ren ? SDL_CreateTexture(ren, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, 640, 480)
          : nullptr;
  if (!tex) {
    state.SkipWithError(SDL_GetError());
    SDL_Quit();
    return;
  }
  {
    auto m = MakeMachine(AdapterKind::VGA);
    Registers r;
    r.ax = kModeVga640x480;
    Intr(0x10, r);
    FillPlanes();
    samerun::AgainstMemcpy(state, kBytes, [&] {
      void* pixels = nullptr;
      int pitch = 0;
      SDL_LockTexture(tex, nullptr, &pixels, &pitch);
      RenderScreen(static_cast<uint32_t*>(pixels), std::size_t(pitch) / 4);
      SDL_UnlockTexture(tex);
      SDL_RenderCopy(ren, tex, nullptr, nullptr);
      SDL_RenderPresent(ren);
    });
  }
  SDL_DestroyTexture(tex);
  SDL_DestroyRenderer(ren);
  SDL_DestroyWindow(w);
  SDL_Quit();
}
BENCHMARK(PresentSdl)->Name("render_upload_present_sdl_dummy")->UseManualTime();

}  // namespace

// The stock main uses the library's own reporter, so the ratios come from the counters Ratio sets.
BENCHMARK_MAIN();
