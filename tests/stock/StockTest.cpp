// The stock pieces: fitting a box to the screen, the shadow box and the square button face
// pixel by pixel, text placed by justification and embossed text, the screen background.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/PGraph.h"
#include "shell/PaneMain.h"
#include "stock/PaneStock.h"
#include "text/PaneText.h"
#include "text/TextFixture.h"

namespace pane {
namespace {

using testing::kTextModes;
using testing::ModeCaseName;
using testing::PixelAt;
using testing::Pixels;
using testing::Seen;
using testing::TextModeTest;

// FitSpan rewrites both arguments in place: a start and a length go in, the first and last
// coordinates come out. With 600, 100 and a limit of 639, the end 700 is 61 too far, so the span
// moves back to 539 and ends at 639. Only a span that cannot fit even from 0 is shortened.
TEST(FitSpanTest, ShiftsBackAndCutsOnlyWhatIsLongerThanTheScreen) {
  struct Case {
    uint16_t start, extent, max, from, end;
  };
  // The edges are covered too: 589 + 50 lands exactly on 639 and stays put, and a zero length
  // gives an end equal to the start. In the last case 600 + 65500 would wrap to 564 in 16 bits and
  // pass for a span that fits.
  const Case cases[] = {
      {600, 100, 639, 539, 639},  // QuickFrame at x = 600, w = 100: (539, ..)-(639, ..)
      {10, 50, 639, 10, 60},      {589, 50, 639, 589, 639}, {0, 700, 639, 0, 639},
      {100, 700, 639, 0, 639},    {0, 0, 479, 0, 0},        {479, 0, 479, 479, 479},
      {600, 65500, 639, 0, 639},  // a sum past 65535 is still past the screen
  };
  for (const Case& c : cases) {
    uint16_t s = c.start, e = c.extent;
    FitSpan(s, e, c.max);
    EXPECT_EQ(s, c.from) << c.start << "+" << c.extent;
    EXPECT_EQ(e, c.end) << c.start << "+" << c.extent;
  }
}

// A fixed character width lets the placement arithmetic be tested with no font and no graphics
// mode.
uint16_t Eight(uint8_t) { return 8; }

TEST(PlacePaneTextTest, Justifications) {
  const PaneTextMetrics m{64, 1, 9};  // "ABCDEFGH": eight characters of 8 pixels
  // px, py and skip are the expected position and the number of leading characters dropped. They
  // are not compared when empty is true.
  struct Case {
    int16_t x, y;
    uint16_t horiz, vert;
    int16_t px, py;
    std::size_t skip;
    bool empty;
  };
  // Right subtracts the whole width (100 - 64 = 36), centre half of it (100 - 32 = 68). A start
  // that turns negative this way drops whole characters until it is 0 or more: -22 + 3 * 8 = 2.
  // Bottom subtracts 9 from y, so 20 becomes 11, while 5 would become -4 and the text counts as
  // empty.
  const Case cases[] = {
      {10, 20, LeftText, TopText, 10, 20, 0, false},
      {-5, 20, LeftText, TopText, -5, 20, 0, false},    // left: as given
      {100, 20, RightText, TopText, 36, 20, 0, false},
      {100, 20, CenterText, TopText, 68, 20, 0, false},
      {10, 20, CenterText, TopText, 2, 20, 3, false},   // -22: A, B, C left off
      {32, 20, CenterText, TopText, 0, 20, 0, false},
      {0, 20, RightText, TopText, 0, 20, 8, false},     // every character left off
      {10, 20, LeftText, BottomText, 10, 11, 0, false},
      {10, 5, LeftText, BottomText, 10, 5, 0, true},    // above the screen: nothing
      {10, 20, LeftText, 1, 10, 14, 0, false},          // centre: 1 + 9 / 2 rounds to 6
  };
  for (const Case& c : cases) {
    const PanePlacedText p = PlacePaneText(c.x, c.y, "ABCDEFGH", c.horiz, c.vert, m, Eight);
    EXPECT_EQ(p.empty, c.empty) << c.x << "," << c.y << " " << c.horiz << c.vert;
    if (c.empty) continue;
    EXPECT_EQ(p.x, c.px) << c.x << "," << c.y << " " << c.horiz << c.vert;
    EXPECT_EQ(p.y, c.py) << c.x << "," << c.y << " " << c.horiz << c.vert;
    EXPECT_EQ(p.skip, c.skip) << c.x << "," << c.y << " " << c.horiz << c.vert;
  }
  // A text with no characters at all left of the screen is empty when x stays negative.
  EXPECT_TRUE(PlacePaneText(0, 0, "", RightText, TopText, {10, 1, 9}, Eight).empty);
}

class Stock : public TextModeTest {
 protected:
  // The body runs after PaneMainInit in the same run, so the PG settings a test changes are set
  // after start-up, not before it.
  int RunStock(const std::function<void()>& body) {
    return RunText([&] {
      PaneMainInit();
      body();
    });
  }
};

// The screen in a checker of colours 0 and 5 first, so that pixels left alone show.
void Checker() {
  // The pattern bytes alternate between 0xAA and 0x55, which shifts each row by one pixel against
  // the row above.
  FastPatternBar(0, 0, uint16_t(GetMaxX()), uint16_t(GetMaxY()), 5,
                 {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
}

// The corners passed in include the shadow: the box itself ends two pixels short, at (108, 58),
// and the shadow takes the last two columns and rows. The viewport and colour 3 are set first so
// that the checks at the end can show they outlast the call.
TEST_P(Stock, ShadowBoxPixelByPixel) {
  RunStock([] {
    Checker();
    const std::vector<int> before = Pixels(0, 0, 120, 70);
    SetViewPort(5, 5, 200, 150, true);
    SetColor(3);
    ShadowBox(10, 10, 110, 60);
    for (int y = 0; y <= 70; ++y)
      for (int x = 0; x <= 120; ++x) {
        // The saved pixels lie row by row, 121 to a row for x = 0 to 120.
        int want = before[std::size_t(y * 121 + x)];
        const bool inBox = x >= 10 && x <= 108 && y >= 10 && y <= 58;
        const bool edge = x == 10 || x == 108 || y == 10 || y == 58;
        // Each shadow line starts one pixel further in than the one before, so (10, 59), (10, 60)
        // and (11, 60) must still show the checker.
        const bool shadow = (y == 59 && x >= 11 && x <= 110) || (y == 60 && x >= 12 && x <= 110) ||
                            (x == 109 && y >= 11 && y <= 60) || (x == 110 && y >= 12 && y <= 60);
        if (inBox) want = Seen(edge ? 0 : 15);
        if (shadow) want = Seen(0);
        ASSERT_EQ(PixelAt(x, y), want) << "(" << x << "," << y << ")";
      }
    ViewPortType vp;
    GetViewSettings(vp);
    EXPECT_EQ(vp.x1, 5);
    EXPECT_EQ(vp.y2, 150);
    EXPECT_TRUE(vp.Clip);
    EXPECT_EQ(GetColor(), 3);
  });
}

TEST_P(Stock, ShadowBoxWithAUserPattern) {
  RunStock([] {
    PG.ShadowUserPattern = true;
    PG.ShadowFillPattern = {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0};
    PG.ShadowColor = 15;
    ShadowBox(16, 16, 60, 40);
    // Both 32 and the box's top, 16, are multiples of 8, so y = 32 falls on row 0 of the eight-row
    // pattern and 33 on row 1.
    EXPECT_EQ(PixelAt(20, 32), Seen(15));  // rows 0, 2, 4 .. of the pattern are ink
    EXPECT_EQ(PixelAt(20, 33), 0);
  });
}

// A picture of hex digits per pixel, top row first.
void ExpectPicture(int x0, int y0, const std::vector<std::string>& rows) {
  for (std::size_t j = 0; j < rows.size(); ++j)
    for (std::size_t i = 0; i < rows[j].size(); ++i) {
      const int c = std::stoi(std::string(1, rows[j][i]), nullptr, 16);
      EXPECT_EQ(PixelAt(x0 + int(i), y0 + int(j)), Seen(uint16_t(c)))
          << "(" << x0 + int(i) << "," << y0 + int(j) << ")";
    }
}

TEST_P(Stock, SquareButtonFace) {
  // The light edge is one pixel wide and the dark edge two, except at the ends where they meet:
  // the dark colour takes the outermost pixel of the upper right and lower left corners.
  RunStock([] {
    DrawSquareButton(33, 20, 42, 27);
    ExpectPicture(33, 20, {
                              "0000000000",
                              "0FFFFFFF80",
                              "0F77777880",
                              "0F77777880",
                              "0F77777880",
                              "0F88888880",
                              "0888888880",
                              "0000000000",
                          });
  });
}

TEST_P(Stock, TextAtItsPlaceAndEmbossed) {
  RunStock([] {
    SetPaneFont(FONT14);
    SetColor(4);
    OutPaneTextXY(20, 30, "Easy Out");
    OutPGTextXY(20, 60, 4, GetBkColor(), "Easy Out");
    EXPECT_EQ(Pixels(20, 30, 100, 44), Pixels(20, 60, 100, 74));

    // Embossed text must equal two plain prints, the light one a pixel to the right and then the
    // dark one in place. The order matters because the dark strokes have to cover the light ones
    // where they overlap.
    ShiftText(20, 100, 15, 0, "Easy Out");
    OutPGTextXY(21, 130, 15, GetBkColor(), "Easy Out");
    OutPGTextXY(20, 130, 0, GetBkColor(), "Easy Out");
    EXPECT_EQ(Pixels(20, 100, 100, 114), Pixels(20, 130, 100, 144));
    EXPECT_EQ(GetColor(), 0);
  });
}

TEST_P(Stock, BackgroundIsACheckerWithABorder) {
  RunStock([] {
    ClearPaneScreen();
    const int maxx = GetMaxX(), maxy = GetMaxY();
    for (int x = 0; x <= maxx; x += 7) {
      EXPECT_EQ(PixelAt(x, 0), Seen(15));
      EXPECT_EQ(PixelAt(x, maxy), Seen(15));
    }
    for (int y = 0; y <= maxy; y += 5) {
      EXPECT_EQ(PixelAt(0, y), Seen(15));
      EXPECT_EQ(PixelAt(maxx, y), Seen(15));
    }
    // The odd steps make x and y change parity from sample to sample, so both checker colours are
    // tested. The loops stay inside 1 to max - 1 because the border covers the outermost pixels.
    for (int y = 1; y < maxy; y += 3)
      for (int x = 1; x < maxx; x += 11)
        ASSERT_EQ(PixelAt(x, y), (x + y) % 2 == 0 ? Seen(15) : 0) << x << "," << y;
  });
}

TEST_P(Stock, BackgroundInAFillStyleWithoutBorder) {
  RunStock([] {
    PG.PaneUserPattern = false;
    PG.PaneFillStyle = SolidFill;
    PG.PaneBackColor = 0;
    PG.PaneBorderShow = false;
    // Filling the screen with 15 first means a 0 afterwards can only come from ClearPaneScreen.
    // The two corners would still read 15 if a border were drawn.
    FastBar(0, 0, uint16_t(GetMaxX()), uint16_t(GetMaxY()), 15);
    ClearPaneScreen();
    EXPECT_EQ(PixelAt(0, 0), 0);
    EXPECT_EQ(PixelAt(GetMaxX(), GetMaxY()), 0);
    EXPECT_EQ(PixelAt(101, 100), 0);
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, Stock, ::testing::ValuesIn(kTextModes), ModeCaseName);

}  // namespace
}  // namespace pane
