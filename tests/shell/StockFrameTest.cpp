// The stock frames and buttons on the frame stack: QuickFrame fitted to the screen and
// dropped again, a square button pressed and released under a covering frame, buttons with a
// text or a picture and their click areas, and the exit button's frame in every mode.
#include <gtest/gtest.h>

#include <vector>

#include "events/ClickAreas.h"
#include "frames/PaneUnit.h"
#include "graphics/PGraph.h"
#include "menus/PaneMenu.h"
#include "shell/PaneMain.h"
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

class StockFrames : public TextModeTest {
 protected:
  int RunFrames(const std::function<void()>& body) {
    return Run([&] {
      StartPaneUnits();
      EasyPane();
      if (!::testing::Test::HasFatalFailure()) body();
    });
  }
};

TEST_P(StockFrames, QuickFrameFitsTheScreenAndDropsCleanly) {
  RunFrames([] {
    const int maxx = GetMaxX(), maxy = GetMaxY();
    const std::vector<int> before = Pixels(0, 0, maxx, maxy);
    ImageStkPtr fs = nullptr;
    QuickFrame(fs, uint16_t(maxx - 39), 20, 100, 60);  // x = 600 on a 640-pixel screen
    ASSERT_EQ(fs, StackPtr);
    EXPECT_EQ(fs->x, maxx - 100);
    EXPECT_EQ(fs->x1, maxx);
    EXPECT_EQ(fs->y, 20);
    EXPECT_EQ(fs->y1, 80);
    EXPECT_EQ(fs->MsPtr, nullptr);
    EXPECT_EQ(PixelAt(maxx - 100, 20), 0);           // the box's corner
    EXPECT_EQ(PixelAt(maxx - 99, 21), Seen(15));     // inside
    EXPECT_EQ(PixelAt(maxx, 80), 0);                 // the shadow's corner
    EXPECT_EQ(PixelAt(maxx, 20), before[std::size_t(20 * (maxx + 1) + maxx)]);  // untouched
    EXPECT_EQ(GetColor(), 0);
    DropStackImage(fs);
    EXPECT_EQ(Pixels(0, 0, maxx, maxy), before);

    QuickFrame(fs, 30, 40, uint16_t(maxx + 200), 10);  // wider than the screen
    EXPECT_EQ(fs->x, 0);
    EXPECT_EQ(fs->x1, maxx);
    uint16_t x = 5, y = 5, w = uint16_t(maxx + 1), h = 3;
    FitFrame(x, y, w, h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(w, maxx);
  });
}

uint16_t Nothing(ImageStkPtr, MsClickPtr) { return 0; }

TEST_P(StockFrames, PressAndReleaseLeaveTheButtonAsDrawnEvenUnderAnotherFrame) {
  RunFrames([] {
    PushImage(40, 40, 200, 120);
    const ImageStkPtr fs = StackPtr;
    FastBar(40, 40, 200, 120, 3);
    DefineSquareButtonText(fs, 10, 10, 100, 40, 5, 2, "Press", Nothing);
    const MsClickPtr ms = GetLastMSPtr(fs);
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->ms.x, 10);
    EXPECT_EQ(ms->ms.y1, 40);
    EXPECT_TRUE(ms->msactive);
    EXPECT_FALSE(ms->senseactivate);
    EXPECT_EQ(ms->entrycallproc, &Nothing);
    const std::vector<int> drawn = Pixels(50, 50, 140, 80);

    // A frame over the button's right half.
    PushImage(100, 30, 220, 100);
    const ImageStkPtr cover = StackPtr;
    FastBar(100, 30, 220, 100, 5);
    const std::vector<int> covered = Pixels(50, 50, 140, 80);

    PressSquareButton(fs, ms);
    EXPECT_EQ(Pixels(100, 30, 220, 100), std::vector<int>(121 * 71, Seen(5)));  // cover kept
    ReleaseSquareButton(fs, ms);
    EXPECT_EQ(Pixels(50, 50, 140, 80), covered);
    HideImage(cover);
    EXPECT_EQ(Pixels(50, 50, 140, 80), drawn);

    // Pressed, the face moved one pixel right and down with dark upper and left edges.
    PressSquareButton(fs, ms);
    EXPECT_NE(Pixels(50, 50, 140, 80), drawn);
    EXPECT_EQ(PixelAt(51, 60), Seen(8));
    EXPECT_EQ(PixelAt(70, 51), Seen(8));
    ReleaseSquareButton(fs, ms);
    EXPECT_EQ(Pixels(50, 50, 140, 80), drawn);
  });
}

TEST_P(StockFrames, AButtonWithAPicture) {
  RunFrames([] {
    PushImage(40, 40, 120, 100);
    const ImageStkPtr fs = StackPtr;
    DefineSquareButtonClick(fs, 0, 0, 14, 14, 3, 4, ImageWFUP, Nothing);
    // Columns and rows count from 1: the tip at (X + px + 3, Y + py), the base row of seven
    // pixels three rows lower, the face below it.
    EXPECT_EQ(PixelAt(40 + 3 + 3, 40 + 4), 0);
    EXPECT_EQ(PixelAt(40 + 3 + 2, 40 + 4), Seen(7));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(PixelAt(40 + 3 + i, 40 + 4 + 3), 0) << i;
    EXPECT_EQ(PixelAt(40 + 3 + 3, 40 + 4 + 4), Seen(7));
    EXPECT_EQ(GetLastMSPtr(fs)->ms.x1, 14);
  });
}

TEST_P(StockFrames, TheExitButtonSitsInTheLowerRightCorner) {
  RunFrames([] {
    EasyOut();
    const int maxx = GetMaxX(), maxy = GetMaxY();
    const ImageStkPtr fs = StackPtr;
    ASSERT_NE(fs, nullptr);
    EXPECT_EQ(fs->x, maxx - 125);
    EXPECT_EQ(fs->y, maxy - 25);
    EXPECT_EQ(fs->x1, maxx);
    EXPECT_EQ(fs->y1, maxy);
    const MsClickPtr ms = GetLastMSPtr(fs);
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->ms.x, 0);
    EXPECT_EQ(ms->ms.y, 0);
    EXPECT_EQ(ms->ms.x1, 124);
    EXPECT_EQ(ms->ms.y1, 24);
    EXPECT_EQ(ms->entrycallproc, &Quit);
    EXPECT_EQ(PixelAt(maxx - 125, maxy - 25), 0);       // the button's outline
    EXPECT_EQ(PixelAt(maxx - 124, maxy - 24), Seen(15));  // its light edge
    EXPECT_EQ(PixelAt(maxx - 2, maxy - 2), Seen(8));     // its dark edge
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, StockFrames, ::testing::ValuesIn(kTextModes), ModeCaseName);

}  // namespace
}  // namespace pane
