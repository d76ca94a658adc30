// The bookpick program run headless with scripts on every adapter, as a user runs it: the
// first screen, the keys, Page Down, a held scroll button and the slider, a click on a row,
// Enter, the exit button and Ctrl+Break; then the hard machines: no mouse driver, little
// conventional memory with the images in extended or expanded memory or the swap file, no
// store at all, and an MDA only. The first and the picked screens are also compared with
// picture fixtures (tests/data/bookpick_screens.txt); with PANE_UPDATE_FIXTURES=1 the test
// rewrites them and leaves the PNGs in the build folder (bookpick-screens/) to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "host/Png.h"
#include "support/PictureFixture.h"
#include "support/ProgramTest.h"

namespace pane {
namespace {

struct Adapter {
  const char* name;
  int maxx, maxy;
  int sw, sh;  // the list's slider column width and scroll button height
};
constexpr Adapter kAdapters[] = {
    {"vga", 639, 479, 12, 10},
    {"ega", 639, 349, 12, 10},
    {"cga", 639, 199, 15, 12},
    {"herc", 719, 347, 15, 12},
};

struct Rect {
  int x, y, x1, y1;
};

const testing::PictureFixture kFixtures("bookpick_screens.txt", "bookpick-screens");

class BookpickTest : public testing::ProgramTest {
 protected:
  BookpickTest() : ProgramTest("bookpick") {}

  // Runs the script on the adapter with the further options; must end with "BYE..." and 0.
  void RunOk(const Adapter& a, const std::string& script, const std::string& options = "") {
    std::string out;
    ASSERT_EQ(Run(script, std::string("--adapter=") + a.name + " " + options, &out), 0) << out;
    EXPECT_NE(out.find("BYE..."), std::string::npos) << out;
  }
  // Runs another program of the build with the script.
  int RunOther(const std::string& name, const std::string& script, const std::string& options,
               std::string* out) {
    const std::string mine = program_;
    program_ = std::string(PANE_BINARY_DIR) + "/" + name;
    const int status = Run(script, options, out);
    program_ = mine;
    return status;
  }
  // The pixels of a and b that differ inside r (outside r when outside is set): how many.
  static int Differ(const PngImage& a, const PngImage& b, Rect r, bool outside = false) {
    if (a.width != b.width || a.height != b.height) return -1;
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        const bool in = x >= r.x && x <= r.x1 && y >= r.y && y <= r.y1;
        if (in != outside && At(a, x, y) != At(b, x, y)) ++n;
      }
    return n;
  }
  static Rect Whole(const Adapter& a) { return {0, 0, a.maxx, a.maxy}; }
  static Rect NameBox() { return {20, 20, 116, 37}; }
  static Rect BottomBox(const Adapter& a) { return {10, a.maxy - 70, 10 + a.maxx / 2, a.maxy - 10}; }
  static Rect List(const Adapter& a) { return {20, 45, 20 + 96 + 22 + a.sw, 187}; }
  // The middle of row k (from 1) of the list, and of the exit button.
  static std::string Row(int k) { return "60 " + std::to_string(55 + (k - 1) * 20); }
  static std::string ExitButton(const Adapter& a) {
    return std::to_string(a.maxx - 65) + " " + std::to_string(a.maxy - 13);
  }

