// Adapter detection on each configured machine, and the mode name chosen from it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "GraphicsFixture.h"
#include "platform/core/Cpu.h"

namespace pane {
namespace {

using testing::GraphicsTest;

// One row of the table below: the one or two adapters a machine is given, and what detection has
// to report for it. The id lists the first adapter and its display, then the second adapter and
// its display; a machine with a single adapter expects 0 for the last two.
struct DetectCase {
  const char* name;
  AdapterKind first, second;
  VidID id;
  const char* mode;  // what VideoAutoDetect picks with every choice allowed
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DetectCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const DetectCase& c, std::ostream* os) {
  *os << c.name;
}

class VideoIDTest : public GraphicsTest, public ::testing::WithParamInterface<DetectCase> {
 protected:
  // GetParam() is already valid in a fixture's constructor, so both adapters are set before the
  // test body calls RunGfx.
  VideoIDTest() {
    config.adapter = GetParam().first;
    config.secondAdapter = GetParam().second;
  }
};

TEST_P(VideoIDTest, FindsTheAdaptersAndTheModeToStartWith) {
  const DetectCase& c = GetParam();
  RunGfx([&] {
    // The probe writes the cursor register of each 6845 it tries: a value placed there before
    // reads back after it.
    auto cursorLow = [](uint16_t port) {
      // The index port takes the register number, and the data port is the next one up. Register
      // 0x0F of a 6845 is the low byte of the cursor address.
      OutPort(port, 0x0F);
      return InPort(uint16_t(port + 1));
    };
    // Holds what each port gave back, not what was written to it, so the comparison also works at
    // a port where no 6845 answers, as can happen on a machine with one adapter.
    uint8_t before[2];
    for (int i = 0; i < 2; ++i) {
      const uint16_t port = i ? 0x3D4 : 0x3B4;
      OutPort(port, 0x0F);
      // The monochrome port 0x3B4 gets 0x5A and the colour port 0x3D4 gets 0x5B, so a value
      // restored to the wrong controller would show.
      OutPort(uint16_t(port + 1), uint8_t(0x5A + i));
      before[i] = cursorLow(port);
    }
    VidID id;
    id.Video0Type = 99;  // cleared first
    VideoID(id);
    // Checked before VideoAutoDetect runs, so a changed register can only come from VideoID.
    EXPECT_EQ(cursorLow(0x3B4), before[0]);
    EXPECT_EQ(cursorLow(0x3D4), before[1]);
    EXPECT_EQ(id.Video0Type, c.id.Video0Type);
    EXPECT_EQ(id.Display0Type, c.id.Display0Type);
    EXPECT_EQ(id.Video1Type, c.id.Video1Type);
    EXPECT_EQ(id.Display1Type, c.id.Display1Type);
    EXPECT_EQ(VideoAutoDetect().str(), c.mode);
  });
}

// The pairs cga_herc and herc_cga hold the same two adapters in opposite order: the ids swap, and
// the mode follows the first adapter. GoogleTest builds the test names from the last argument, so
// each row's name must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Adapters, VideoIDTest,
    ::testing::Values(DetectCase{"vga",
                                 AdapterKind::VGA,
                                 AdapterKind::None,
                                 {PG_VGA, PG_PS2ColorDisplay, 0, 0},
                                 "VGA640x480x16"},
                      DetectCase{"ega",
                                 AdapterKind::EGA,
                                 AdapterKind::None,
                                 {PG_EGA, PG_EGAColorDisplay, 0, 0},
                                 "EGA640x350x16"},
                      DetectCase{"cga",
                                 AdapterKind::CGA,
                                 AdapterKind::None,
                                 {PG_CGA, PG_CGADisplay, 0, 0},
                                 "CGA640x200x2"},
                      DetectCase{"mcga",
                                 AdapterKind::MCGA,
                                 AdapterKind::None,
                                 {PG_MCGA, PG_PS2ColorDisplay, 0, 0},
                                 "CGA640x200x2"},
                      DetectCase{"herc",
                                 AdapterKind::Hercules,
                                 AdapterKind::None,
                                 {PG_HGC, PG_MDADisplay, 0, 0},
                                 "HERC720x348x2"},
                      DetectCase{"hercplus",
                                 AdapterKind::HerculesPlus,
                                 AdapterKind::None,
                                 {PG_HGCPlus, PG_MDADisplay, 0, 0},
                                 "HERC720x348x2"},
                      DetectCase{"incolor",
                                 AdapterKind::InColor,
                                 AdapterKind::None,
                                 {PG_InColor, PG_EGAColorDisplay, 0, 0},
                                 "HERC720x348x2"},
                      DetectCase{"mda",
                                 AdapterKind::MDA,
                                 AdapterKind::None,
                                 {PG_MDA, PG_MDADisplay, 0, 0},
                                 "GenericVideoMode"},
                      DetectCase{"vga_herc",
                                 AdapterKind::VGA,
                                 AdapterKind::Hercules,
                                 {PG_VGA, PG_PS2ColorDisplay, PG_HGC, PG_MDADisplay},
                                 "VGA640x480x16"},
                      DetectCase{"vga_mda",
                                 AdapterKind::VGA,
                                 AdapterKind::MDA,
                                 {PG_VGA, PG_PS2ColorDisplay, PG_MDA, PG_MDADisplay},
                                 "VGA640x480x16"},
                      DetectCase{"ega_herc",
                                 AdapterKind::EGA,
                                 AdapterKind::Hercules,
                                 {PG_EGA, PG_EGAColorDisplay, PG_HGC, PG_MDADisplay},
                                 "EGA640x350x16"},
                      DetectCase{"cga_herc",
                                 AdapterKind::CGA,
                                 AdapterKind::Hercules,
                                 {PG_CGA, PG_CGADisplay, PG_HGC, PG_MDADisplay},
                                 "CGA640x200x2"},
                      DetectCase{"herc_cga",
                                 AdapterKind::Hercules,
                                 AdapterKind::CGA,
                                 {PG_HGC, PG_MDADisplay, PG_CGA, PG_CGADisplay},
                                 "HERC720x348x2"}),
    [](const auto& info) { return std::string(info.param.name); });

// The choices are switched off one after another and stay off, so the pick falls from VGA to EGA
// to CGA. With all three gone the name is empty: the Hercules choice, still untouched, does not
// stand in on a VGA.
TEST_F(GraphicsTest, ChoicesNarrowWhatAVgaStartsWith) {
  RunGfx([] {
    EXPECT_EQ(VideoAutoDetect().str(), "VGA640x480x16");
    VideoChoicesVGA640x480x16 = false;
    EXPECT_EQ(VideoAutoDetect().str(), "EGA640x350x16");
    VideoChoicesEGA640x350x16 = false;
    EXPECT_EQ(VideoAutoDetect().str(), "CGA640x200x2");
    VideoChoicesCGA640x200x2 = false;
    EXPECT_EQ(VideoAutoDetect().str(), "");
    // Allows every choice again, which the return of the first pick proves.
    VideochkInit();
    EXPECT_EQ(VideoAutoDetect().str(), "VGA640x480x16");
  });
}

class HercChoiceTest : public GraphicsTest {
 protected:
  HercChoiceTest() { config.adapter = AdapterKind::Hercules; }
};

// A Hercules has one mode in the table above, so ruling it out leaves nothing to fall back to,
// though the VGA, EGA and CGA choices are not touched here. The result is an empty name, not the
// GenericVideoMode an MDA gets.
TEST_F(HercChoiceTest, ADisallowedChoiceLeavesTheNameEmpty) {
  RunGfx([] {
    VideoChoicesHerc720x348x2 = false;
    EXPECT_EQ(VideoAutoDetect().str(), "");
  });
}

}  // namespace
}  // namespace pane
