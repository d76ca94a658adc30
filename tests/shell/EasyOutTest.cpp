// The smallest program on the toolkit (examples/easyout) run headless: the exit button in
// every adapter's corner ends it with 0 and "BYE..."; Ctrl+Break does the same; an adapter
// with no carried mode and a heap too small for the program end with their aborts.
#include <gtest/gtest.h>

#include <string>

#include "host/Png.h"
#include "support/ProgramTest.h"

namespace pane {
namespace {

class EasyOutTest : public testing::ProgramTest {
 protected:
  EasyOutTest() : ProgramTest("easyout") {}
};

TEST_F(EasyOutTest, TheExitButtonEndsTheProgramOnEveryAdapter) {
  const struct {
    const char* adapter;
    int maxx, maxy;
  } cases[] = {{"vga", 639, 479}, {"ega", 639, 349}, {"cga", 639, 199}, {"herc", 719, 347}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adapter);
    const int bx = c.maxx - 125, by = c.maxy - 25;  // the button frame's corner
    std::string out;
    ASSERT_EQ(Run("idle\nscreenshot shot.png\nclick " + std::to_string(bx + 60) + " " +
                      std::to_string(by + 12) + "\nidle\nidle\n",
                  std::string("--adapter=") + c.adapter, &out),
              0)
        << out;
    EXPECT_NE(out.find("BYE..."), std::string::npos) << out;
    PngImage shot;
    std::string error;
    ASSERT_TRUE(ReadPng((dir_ / "shot.png").string(), shot, &error)) << error;
    auto at = [&](int x, int y) { return shot.pixels.at(std::size_t(y * shot.width + x)); };
    EXPECT_EQ(at(bx, by), 0x000000u);          // the button's outline
    EXPECT_EQ(at(bx + 124, by + 24), 0x000000u);
    EXPECT_NE(at(bx + 1, by + 1), 0x000000u);  // its light edge
  }
}

TEST_F(EasyOutTest, CtrlBreakEndsItToo) {
  for (const char* adapter : {"vga", "ega", "cga", "herc"}) {
    std::string out;
    ASSERT_EQ(Run("idle\nkey Break\nidle\nidle\nidle\n", std::string("--adapter=") + adapter, &out),
              0)
        << adapter << ": " << out;
    EXPECT_NE(out.find("BYE..."), std::string::npos) << adapter << ": " << out;
  }
}

TEST_F(EasyOutTest, TheProgramGoesOnUntilTheButton) {
  // A click beside the button and Esc (a captured key with no callback) end nothing: the
  // script runs out first.
  std::string out;
  EXPECT_EQ(Run("idle\nclick 300 200\nkey Esc\nidle\nidle\n", "", &out), 3) << out;
  EXPECT_EQ(out.find("BYE..."), std::string::npos) << out;
}

TEST_F(EasyOutTest, NoCarriedModeAbortsWithTheGraphicsErrorText) {
  std::string out;
  EXPECT_EQ(Run("idle\n", "--adapter=mda", &out), 253);
  EXPECT_NE(out.find("Program aborted. Device driver file not found (-3)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Return Error code [FFFD--3]"), std::string::npos) << out;
}

}  // namespace
}  // namespace pane