  // The shot compared with its picture fixture.
  static void ExpectFixture(const std::string& key, const PngImage& img) {
    kFixtures.Expect(key, img);
  }
};

TEST_F(BookpickTest, DownThenEnterPicksAndTheScreenUnderTheFrameComesBack) {
  for (const Adapter& a : kAdapters) {
    SCOPED_TRACE(a.name);
    RunOk(a, "idle\nscreenshot first.png\nkey Down\nidle\nscreenshot down.png\nkey Enter\n"
             "idle\nscreenshot picked.png\nclick " + ExitButton(a) + "\nidle\nidle\n");
    const PngImage first = Shot("first.png"), down = Shot("down.png"), picked = Shot("picked.png");
    ExpectFixture(std::string(a.name) + "-first", first);
    ExpectFixture(std::string(a.name) + "-picked", picked);
    // Down: the list and the name box change, nothing else does.
    EXPECT_GT(Differ(first, down, NameBox()), 0);
    EXPECT_GT(Differ(first, down, List(a)), 0);
    EXPECT_EQ(Differ(first, down, {20, 20, List(a).x1, 187}, true), 0);
    // The picked screen is the program's screen before the picker, with the bottom box.
    std::string out;
    ASSERT_EQ(RunOther("easyout", "idle\nscreenshot under.png\nkey Break\nidle\n",
                       std::string("--adapter=") + a.name, &out),
              0)
        << out;
    const PngImage under = Shot("under.png");
    EXPECT_EQ(Differ(picked, under, BottomBox(a), true), 0);
    EXPECT_GT(Differ(picked, under, BottomBox(a)), 0);
  }
}

TEST_F(BookpickTest, AClickOnARowPicksItAtOnce) {
  for (const Adapter& a : kAdapters) {
    SCOPED_TRACE(a.name);
    // The cursor is moved off the bottom box before each shot.
    RunOk(a, "idle\nclick " + Row(3) + "\nmouse 600 60\nidle\nscreenshot clicked.png\n"
             "key Break\nidle\n");
    RunOk(a, "idle\nkey Down\nkey Down\nkey Enter\nmouse 600 60\nidle\n"
             "screenshot entered.png\nkey Break\nidle\n");
    const PngImage clicked = Shot("clicked.png"), entered = Shot("entered.png");
    EXPECT_EQ(Differ(clicked, entered, BottomBox(a)), 0);
    RunOk(a, "idle\nkey Enter\nmouse 600 60\nidle\nscreenshot genesis.png\nkey Break\nidle\n");
    EXPECT_GT(Differ(clicked, Shot("genesis.png"), BottomBox(a)), 0);
  }
}

TEST_F(BookpickTest, PageDownTheHeldScrollButtonAndTheSliderAllReachRevelation) {
  for (const Adapter& a : kAdapters) {
    SCOPED_TRACE(a.name);
    const int cx = List(a).x1 - a.sw / 2;
    const std::string away = "mouse " + std::to_string(a.maxx - 100) + " " + std::to_string(a.maxy / 2) + "\n";
    const std::string end = away + "idle\nscreenshot end.png\nclick " + Row(7) +
                            "\nidle\nscreenshot picked.png\nkey Break\nidle\n";
    const std::string paths[] = {
        "key PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\nkey PgDn\n"
        "key PgDn\nkey PgDn\n",
        "mouse " + std::to_string(cx) + " " + std::to_string(187 - a.sh / 2) +
            "\npress left\nticks 400\nrelease left\n",
        "mouse " + std::to_string(cx) + " " + std::to_string(45 + a.sh + 1 + a.sh / 2) +
            "\npress left\nmouse " + std::to_string(cx) + " 120\nmouse " + std::to_string(cx) +
            " 199\nrelease left\n",
    };
    PngImage endOf[3], pickedOf[3];
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE(i);
      RunOk(a, "idle\nscreenshot first.png\n" + paths[i] + end);
      endOf[i] = Shot("end.png");
      pickedOf[i] = Shot("picked.png");
      EXPECT_GT(Differ(Shot("first.png"), endOf[i], List(a)), 0);
    }
    for (int i = 1; i < 3; ++i) {
      EXPECT_EQ(Differ(endOf[0], endOf[i], List(a)), 0) << i;
      EXPECT_EQ(Differ(pickedOf[0], pickedOf[i], Whole(a)), 0) << i;
    }
    ExpectFixture(std::string(a.name) + "-revelation", pickedOf[0]);
  }
}

