// Measuring text, selecting fonts and spacing, and the font state across start-up, mode
// selection and the graphics defaults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Runtime.h"
#include "text/PaneFontData.h"
#include "text/TextFixture.h"

namespace pane {
namespace {

using testing::GraphicsTest;
using testing::StartTextUnits;

class PaneTextTest : public GraphicsTest {
 protected:
  int RunVga(const std::function<void()>& body) {
    return Run([&] {
      StartTextUnits();
      Enter("VGA640x480x16");
      if (!HasFatalFailure()) body();
    });
  }
};

TEST_F(PaneTextTest, StartUpPlacesTheBuiltInFontsBackToBack) {
  FarPtr first;
  Run([&] {
    testing::StartGraphicsUnits();
    EXPECT_TRUE(DefaultModeFont.IsNil());
    FONT14 = FarPtr(0x1234, 5);  // whatever an earlier program left
    PaneFontInit();
    ASSERT_FALSE(FONT07CP.IsNil());
    EXPECT_EQ(FONT14.Linear(), FONT07CP.Linear() + 958);
    EXPECT_EQ(F8x8bold.Linear(), FONT14.Linear() + 1651);
    EXPECT_EQ(FONT07CP.seg, F8x8bold.seg);
    EXPECT_EQ(std::memcmp(HostPtr(FONT07CP), PaneFontBlocks, PaneFontBlocksSize), 0);
    EXPECT_EQ(DefaultModeFont, F8x8bold);
    first = FONT07CP;
    PaneFontInit();  // once per machine
    EXPECT_EQ(FONT07CP, first);
  });
  // A new machine holds no blocks of the old one: its start-up places them in its own memory,
  // also where its static data already took the old machine's place.
  Remake();
  Run([&] {
    testing::StartGraphicsUnits();
    AllocStatic(64, 16);
    PaneFontInit();
    EXPECT_NE(FONT07CP, first);
    EXPECT_EQ(std::memcmp(HostPtr(FONT07CP), PaneFontBlocks, PaneFontBlocksSize), 0);
  });
}

TEST_F(PaneTextTest, FontStateAcrossModeSelectionAndDefaults) {
  Run([] {
    StartTextUnits();
    // No mode yet: nothing to select into, nothing to measure.
    EXPECT_FALSE(SetPaneFont(FONT14));
    EXPECT_TRUE(GetPaneFont().IsNil());
    EXPECT_EQ(PaneCharWidth('A'), 0);
    EXPECT_EQ(PaneTextWidth("Mark"), 0);
    EXPECT_EQ(PaneCharHeight(), 0);

    testing::RegisterCarriedDrivers();
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    EXPECT_EQ(GetPaneFont(), F8x8bold);
    EXPECT_TRUE(GetProportional());  // as the mode record comes

    EXPECT_TRUE(SetPaneFont(FONT07CP));
    SetProportional(true);
    ASSERT_EQ(InitVideoMode(), grOk);
    GraphDefaults();
    EXPECT_EQ(GetPaneFont(), F8x8bold);
    EXPECT_FALSE(GetProportional());

    // The toolkit's start-up then makes FONT14 the font, proportionally spaced.
    SetProportional(true);
    EXPECT_TRUE(SetPaneFont(FONT14));
    EXPECT_EQ(GetPaneFont(), FONT14);
    EXPECT_TRUE(GetProportional());
    EXPECT_EQ(PaneCharHeight(), 14);

    // Another mode starts with F8x8bold again.
    ASSERT_EQ(SetGraphicMode("EGA640x350x16", ""), grOk);
    EXPECT_EQ(GetPaneFont(), F8x8bold);
  });
}

TEST_F(PaneTextTest, FontMetrics) {
  RunVga([] {
    struct Case {
      fontptr font;
      int height, top, base, bottom, maxWidth;
    };
    for (const Case& c : {Case{FONT07CP, 7, 1, 5, 6, 6}, Case{FONT14, 14, 1, 9, 11, 8},
                          Case{F8x8bold, 8, 0, 6, 7, 8}, Case{pgcfnt, 17, 0, 14, 17, 16}}) {
      ASSERT_TRUE(SetPaneFont(c.font));
      EXPECT_EQ(PaneCharHeight(), c.height);
      EXPECT_EQ(PaneCharTop(), c.top);
      EXPECT_EQ(PaneCharBase(), c.base);
      EXPECT_EQ(PaneCharBottom(), c.bottom);
      EXPECT_EQ(PaneCharMaxWidth(), c.maxWidth);
    }
  });
}

TEST_F(PaneTextTest, MeasuringInBothSpacings) {
  RunVga([] {
    SetPaneFont(FONT07CP);
    SetProportional(true);
    EXPECT_EQ(PaneTextWidth("Mark"), 21);  // 6 + 5 + 5 + 5
    EXPECT_EQ(PaneCharWidth('!'), 3);
    EXPECT_EQ(PaneCharWidth('i'), 2);
    EXPECT_EQ(PaneCharWidth('M'), 6);
    EXPECT_EQ(PaneCharWidth(0), 1);  // the byte width shares its byte with code 0
    EXPECT_EQ(PaneTextWidth(""), 0);
    SetProportional(false);
    EXPECT_EQ(PaneTextWidth("Mark"), 24);
    EXPECT_EQ(PaneCharWidth(0), 6);
    EXPECT_EQ(PaneCharWidth(200), 6);

    SetPaneFont(FONT14);
    SetProportional(true);
    EXPECT_EQ(PaneCharWidth(127), 0);
    EXPECT_EQ(PaneCharWidth(200), 0);
    // PaneTextWidth measures a code of 128 or more as the code less 128; PaneCharWidth not.
    const std::string high = "\xCD\xE1\xF2\xEB";  // "Mark" with bit 7 set
    EXPECT_EQ(PaneTextWidth(high), PaneTextWidth("Mark"));
    EXPECT_GT(PaneTextWidth(high), 0);

    SetPaneFont(F8x8bold);
    EXPECT_EQ(PaneCharWidth(200), 8);
    EXPECT_EQ(PaneCharWidth(0xE9), 8);
    EXPECT_EQ(PaneTextWidth("\xE9"), PaneCharWidth('i'));  // 233 - 128 = 'i'
    EXPECT_LT(PaneCharWidth('i'), 8);

    SetPaneFont(pgcfnt);
    EXPECT_EQ(PaneCharWidth(0), 2);
    for (int c = 1; c < 32; ++c) EXPECT_EQ(PaneCharWidth(uint8_t(c)), 0) << c;
    for (int c = 32; c < 256; ++c) EXPECT_EQ(PaneCharWidth(uint8_t(c)), 16) << c;
    EXPECT_EQ(PaneTextWidth(bbname[GENESIS][chinese]), 48);  // codes 94..96
    // Codes 128..159 measure as 0..31, which have no width: PaneTextWidth of a proportional
    // Chinese name counts only its other codes, while it is drawn 16 pixels a code.
    const BibleName& name = bbname[ITHESSALONIANS][chinese];
    int expected = 0;
    for (std::size_t i = 1; i <= name.size(); ++i) expected += (name[i] & 127) >= 32 ? 16 : 0;
    EXPECT_LT(expected, 96);
    EXPECT_EQ(PaneTextWidth(name), expected);
    SetProportional(false);
    EXPECT_EQ(PaneTextWidth(name), 96);  // six codes
  });
}

// Spacing is bit 0 of the mode record's flag byte.
TEST_F(PaneTextTest, ProportionalIsBitZeroOfTheFlag) {
  RunVga([] {
    SetPaneFont(FONT07CP);
    ActivePaneMode.SetB(vir::kproportionalfont, 2);
    EXPECT_FALSE(GetProportional());
    EXPECT_EQ(PaneTextWidth("Mark"), 24);
    ActivePaneMode.SetB(vir::kproportionalfont, 3);
    EXPECT_TRUE(GetProportional());
    EXPECT_EQ(PaneTextWidth("Mark"), 21);
  });
}

// A font block placed in static data from its header, widths and glyph bytes.
fontptr PlaceFont(std::vector<uint8_t> header, uint8_t allWidths, std::size_t glyphBytes) {
  std::vector<uint8_t> b(265 + glyphBytes, 0);
  std::copy(header.begin(), header.end(), b.begin());
  for (int c = 1; c < 256; ++c) b[9 + std::size_t(c)] = allWidths;
  return FarOf(PlaceStatic(b.data(), uint32_t(b.size())));
}

TEST_F(PaneTextTest, BlocksThatDoNotFitAreRefused) {
  RunVga([] {
    ASSERT_TRUE(SetPaneFont(FONT14));
    // Not the signature: accepted.
    const fontptr unsigned_ = PlaceFont({'X', 'X', 4, 8, 65, 66, 0, 3, 3, 1}, 8, 2 * 4);
    EXPECT_TRUE(SetPaneFont(unsigned_));
    EXPECT_EQ(GetPaneFont(), unsigned_);
    // Exactly the room it claims, and one byte too little.
    EXPECT_TRUE(SetPaneFont(unsigned_, 265 + 8));
    EXPECT_FALSE(SetPaneFont(FONT14, 1650));
    EXPECT_EQ(GetPaneFont(), unsigned_);
    EXPECT_FALSE(SetPaneFont(unsigned_, 100));  // not even the width table

    // A header claiming 256 codes of 255 rows of 255 bytes: more than the address space.
    const fontptr huge = PlaceFont({'T', 'R', 255, 8, 0, 255, 0, 3, 3, 255}, 8, 0);
    EXPECT_FALSE(SetPaneFont(huge));
    EXPECT_EQ(GetPaneFont(), unsigned_);
    // A block whose glyphs would run past the end of the address space (272 bytes from
    // FFFF:FF00 on).
    const FarPtr nearEnd(0xFFFF, 0xFF00);
    ASSERT_EQ(Memory::Room(nearEnd.Linear()), 272u);
    const uint8_t header[10] = {'T', 'R', 8, 8, 32, 40, 0, 6, 7, 1};
    Mem().Write(nearEnd.Linear(), header, sizeof header);
    EXPECT_FALSE(SetPaneFont(nearEnd));
    Mem().WriteB(nearEnd.Linear() + 5, 32);  // one code of 8 rows: 273 bytes
    EXPECT_FALSE(SetPaneFont(nearEnd));
    Mem().WriteB(nearEnd.Linear() + 2, 7);  // of 7 rows: 272, which fit
    EXPECT_TRUE(SetPaneFont(nearEnd));
    EXPECT_EQ(GetPaneFont(), nearEnd);
    // An empty code range has no glyphs and draws nothing.
    Mem().WriteB(nearEnd.Linear() + 2, 200);
    Mem().WriteB(nearEnd.Linear() + 5, 31);
    EXPECT_TRUE(SetPaneFont(nearEnd));

    // Nil means no font: nothing measured.
    EXPECT_TRUE(SetPaneFont(NilPtr));
    EXPECT_EQ(PaneCharWidth('A'), 0);
    EXPECT_EQ(PaneCharHeight(), 0);
    OutPGTextXY(0, 0, 15, 0, "A");

    // Wide advances: the string width stops at the largest Integer.
    const fontptr wide = PlaceFont({'T', 'R', 1, 255, 1, 255, 0, 0, 0, 1}, 255, 255);
    ASSERT_TRUE(SetPaneFont(wide));
    SetProportional(true);
    EXPECT_EQ(PaneTextWidth(std::string(128, 'A')), 32640);
    EXPECT_EQ(PaneTextWidth(std::string(255, 'A')), 32767);
  });
}

}  // namespace
}  // namespace pane
