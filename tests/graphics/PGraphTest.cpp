// The graphics interface: defaults, viewport clipping of lines and bars, fill styles,
// palettes through the video BIOS, leaving graphics, and the result texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GraphicsFixture.h"
#include "graphics/PGIDriver.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

using testing::GraphicsTest;
using testing::PixelAt;
using testing::Pixels;
using testing::ScreenHash;

// Covers the ends of the code range as well as the named errors. Codes outside 0 to -14 fall
// through to the general text with the number in brackets, whether just past the list (-15),
// positive (7) or the lowest 16-bit value, -32768, whose negation does not fit in 16 bits.
TEST(GraphErrorMsgTest, TextsOfEveryCode) {
  const struct {
    int16_t code;
    const char* text;
  } cases[] = {{0, "No error"},
               {-1, "(BGI) graphics not installed"},
               {-2, "Graphics hardware not detected"},
               {-3, "Device driver file not found (-3)"},
               {-4, "Invalid device driver file (-4)"},
               {-5, "Not enough memory to load driver"},
               {-6, "Out of memory in scan fill"},
               {-7, "Out of memory in flood fill"},
               {-8, "Font file not found (-8)"},
               {-9, "Not enough memory to load font"},
               {-10, "Invalid graphics mode for selected driver"},
               {-11, "Graphics error"},
               {-12, "Graphics I/O error"},
               {-13, "Invalid font file (-13)"},
               {-14, "Invalid font number"},
               {-15, "Graphics error (-15)"},
               {7, "Graphics error (7)"},
               {-32768, "Graphics error (-32768)"}};
  // The code is streamed into the failure message, because one loop checks the whole table.
  for (const auto& c : cases) EXPECT_EQ(GraphErrorMsg(c.code).str(), c.text) << c.code;
}

TEST_F(GraphicsTest, GraphDefaultsResetTheDrawingState) {
  RunGfx([] {
    // A recognisable address, set before the mode is entered. The font table is set to nil further
    // down, so finding this address again shows that GraphDefaults restored it.
    DefaultModeFont = FarPtr(0x2000, 0x0008);
    Enter("VGA640x480x16");
    const VideoInfoPtr m = ActivePaneMode;
    // From here to SetPalette each setting is moved off its default, so the checks after
    // GraphDefaults cannot pass on values that were already there.
    m.SetRmwBits(FGXor);
    m.Settransparency(7);
    m.SetJagged(true);
    m.SetPaneFillMask(204);
    m.SetFontTable(NilPtr);
    SetViewPort(5, 5, 20, 20, false);
    SetColor(3);
    SetFillStyle(HatchFill, 2);
    SetPalette(1, 9);
    GraphDefaults();
    EXPECT_EQ(m.RmwBits(), FGNorm);
    EXPECT_EQ(m.transparency(), 0);
    EXPECT_FALSE(m.Jagged());
    EXPECT_EQ(m.PaneFillMask(), 255);
    EXPECT_EQ(m.FontTable(), DefaultModeFont);
    EXPECT_FALSE(m.proportionalfont());
    ViewPortType vp;
    GetViewSettings(vp);
    EXPECT_EQ(vp.x1, 0);
    EXPECT_EQ(vp.y1, 0);
    EXPECT_EQ(vp.x2, 639);
    EXPECT_EQ(vp.y2, 479);
    EXPECT_TRUE(vp.Clip);
    EXPECT_EQ(GetColor(), 15);
    EXPECT_EQ(GetBkColor(), 0);
    uint16_t style = 0, color = 0;
    GetFillSettings(style, color);
    EXPECT_EQ(style, SolidFill);
    EXPECT_EQ(color, 15);
    // The sixteen EGA default registers: colour 6 is 20, which gives brown, and colours 8 to 15
    // are 56 to 63. Register 1 was changed to 9 above and must be back at 1.
    const uint8_t ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(PaletteRegister(i), ega[i]) << i;
    TextSettingsType ts;
    // A wrong value on purpose: reading 0 afterwards shows that GetTextSettings filled the record
    // in.
    ts.Font = 9;
    GetTextSettings(ts);
    EXPECT_EQ(ts.Font, 0);
    EXPECT_EQ(ts.Direction, 0);
    EXPECT_EQ(ts.CharSize, 1);
    EXPECT_EQ(ts.Horiz, LeftText);
    EXPECT_EQ(ts.Vert, TopText);
  });
}

