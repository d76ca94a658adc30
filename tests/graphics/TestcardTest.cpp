// The test card run headless on each adapter: the mode it picks, its live cursor on the
// mouse, Esc ending it, and an adapter without a mode of the carried drivers.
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

class TestcardTest : public testing::ProgramTest {
 protected:
  TestcardTest() : ProgramTest("testcard") {}
};

TEST_F(TestcardTest, RunsOnEachAdapterWithTheCursorOnTheMouse) {
  const struct {
    const char* adapter;
    int width, height;
  } cases[] = {{"vga", 640, 480},  {"ega", 640, 350},  {"cga", 640, 200},
               {"mcga", 640, 200}, {"herc", 720, 348}, {"vga,herc", 640, 480}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.adapter);
    std::string out;
    ASSERT_EQ(Run("idle\nmouse 400 150\nidle\nscreenshot card.png\nkey Esc\n",
                  std::string("--adapter=") + c.adapter, &out),
              0)
        << out;
    EXPECT_NE(out.find("test card done"), std::string::npos) << out;
    PngImage shot;
    std::string error;
    ASSERT_TRUE(ReadPng((dir_ / "card.png").string(), shot, &error)) << error;
    EXPECT_EQ(shot.width, c.width);
    EXPECT_EQ(shot.height, c.height);
    // The arrow's point: its outline pixel black, the pixel inside it the cursor colour.
    auto at = [&](int x, int y) { return shot.pixels.at(std::size_t(y * shot.width + x)); };
    EXPECT_EQ(at(400, 150), 0x000000u);
    EXPECT_NE(at(401, 151), 0x000000u);
  }
}

TEST_F(TestcardTest, AnAdapterWithoutACarriedModeEndsWithTheDriverFileText) {
  std::string out;
  EXPECT_EQ(Run("idle\nkey Esc\n", "--adapter=mda", &out), 253);  // the code -3, low byte
  EXPECT_NE(out.find("Program aborted. Device driver file not found (-3)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Return Error code [FFFD--3]"), std::string::npos) << out;
}

}  // namespace
}  // namespace pane
