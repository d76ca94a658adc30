// The guide's tutorial programs (examples/guide/stepN.cpp, built as guideN) run headless with
// the scripts that make the guide's pictures, on every adapter: each ends as it should and each
// screenshot matches its picture fixture (tests/data/guide_screens.txt; with
// PANE_UPDATE_FIXTURES=1 the test rewrites them and leaves the PNGs in the build folder,
// guide-screens/, to look at). Then what step 5 teaches: baskets drawn while the note covers
// them show when it is dragged away, exactly as if they had been drawn in the open; and the
// stand runs in as little memory as the book picker.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/Png.h"
#include "support/PictureFixture.h"
#include "support/ProgramTest.h"

namespace pane {
namespace {

using testing::HashOf;
using testing::UpdatingFixtures;

const testing::PictureFixture kFixtures("guide_screens.txt", "guide-screens");

std::string ReadFile(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The files the script's screenshot lines write, in order.
std::vector<std::string> ShotsOf(const std::string& script) {
  std::vector<std::string> shots;
  std::istringstream in(script);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("screenshot ", 0) == 0) shots.push_back(line.substr(11));
  return shots;
}

class GuideTest : public testing::ProgramTest {
 protected:
  GuideTest() : ProgramTest("guide1") {}

  void SetUp() override {
    ProgramTest::SetUp();
    std::filesystem::create_directory(dir_ / "docs");  // the scripts write docs/guideN.png
  }

  int RunStep(int step, const std::string& script, const std::string& options, std::string* out) {
    program_ = std::string(PANE_BINARY_DIR) + "/guide" + std::to_string(step);
    return Run(script, options, out);
  }
  static void ExpectFixture(const std::string& key, const PngImage& img) {
    kFixtures.Expect(key, img);
  }
};

TEST_F(GuideTest, EveryStepRunsItsScriptToThePicturesOnEveryAdapter) {
  const std::string guide = std::string(PANE_SOURCE_DIR) + "/examples/guide/";
  for (const char* adapter : {"vga", "ega", "cga", "herc"}) {
    for (int step = 1; step <= 6; ++step) {
      SCOPED_TRACE(std::string(adapter) + " step " + std::to_string(step));
      const std::string script = ReadFile(guide + "step" + std::to_string(step) + ".script");
      std::vector<std::string> shots = ShotsOf(script);
      ASSERT_FALSE(shots.empty());
      std::string options = std::string("--adapter=") + adapter;
      if (step == 6) {  // it ends on the text screen, taken once the program has ended
        options += " --screenshot=docs/guide6.png";
        shots.push_back("docs/guide6.png");
      }
      std::string out;
      ASSERT_EQ(RunStep(step, script, options, &out), 0) << out;
      // Steps 1 to 5 end through Quit, step 6 through its own loop and the error log.
      EXPECT_NE(out.find(step == 6 ? "Sold 5 baskets of Plums." : "BYE..."), std::string::npos)
          << out;
      for (const std::string& shot : shots) {
        const std::string stem = std::filesystem::path(shot).stem().string();
        const PngImage img = Shot(shot);
        ExpectFixture(std::string(adapter) + "-" + stem, img);
        // The guide shows the VGA pictures: they must be today's.
        if (std::string(adapter) == "vga" && !UpdatingFixtures()) {
          PngImage shown;
          std::string error;
          ASSERT_TRUE(ReadPng(std::string(PANE_SOURCE_DIR) + "/" + shot, shown, &error)) << error;
          EXPECT_EQ(HashOf(shown), HashOf(img)) << shot << " is out of date: make screenshot";
        }
      }
    }
  }
}

TEST_F(GuideTest, BasketsDrawnUnderTheNoteShowWhenItIsDraggedAway) {
  // Plums, then five baskets while the note covers the shelf, then the note dragged off; and
  // the note dragged off first, then the same baskets in the open.
  const std::string plums = "idle\nclick 280 103\n", add = "click 80 80\n";
  const std::string drag = "mouse 100 136\npress left\nmouse 260 90\nmouse 420 40\nrelease left\n";
  const std::string end = "mouse 600 150\nidle\nscreenshot ";
  std::string out;
  for (int step : {5, 6}) {
    SCOPED_TRACE(step);
    const std::string quit = step == 5 ? "key Break\nidle\n" : "click 185 80\nidle\n";
    ASSERT_EQ(RunStep(step, plums + add + add + add + add + add + drag + end + "under.png\n" + quit,
                      "", &out),
              0)
        << out;
    ASSERT_EQ(RunStep(step, plums + drag + add + add + add + add + add + end + "open.png\n" + quit,
                      "", &out),
              0)
        << out;
    const PngImage under = Shot("under.png"), open = Shot("open.png");
    EXPECT_EQ(under.pixels, open.pixels);
  }
  // Ctrl+Break ends step 6 through the same way out as Close.
  ASSERT_EQ(RunStep(6, "idle\nkey Break\nidle\n", "", &out), 0) << out;
  EXPECT_NE(out.find("Sold 0 baskets of Apples."), std::string::npos) << out;
}

TEST_F(GuideTest, TheStandRunsInTheMemoryThePickerRunsIn) {
  // 112 KB of conventional memory: the images go to extended memory, and the screens are the
  // same as on a full machine.
  const std::string guide = std::string(PANE_SOURCE_DIR) + "/examples/guide/";
  std::string out;
  ASSERT_EQ(RunStep(6, ReadFile(guide + "step6.script"), "--conventional=112", &out), 0) << out;
  EXPECT_NE(out.find("Sold 5 baskets of Plums."), std::string::npos) << out;
  ExpectFixture("vga-guide6-stand", Shot("docs/guide6-stand.png"));
}

}  // namespace
}  // namespace pane