TEST_F(GraphicsTest, GraphDefaultsGiveAModeOfMoreThan200ColoursTheEgaColoursInTheDac) {
  // DAC components run from 0 to 63, so 21, 42 and 63 are one, two and three thirds of full
  // intensity. Colour 6 has its green halved to 21, which makes it brown instead of dark yellow.
  const DacColor ega[16] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                            {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                            {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                            {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
  RunGfx([&] {
    Enter("VGA640x480x16");
    // Register 245 lies in the upper block, 240 to 255, that the wide mode gets below, so a write
    // made in the 16-colour mode would show here.
    SetDacRegister(245, {1, 2, 3});
    GraphDefaults();  // 16 colours: the DAC is left alone
    EXPECT_EQ(DacRegister(245), (DacColor{1, 2, 3}));
    // A made-up mode with 256 colours, enough to pass the limit of 200. It is built into a driver
    // image and registered from memory, so no driver file is needed.
    const ModeSpec wide[] = {{"TEST640x480x256", 1, 640, 480, 8, 8, 256, 1, 0xA000, 80, 10000}};
    const std::vector<uint8_t> image = BuildDriverImage(
        "TEST 256-colour driver", "TEST256", kFamilyEgaVga16, wide, FilledSlots(GREVGA16Family()));
    void* block = GetMem(uint32_t(image.size()) + 32);
    std::copy(image.begin(), image.end(), static_cast<uint8_t*>(block));
    // A failed ASSERT returns from the lambda, so the DAC checks do not run in the wrong mode.
    ASSERT_EQ(RegisterPGIDriver(FarOf(block)), grOk);
    ASSERT_EQ(SetGraphicMode("TEST640x480x256", ""), grOk);
    // Gives the register just above the lower block a known value, so that the last check can tell
    // it was not written.
    SetDacRegister(16, {});
    GraphDefaults();
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(DacRegister(i), ega[i]) << i;
      EXPECT_EQ(DacRegister(240 + i), ega[i]) << 240 + i;
    }
    EXPECT_EQ(DacRegister(16), DacColor{});  // between the two blocks: left alone
  });
}

class CgaPGraphTest : public GraphicsTest {
 protected:
  // The adapter is chosen in the constructor, so it is already set when the test body calls
  // RunGfx.
  CgaPGraphTest() { config.adapter = AdapterKind::CGA; }
};

TEST_F(CgaPGraphTest, TwoColourDefaultsSetTheTranslationTableAndNoPalette) {
  RunGfx([] {
    Enter("CGA640x200x2");
    EXPECT_EQ(GetMaxColor(), 1);
    uint16_t style = 0, color = 0;
    GetFillSettings(style, color);
    EXPECT_EQ(color, 1);
    // The byte each colour number writes in two colours: 0 is dark, 255 is lit, and colour 14
    // gives 170, binary 10101010, which lights every other pixel.
    const uint8_t table[16] = {0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 255, 170, 255};
    for (uint16_t c = 0; c < 16; ++c) {
      // Columns 0 to 7 are exactly one byte of video memory, so the byte read back is the whole
      // pattern with no neighbouring pixels in it.
      FastBar(0, 0, 7, 1, c);
      EXPECT_EQ(MonoReadByte(0), table[c]) << c;
    }
    SetPalette(1, 5);  // no palette in two colours: nothing, and no error
    EXPECT_EQ(GraphResult(), grOk);
  });
}

TEST_F(GraphicsTest, BarsAreSortedMovedByTheViewportAndClipped) {
  RunGfx([] {
    Enter("VGA640x480x16");
    SetFillStyle(SolidFill, 4);
    SetViewPort(100, 100, 199, 199, true);
    // Relative to the window this is 50 to 600 on the screen, and clipping cuts it to 100 to 199.
    // The points below are two inner corners and one pixel beyond each side.
    Bar(-50, -50, 500, 500);
    for (const auto& [x, y, c] : std::vector<std::tuple<int, int, int>>{{100, 100, 4},
                                                                        {199, 199, 4},
                                                                        {99, 150, 0},
                                                                        {200, 150, 0},
                                                                        {150, 99, 0},
                                                                        {150, 200, 0}})
      EXPECT_EQ(PixelAt(x, y), c) << x << "," << y;
    // The hash stands for the whole screen, so the next bar is shown to change nothing anywhere,
    // not only at a few sampled points.
    const uint64_t once = ScreenHash();
    SetFillStyle(SolidFill, 9);
    Bar(200, 200, 300, 300);  // wholly outside the window: nothing
    EXPECT_EQ(ScreenHash(), once);
    // Sorted and moved by 100 this covers 110 to 120 with both ends included, so pixel 121 keeps
    // colour 4 from the first bar.
    Bar(20, 20, 10, 10);  // corners in any order
    EXPECT_EQ(PixelAt(110, 110), 9);
    EXPECT_EQ(PixelAt(120, 120), 9);
    EXPECT_EQ(PixelAt(121, 121), 4);
    // Without clipping the bar still ends at the screen's edge.
    SetViewPort(100, 100, 199, 199, false);
    SetFillStyle(SolidFill, 2);
    // The window's corner still moves the bar: -50 becomes 50, so pixel 49 stays dark. The far
    // corner becomes 1100 and stops at 639 and 479.
    Bar(-50, -50, 1000, 1000);
    EXPECT_EQ(PixelAt(50, 50), 2);
    EXPECT_EQ(PixelAt(639, 479), 2);
    EXPECT_EQ(PixelAt(49, 50), 0);
  });
}

TEST_F(GraphicsTest, FillStylesDrawTheirPatternsAnchoredToTheScreen) {
  RunGfx([] {
    Enter("VGA640x480x16");
    for (uint16_t style = EmptyFill; style <= UserFill; ++style) {
      SCOPED_TRACE(style);
      const FillPatternType user = {0x11, 0x22, 0x44, 0x88, 0x0F, 0xF0, 0x3C, 0xC3};
      if (style == UserFill)
        SetFillPattern(user, 13);
      else
        SetFillStyle(style, 13);
      const FillPatternType& p = style == UserFill ? user : FillPatterns[style];
      // A ground of colour 6 shows that the clear bits of a pattern are painted with 0, not
      // skipped.
      FastBar(0, 0, 100, 100, 6);
      // The bar starts at (3,5), off the 8-pixel grid, so a pattern counted from the bar's corner
      // would fail. Pixel (3,5) must use row 5 and bit 0x10 of the pattern.
      Bar(3, 5, 40, 30);
      for (int y = 5; y <= 30; ++y)
        for (int x = 3; x <= 40; ++x)
          ASSERT_EQ(PixelAt(x, y), (p[y % 8] & (0x80 >> (x % 8))) ? 13 : 0) << x << "," << y;
      EXPECT_EQ(PixelAt(41, 30), 6);
    }
    SetFillStyle(13, 1);
    EXPECT_EQ(GraphResult(), grError);
    SetFillStyle(UserFill, 1);  // the user style is SetFillPattern's
    EXPECT_EQ(GraphResult(), grError);
    // The two refused calls must leave the settings of the loop's last pass, the user pattern in
    // colour 13.
    uint16_t style = 0, color = 0;
    GetFillSettings(style, color);
    EXPECT_EQ(style, UserFill);
    EXPECT_EQ(color, 13);
  });
}

TEST_F(GraphicsTest, LinesAreClippedToTheWindowAndRectanglesDrawEachPixelOnce) {
  RunGfx([] {
    Enter("VGA640x480x16");
    SetViewPort(100, 100, 199, 199, true);
    SetColor(5);
    // On the screen this runs from x 80 to 400 at y 150, of which the window keeps 100 pixels.
    Line(-20, 50, 300, 50);
    EXPECT_EQ(PixelAt(100, 150), 5);
    EXPECT_EQ(PixelAt(199, 150), 5);
    EXPECT_EQ(PixelAt(99, 150), 0);
    EXPECT_EQ(PixelAt(200, 150), 0);
    // On the screen this goes from (0,20) to (400,350). It is at about y 102 in column 100 and y
    // 184 in column 199, so it crosses every column of the window. The count below leaves room for
    // pixels shared with the horizontal line.
    Line(-100, -80, 300, 250);  // a diagonal through the window
    const std::vector<int> all = Pixels(0, 0, 300, 300);
    EXPECT_GE(std::count(all.begin(), all.end(), 5), 100 + 90);  // the two lines' inner parts
    for (int y = 0; y <= 300; ++y)
      for (int x = 0; x <= 300; ++x)
        if (all[std::size_t(y * 301 + x)] != 0) {
          ASSERT_TRUE(x >= 100 && x <= 199 && y >= 100 && y <= 199) << x << "," << y;
        }
    // Under XOR a pixel drawn twice goes back to what it was, so a corner drawn by two sides would
    // read 0 in the checks below.
    ActivePaneMode.SetRmwBits(FGXor);
    const uint64_t before = ScreenHash();
    Rectangle(80, 60, 10, 5);
    EXPECT_EQ(PixelAt(110, 105), 5);
    EXPECT_EQ(PixelAt(180, 160), 5);
    // The same rectangle with its corners swapped must hit the same pixels, which cancels the
    // first one and restores the earlier hash.
    Rectangle(10, 5, 80, 60);
    EXPECT_EQ(ScreenHash(), before);
  });
}

TEST_F(GraphicsTest, PalettesGoThroughTheVideoBios) {
  RunGfx([] {
    // No mode has been entered yet, so these calls give an error and GetMaxColor returns 0.
    EXPECT_EQ(GetMaxColor(), 0);
    EXPECT_EQ(GraphResult(), grError);
    SetPalette(1, 2);
    EXPECT_EQ(GraphResult(), grError);
    EXPECT_EQ(GraphResult(), grOk);  // read once
    Enter("VGA640x480x16");
    SetPalette(3, 0x3F);
    EXPECT_EQ(PaletteRegister(3), 0x3F);
    // Only registers 0 to 15 exist, so 17 is refused.
    SetPalette(17, 1);
    EXPECT_EQ(GraphResult(), grError);
    PaletteType p;
    p.Size = 16;
    // Values 16 to 31 differ from the defaults, so each register shows whether it was written. The
    // skipped register 2 must still hold its default, 2.
    for (int i = 0; i < 16; ++i) p.Colors[i] = int8_t(i + 16);
    p.Colors[2] = -1;  // bit 7: left alone
    SetAllPalette(p);
    EXPECT_EQ(PaletteRegister(1), 17);
    EXPECT_EQ(PaletteRegister(2), 2);
    EXPECT_EQ(PaletteRegister(15), 31);
    SetRGBPalette(5, 10, 20, 30);
    EXPECT_EQ(DacRegister(5), (DacColor{10, 20, 30}));
    // The DAC has 256 registers, so 300 is out of range.
    SetRGBPalette(300, 1, 1, 1);
    EXPECT_EQ(GraphResult(), grError);
  });
}

TEST_F(GraphicsTest, RestoreCrtModeAndCloseGraphBringTheTextScreenBack) {
  RunGfx([] {
    RestoreCrtMode();  // nothing saved yet: nothing happens
    Enter("VGA640x480x16");
    RestoreCrtMode();
    EXPECT_EQ(CurrentVideoMode().layout, VideoLayout::Text);
    // Goes back to graphics after RestoreCrtMode, so that CloseGraph has a graphics mode to leave.
    ASSERT_EQ(InitVideoMode(), grOk);
    CloseGraph();
    EXPECT_EQ(CurrentVideoMode().layout, VideoLayout::Text);
    EXPECT_EQ(CurrentVideoMode().mode, lastmode__);
  });
}

TEST_F(GraphicsTest, AViewportOutsideTheScreenIsRefused) {
  RunGfx([] {
    Enter("VGA640x480x16");
    SetViewPort(10, 10, 700, 20, true);
    EXPECT_EQ(GraphResult(), grError);
    // Unlike Bar, SetViewPort does not sort its corners: a left edge of 30 with a right edge of 20
    // is an error.
    SetViewPort(30, 10, 20, 20, true);
    EXPECT_EQ(GraphResult(), grError);
    ViewPortType vp;
    GetViewSettings(vp);
    // The refused calls must leave the full-screen window in place.
    EXPECT_EQ(vp.x2, 639);
  });
}

}  // namespace
}  // namespace pane
