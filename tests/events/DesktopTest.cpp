// The desktop example run headless with scripts: frames dragged across others, moves with
// the keys (Shift steps, Esc cancels), the highlight button and a double press. After each
// scenario the screen must equal what the desktop draws afresh for the same arrangement (F5
// drops every frame and draws them again where they stand), and the frames must be where the
// input put them.
#include <gtest/gtest.h>

#include <string>

#include "host/Png.h"
#include "support/ProgramTest.h"

namespace pane {
namespace {

class DesktopTest : public testing::ProgramTest {
 protected:
  DesktopTest() : ProgramTest("desktop") {}
  // Runs the scenario, then shots before and after a fresh drawing, then quits.
  void Scenario(const std::string& steps, const std::string& options = "") {
    std::string out;
    const std::string script = "idle\nscreenshot start.png\n" + steps +
                               "idle\nscreenshot before.png\nkey F5\nscreenshot after.png\n"
                               "click 600 468\n";
    ASSERT_EQ(Run(script, options, &out), 0) << out;
    start = Shot("start.png");
    before = Shot("before.png");
    after = Shot("after.png");
    ASSERT_EQ(before.width, after.width);
    int differ = 0;
    for (std::size_t i = 0; i < before.pixels.size(); ++i) differ += before.pixels[i] != after.pixels[i];
    EXPECT_EQ(differ, 0) << "pixels that differ from a fresh drawing";
  }
  // The colour of a frame's title bar at (x, y) on a shot: the Buttons frame's title at start.
  uint32_t Title() const { return At(start, 300, 85); }
  uint32_t Desk() const { return At(start, 5, 300); }

  PngImage start, before, after;
};

// At 640x480 the frames start at Counter (40, 30)-(280, 104), Buttons (200, 80)-(440, 170),
// Clock (360, 150)-(600, 208), bottom to top, over the status line (0, 457)-(639, 479).

TEST_F(DesktopTest, DragAFrameAcrossTwoOthersAndDropIt) {
  Scenario("mouse 50 35\npress left\nmouse 200 120\nmouse 360 200\nmouse 380 300\n"
           "release left\nmouse 620 440\n");
  // Counter's title moved from (40, 30) to (370, 295).
  EXPECT_EQ(At(before, 45, 33), Desk());
  EXPECT_EQ(At(before, 375, 298), Title());
}

TEST_F(DesktopTest, DragWithTheRightButtonAnywhereOnAFrame) {
  Scenario("mouse 400 190\npress right\nmouse 300 300\nrelease right\nmouse 620 440\n");
  // Clock moved by (-100, 110): its title from (360, 150) to (260, 260).
  EXPECT_EQ(At(before, 590, 153), Desk());
  EXPECT_EQ(At(before, 265, 263), Title());
}

TEST_F(DesktopTest, EscCancelsAKeyboardMove) {
  Scenario("mouse 620 440\nkey F2\nkey Right\nkey Down\nkey Down\nkey Esc\nmouse 610 430\n"
           "mouse 620 440\n");
  EXPECT_EQ(At(before, 365, 153), Title());  // Clock stays where it was
  EXPECT_EQ(At(before, 362, 206), At(start, 362, 206));
  EXPECT_EQ(At(before, 598, 152), At(start, 598, 152));
  EXPECT_EQ(At(before, 362 + 12, 209 + 16), Desk());
}

TEST_F(DesktopTest, ShiftCursorKeysMoveInSmallSteps) {
  Scenario("mouse 620 440\nkey F2\nkeydown Shift\nkey Left\nkey Left\nkey Up\nkeyup Shift\n"
           "key Left\nkey Enter\nmouse 610 430\nmouse 620 440\n");
  // Clock moved left by 2 + 2 + 12 and up by 1: from (360, 150) to (344, 149).
  EXPECT_EQ(At(before, 343, 190), Desk());
  EXPECT_EQ(At(before, 345, 150), Title());
  EXPECT_EQ(At(before, 590, 160), Desk());
}

TEST_F(DesktopTest, TheHighlightButtonCountsOnlyReleasesOverIt) {
  // Press me at Buttons (206, 102)-(356, 116); dragged off before the release, then pressed
  // and released over it.
  Scenario("mouse 250 108\npress left\nmouse 250 140\nrelease left\nclick 250 108\n"
           "mouse 620 440\n");
}

TEST_F(DesktopTest, ADoublePressAndTheCounter) {
  Scenario("click 250 140\nclick 250 140\nmouse 100 60\nclick 100 60\nkey Esc\n"
           "mouse 620 440\n");
}

TEST_F(DesktopTest, RunsWithEveryAdapter) {
  for (const char* adapter : {"ega", "cga", "mcga", "herc", "hercplus", "incolor"}) {
    std::string out;
    ASSERT_EQ(Run("idle\nmouse 60 40\npress right\nmouse 200 100\nrelease right\nkey F3\n"
                  "idle\nscreenshot before.png\nkey F5\nscreenshot after.png\nclose\n",
                  std::string("--adapter=") + adapter, &out),
              0)
        << adapter << ": " << out;
    const PngImage b = Shot("before.png"), a = Shot("after.png");
    EXPECT_EQ(b.pixels, a.pixels) << adapter;
  }
}

}  // namespace
}  // namespace pane
