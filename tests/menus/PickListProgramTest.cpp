// The picklist example (examples/picklist) run headless: a row clicked, the keys and Enter,
// the drop-down field opened and picked from, each pick shown; the exit button ends it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Png.h"
#include "support/ProgramTest.h"

namespace pane {
namespace {

class PicklistProgram : public testing::ProgramTest {
 protected:
  PicklistProgram() : ProgramTest("picklist") {}
  // The pixels of a screen rectangle of a screenshot.
  std::vector<uint32_t> Region(const std::string& file, int x, int y, int x1, int y1) {
    PngImage shot;
    std::string error;
    EXPECT_TRUE(ReadPng((dir_ / file).string(), shot, &error)) << error;
    std::vector<uint32_t> v;
    for (int j = y; j <= y1 && !shot.pixels.empty(); ++j)
      for (int i = x; i <= x1; ++i) v.push_back(shot.pixels.at(std::size_t(j * shot.width + i)));
    return v;
  }
};

TEST_F(PicklistProgram, TheExampleScriptPicksFromBothAndEndsWithTheButton) {
  std::ifstream in(std::string(PANE_SOURCE_DIR) + "/examples/picklist/pick.script");
  std::stringstream script;
  script << "idle\nscreenshot start.png\n" << in.rdbuf();
  std::string out;
  ASSERT_EQ(Run(script.str(), "", &out), 0) << out;
  EXPECT_NE(out.find("BYE..."), std::string::npos) << out;
  // The "Picked:" line below the list, and the field.
  const auto picked = [&](const char* f) { return Region(f, 20, 198, 420, 212); };
  const auto field = [&](const char* f) { return Region(f, 201, 51, 290, 65); };
  EXPECT_NE(picked("start.png"), picked("picked-list.png"));
  EXPECT_NE(picked("picked-list.png"), picked("picked-month.png"));
  EXPECT_EQ(field("start.png"), field("picked-list.png"));
  EXPECT_NE(field("picked-list.png"), field("picked-month.png"));
}

TEST_F(PicklistProgram, ItRunsOnEveryAdapter) {
  for (const char* adapter : {"ega", "cga", "herc"}) {
    std::string out;
    ASSERT_EQ(Run("idle\nkey Down\nkey PgDn\nkey Enter\nidle\nkey Break\nidle\nidle\n",
                  std::string("--adapter=") + adapter, &out),
              0)
        << adapter << ": " << out;
    EXPECT_NE(out.find("BYE..."), std::string::npos) << adapter << ": " << out;
  }
}

}  // namespace
}  // namespace pane
