// The image tests' modes: every adapter's mode (four planes and one), through the carried
// driver and through a copy of it that leaves some slots empty, so that the primitives take
// their fallbacks.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "GraphicsFixture.h"
#include "graphics/PGIDriver.h"
#include "platform/core/Runtime.h"

namespace pane::testing {

// A copy of a carried driver without the given slots, registered under the same mode name so
// that it is found first.
inline void RegisterWithout(const DriverFamily& family, const ModeSpec& mode, uint32_t slots) {
  const uint32_t filled = FilledSlots(family) & ~slots;
  const std::vector<uint8_t> img = BuildDriverImage("test driver", "NOSLOTS", family.id,
                                                    std::vector<ModeSpec>{mode}, filled);
  auto* block = static_cast<uint8_t*>(GetMem(uint32_t(img.size()) + 32));
  std::memcpy(block, img.data(), img.size());
  ASSERT_EQ(RegisterPGIDriver(FarOf(block)), grOk);
}

using SlotParam = std::tuple<const char*, bool>;  // mode, through the fallback

class SlotModeTest : public GraphicsTest, public ::testing::WithParamInterface<SlotParam> {
 protected:
  SlotModeTest() {
    const std::string m = std::get<0>(GetParam());
    if (m.rfind("CGA", 0) == 0) config.adapter = AdapterKind::CGA;
    if (m.rfind("HERC", 0) == 0) config.adapter = AdapterKind::Hercules;
  }
  // Runs body(planes) in the mode; through the fallback, with the slots empty.
  void RunIn(std::vector<uint16_t> slots, const std::function<void(int planes)>& body) {
    RunGfx([&] {
      const std::string mode = std::get<0>(GetParam());
      Enter(mode);
      const VideoInfoPtr carried = ActivePaneMode;
      const int planes = carried.MaxColor() == 15 ? 4 : 1;
      if (std::get<1>(GetParam())) {
        const DriverFamily& family = planes == 4              ? GREVGA16Family()
                                     : mode == "CGA640x200x2" ? GRCGABWFamily()
                                                              : GRHERCBWFamily();
        const ModeSpec desc{mode.c_str(),
                            carried.ModeNumber(),
                            uint16_t(carried.Maxx() + 1),
                            uint16_t(carried.Maxy() + 1),
                            8,
                            8,
                            uint16_t(carried.MaxColor() + 1),
                            carried.MaxPages(),
                            carried.ScreenSeg(),
                            carried.BytesPerLine(),
                            10000};
        uint32_t mask = 0;
        for (uint16_t s : slots) mask |= 1u << s;
        RegisterWithout(family, desc, mask);
        ASSERT_EQ(SetGraphicMode(mode, ""), grOk);
        ASSERT_NE(ActivePaneMode, carried);
      }
      // The slots are filled in the carried driver and empty in the copy.
      for (uint16_t s : slots) {
        DriverCall probe;
        ASSERT_EQ(CallDriver(s, probe), !std::get<1>(GetParam()));
      }
      body(planes);
    });
  }
};

#define PANE_SLOT_MODES(Suite)                                                                 \
  INSTANTIATE_TEST_SUITE_P(                                                                    \
      Modes, Suite,                                                                            \
      ::testing::Combine(::testing::Values("EGA640x350x16", "VGA640x480x16", "CGA640x200x2",   \
                                           "HERC720x348x2"),                                   \
                         ::testing::Bool()),                                                   \
      [](const ::testing::TestParamInfo<::pane::testing::SlotParam>& info) {                   \
        return std::string(std::get<0>(info.param)) + (std::get<1>(info.param) ? "_fallback" : ""); \
      })

}  // namespace pane::testing
