// The mouse card run headless with a script: the toolkit's cursor on the screenshots where
// the script put the mouse, the button boxes, the fields that change, and the run without a
// driver.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/Png.h"
#include "support/ProgramTest.h"

namespace pane {
namespace {

namespace fs = std::filesystem;

class MousecardTest : public testing::ProgramTest {
 protected:
  MousecardTest() : ProgramTest("mousecard") {}
  static bool SameRows(const PngImage& a, const PngImage& b, int y0, int y1) {
    for (int y = y0; y <= y1; ++y)
      for (int x = 0; x < a.width; ++x)
        if (At(a, x, y) != At(b, x, y)) return false;
    return true;
  }
};

constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0x000000;

TEST_F(MousecardTest, CursorFollowsTheMouseAndTheFieldsFollowTheInput) {
  std::string out;
  ASSERT_EQ(Run("idle\n"
                "screenshot start.png\n"
                "mouse 300 200\n"
                "press left\n"
                "idle\n"
                "screenshot pressed.png\n"
                "release left\n"
                "click 300 200\n"
                "click 300 200\n"
                "key A\n"
                "key Break\n"
                "mouse 5 5\n"
                "idle\n"
                "screenshot after.png\n"
                "key Esc\n",
                "", &out),
            0)
      << out;
  EXPECT_NE(out.find("BYE..."), std::string::npos) << out;

  const PngImage start = Shot("start.png"), pressed = Shot("pressed.png"),
                 after = Shot("after.png");
  ASSERT_EQ(pressed.width, 640);
  const uint32_t bg = At(pressed, 600, 400);
  // The cursor starts where the toolkit puts it and then sits where the mouse went.
  EXPECT_EQ(At(start, 319, 174), kBlack);
  EXPECT_EQ(At(start, 320, 175), kWhite);
  EXPECT_EQ(At(pressed, 300, 200), kBlack);
  EXPECT_EQ(At(pressed, 301, 201), kWhite);
  EXPECT_EQ(At(pressed, 320, 175), bg);
  EXPECT_EQ(At(after, 6, 6), kWhite);
  EXPECT_EQ(At(after, 301, 201), bg);
  // The left box is lit while the button is held, and only then.
  EXPECT_NE(At(pressed, 20, 52), bg);
  EXPECT_EQ(At(start, 20, 52), bg);
  EXPECT_EQ(At(after, 20, 52), bg);
  // Position, last key, breaks and presses were written again (rows 96.. of the fields).
  for (int row : {96, 108, 120, 132}) {
    SCOPED_TRACE(row);
    EXPECT_FALSE(SameRows(pressed, after, row, row + 7));
  }
}

TEST_F(MousecardTest, WithoutADriverTheCursorStillShowsAndStaysPut) {
  std::string out;
  const std::string script =
      "idle\nmouse 300 200\npress left\nidle\nscreenshot card.png\nkey Esc\n";
  ASSERT_EQ(Run(script, "--no-mouse", &out), 0) << out;
  const PngImage none = Shot("card.png");
  ASSERT_EQ(Run(script, "", &out), 0) << out;
  const PngImage driver = Shot("card.png");
  const uint32_t bg = At(none, 600, 400);
  EXPECT_EQ(At(none, 320, 175), kWhite);
  EXPECT_EQ(At(none, 301, 201), bg);
  EXPECT_EQ(At(none, 20, 52), bg);
  EXPECT_FALSE(SameRows(none, driver, 28, 35));  // "NO MOUSE DRIVER"
}

}  // namespace
}  // namespace pane