TEST_F(BookpickTest, CtrlBreakEndsItAtAnyPoint) {
  const Adapter& a = kAdapters[0];
  for (const std::string steps :
       {"", "key Down\nkey PgDn\n", "mouse 144 182\npress left\nticks 3\n",
        "key Enter\nidle\n"}) {
    SCOPED_TRACE(steps);
    RunOk(a, "idle\n" + steps + "key Break\nidle\nidle\n");
  }
  // While the slider's bar is dragged the break waits for the release.
  RunOk(a, "idle\nmouse 144 60\npress left\nmouse 144 100\nkey Break\nidle\nrelease left\nidle\n");
}

TEST_F(BookpickTest, WithoutAMouseDriverTheKeysDoEverything) {
  for (const Adapter& a : {kAdapters[0], kAdapters[3]}) {
    SCOPED_TRACE(a.name);
    const std::string script = "idle\nscreenshot first.png\nkey PgDn\nkey Down\nkey Enter\nidle\n"
                               "screenshot picked.png\nkey Break\nidle\n";
    RunOk(a, script);
    const PngImage first = Shot("first.png"), picked = Shot("picked.png");
    for (const char* option : {"--no-mouse", "--mouse-iret"}) {
      SCOPED_TRACE(option);
      RunOk(a, script, option);
      // The same screens (the toolkit draws the cursor itself, where it starts).
      EXPECT_EQ(Differ(first, Shot("first.png"), Whole(a)), 0);
      EXPECT_EQ(Differ(picked, Shot("picked.png"), Whole(a)), 0);
    }
  }
}

TEST_F(BookpickTest, LittleConventionalMemoryWorksTheSameWithEveryStore) {
  const Adapter& a = kAdapters[0];
  const std::string script = "idle\nscreenshot first.png\nkey Down\nkey PgDn\nkey Enter\nidle\n"
                             "screenshot picked.png\nkey Break\nidle\n";
  RunOk(a, script);
  const PngImage first = Shot("first.png"), picked = Shot("picked.png");
  const std::filesystem::path c = dir_ / "c";
  for (const std::string options :
       {"--conventional=128", "--conventional=112 --xms=0 --ems=1024", "--conventional=96 --ems=64",
        "--conventional=96 --umb=96", "--conventional=128 --xms=0", "--conventional=112 --xms=0",
        "--conventional=256 --xms=0"}) {
    SCOPED_TRACE(options);
    std::filesystem::remove_all(c);
    std::filesystem::create_directories(c / "TEMP");
    RunOk(a, script, options + " --drive=C:" + c.string());
    EXPECT_EQ(Differ(first, Shot("first.png"), Whole(a)), 0);
    EXPECT_EQ(Differ(picked, Shot("picked.png"), Whole(a)), 0);
    EXPECT_TRUE(std::filesystem::is_empty(c / "TEMP")) << "a swap file was left";
  }
}

TEST_F(BookpickTest, NoStoreForTheImagesAbortsAndLeavesNoSwapFile) {
  const std::filesystem::path c = dir_ / "c";
  std::filesystem::create_directories(c / "TEMP");
  std::string out;
  EXPECT_EQ(Run("idle\nkey Enter\nidle\n", "--xms=0 --disk-free=0 --drive=C:" + c.string(), &out),
            196);
  EXPECT_NE(out.find("VIRTUAL DISK MEMORY ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("BYE..."), std::string::npos) << out;
  EXPECT_TRUE(std::filesystem::is_empty(c / "TEMP"));
}

TEST_F(BookpickTest, AnMdaOnlyGetsTheGraphicsErrorOnTheTextScreen) {
  std::string out;
  EXPECT_EQ(Run("idle\n", "--adapter=mda", &out), 253);
  EXPECT_NE(out.find("Program aborted. Device driver file not found (-3)"), std::string::npos)
      << out;
  EXPECT_NE(out.find("Return Error code [FFFD--3]"), std::string::npos) << out;
}

}  // namespace
}  // namespace pane
