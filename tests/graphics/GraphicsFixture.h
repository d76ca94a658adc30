// A machine with the graphics units started, and helpers to look at the screen: a pixel
// reader over video memory and a hash of the rendered screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/FastGrph.h"
#include "graphics/GRCGABW.h"
#include "graphics/GREVGA16.h"
#include "graphics/GRHERCBW.h"
#include "graphics/PGraph.h"
#include "graphics/videochk.h"
#include "platform/devices/video/Video.h"
#include "support/MachineFixture.h"

namespace pane::testing {

inline void StartGraphicsUnits() {
  FastGrphInit();
  VideochkInit();
  PGraphInit();
}

inline void RegisterCarriedDrivers() {
  RegisterPGIDriver(GREVGA16Driver());
  RegisterPGIDriver(GRCGABWDriver());
  RegisterPGIDriver(GRHERCBWDriver());
}

// The colour of a screen pixel of the active page, read from video memory.
inline int PixelAt(int x, int y) {
  const VideoModeInfo& m = CurrentVideoMode();
  if (x < 0 || y < 0 || x >= m.width || y >= m.height) return -1;
  const uint8_t bit = uint8_t(0x80 >> (x & 7));
  if (m.layout == VideoLayout::Planar) {
    const uint32_t ofs =
        uint32_t(ActivePaneMode.ActivePage()) + uint32_t(y) * m.bytesPerRow + uint32_t(x >> 3);
    int c = 0;
    for (int p = 0; p < 4; ++p)
      if (VgaPlane(p)[ofs] & bit) c |= 1 << p;
    return c;
  }
  const int32_t row = MonoRowOffset(uint16_t(y), 0);
  return (MonoReadByte(uint32_t(row) + uint32_t(x >> 3)) & bit) ? 1 : 0;
}

// The pixels of a rectangle, row by row.
inline std::vector<int> Pixels(int x, int y, int x1, int y1) {
  std::vector<int> v;
  for (int j = y; j <= y1; ++j)
    for (int i = x; i <= x1; ++i) v.push_back(PixelAt(i, j));
  return v;
}

// FNV-1a over the rendered screen (size and RGB pixels).
inline uint64_t ScreenHash() {
  std::vector<uint32_t> px;
  const ScreenFrame f = RenderScreen(px);
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xFF;
      h *= 1099511628211ull;
    }
  };
  mix(f.width);
  mix(f.height);
  for (uint32_t p : px) mix(p);
  return h;
}

class GraphicsTest : public MachineTest {
 protected:
  // Runs the body as the program with the graphics units started. A program that ends
  // before the body does (an abort) fails the test: the checks after it would not run.
  int RunGfx(const std::function<void()>& body) {
    bool finished = false;
    const int code = Run([&] {
      StartGraphicsUnits();
      body();
      finished = true;
    });
    EXPECT_TRUE(finished) << "the program ended early with code " << code << ": " << Console();
    return code;
  }
  // Registers the carried drivers, selects the mode and switches into it with the defaults.
  static void Enter(std::string_view mode) {
    RegisterCarriedDrivers();
    ASSERT_EQ(SetGraphicMode(mode, ""), grOk) << mode;
    ASSERT_EQ(InitVideoMode(), grOk) << mode;
    GraphDefaults();
  }
};

}  // namespace pane::testing
