// The headless runner: script parsing and its errors, the turn-by-turn carrying out of
// commands on the virtual clock, the end of the script or of the program, screenshots as PNG
// with their pixel aspect, and the host options of HostMain.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Headless.h"
#include "host/HostMain.h"
#include "host/Png.h"
#include "host/Script.h"
#include "host/TextFonts.h"
#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/devices/Keyboard.h"
#include "platform/core/Machine.h"
#include "platform/devices/MouseHardware.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"

namespace pane {
namespace {

namespace fs = std::filesystem;

// The files of a test process live in one directory of its own, removed when it ends.
const fs::path& TestDir() {
  // The directory is made on the first call and shared from then on. mkdtemp writes the unique
  // name over the X's in place, so it needs the writable string. Without a directory the file
  // tests cannot work, so the process aborts.
  static const fs::path dir = [] {
    std::string tmpl = (fs::temp_directory_path() / "pane_headless_XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) std::abort();
    return fs::path(tmpl);
  }();
  return dir;
}
// GoogleTest runs an environment's TearDown after the last test, so files from one test stay on
// disk while the later ones run.
struct RemoveTestDir : ::testing::Environment {
  void TearDown() override { fs::remove_all(TestDir()); }
};
// The initialiser registers the environment before main starts the tests. GoogleTest takes
// ownership of the object, so it must not be deleted here. The variable exists just to make that
// call happen.
[[maybe_unused]] auto* const g_removeTestDir = ::testing::AddGlobalTestEnvironment(new RemoveTestDir);

std::string TempPath(const std::string& name) { return (TestDir() / name).string(); }

// For scripts that must be valid. An ASSERT cannot be used in a function that returns a value, so
// after a failed parse the caller still gets the vector, possibly empty.
std::vector<ScriptStep> Parse(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::string why;
  EXPECT_TRUE(ParseScript(text, steps, &why)) << why;
  return steps;
}

// The mode number widens to 16 bits, which leaves AH at 0, the BIOS function that sets a video
// mode. Mode 0x12, for example, gives AX = 0x0012.
void SetMode(uint8_t mode) {
  Registers r;
  r.ax = mode;
  Intr(0x10, r);
}

// A key from the BIOS, waiting for it.
uint16_t ReadKey() {
  // Function 0 of interrupt 0x16 blocks until a key is there and takes it from the buffer. The
  // scan code comes back in AH and the character in AL.
  Registers r;
  r.ax = 0x0000;
  Intr(0x16, r);
  return r.ax;
}

TEST(ScriptTest, ParsesEveryCommandAndExpandsClicks) {
  const auto steps = Parse(
      "# a comment line\n"
      "key Enter\n"
      "KEY ctrl+break   # trailing comment\n"
      "keydown Up\n"
      "keyup up\n"
      "\n"
      "mouse 10 20\n"
      "press right\n"
      "release RIGHT\n"
      "click 3 4 middle\n"
      "ticks 5\n"
      "idle\n"
      "screenshot out.png");
  using K = ScriptStep::Kind;
  // Eleven commands give thirteen steps, because the click becomes a move, a press and a release.
  // Comments and blank lines give no step.
  const std::vector<K> kinds = {K::Key,   K::Key,   K::KeyDown, K::KeyUp,   K::Mouse,
                                K::Press, K::Release, K::Mouse, K::Press,   K::Release,
                                K::Ticks, K::Idle,  K::Screenshot};
  // This has to be an ASSERT: the checks below index up to steps[12].
  ASSERT_EQ(steps.size(), kinds.size());
  for (std::size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(steps[i].kind, kinds[i]) << i;
  // A modifier keeps the spelling it had in the script, so "ctrl" stays in lower case. Ctrl is put
  // in front when the script left it out, as the two lines below show.
  EXPECT_EQ(steps[1].text, "ctrl+Pause");  // Break is Ctrl+Pause
  EXPECT_EQ(Parse("key Break\n")[0].text, "Ctrl+Pause");
  EXPECT_EQ(Parse("key Shift+Break\n")[0].text, "Ctrl+Shift+Pause");
  EXPECT_EQ(steps[1].line, 3);
  EXPECT_EQ(steps[4].x, 10);
  EXPECT_EQ(steps[4].y, 20);
  EXPECT_EQ(steps[5].button, kMouseRight);
  EXPECT_EQ(steps[8].button, kMouseMiddle);
  EXPECT_EQ(steps[8].line, 10);
  EXPECT_EQ(steps[10].count, 5u);
  EXPECT_EQ(steps[12].text, "out.png");
}

TEST(ScriptTest, BadLinesAreReportedWithTheirNumber) {
  // Each error is the start of the expected message, so the wording after it may vary. February
  // 30th and hour 24 are refused as dates, and a start line is refused once a command came before
  // it. The overlong line is a short command with a comment of 5000 characters, so comments count
  // towards the length limit.
  const struct {
    std::string text;
    const char* error;
  } cases[] = {
      {"key Enter\nkey NoSuchKey\n", "line 2: unknown key"},
      {"key\n", "line 1: key needs one key name"},
      {"keydown Ctrl+A\n", "line 1: unknown key"},  // a chord is not one key
      {"\n\nmouse 1\n", "line 3: mouse needs X Y"},
      {"mouse 1 two\n", "line 1: bad coordinates"},
      {"mouse 1 2000000\n", "line 1: bad coordinates"},
      {"screenshot x.jpg\n", "line 1: screenshot \"x.jpg\": the file name must end in .png"},
      {"screenshot /nonexistent/dir/x.png\n", "line 1: screenshot \"/nonexistent/dir/x.png\": /nonexistent/dir is not"},
      {"key \x1b[2J\n", "line 1: unknown key \"\\x1B[2J\""},  // a terminal control, escaped
      {"ju\x7fmp\n", "line 1: unknown command \"ju\\x7Fmp\""},
      {"close now\n", "line 1: close takes nothing"},
      {"start 2024-02-30 10:00:00\n", "line 1: start needs a date"},
      {"start 2024-02-29 24:00:00\n", "line 1: start needs a date"},
      {"ticks 1\nstart 2024-02-29 10:00:00\n", "line 2: start must come before"},
      {"ticks 1 #" + std::string(5000, 'x') + "\n", "line 1: longer than 4096"},
      {"click 1 2 sideways\n", "line 1: unknown button"},
      {"press\n", "line 1: press needs left, right or middle"},
      {"ticks many\n", "line 1: ticks needs a count"},
      {"idle now\n", "line 1: idle takes nothing"},
      {"screenshot\n", "line 1: screenshot needs one file name"},
      {"# ok\njump 3\n", "line 2: unknown command \"jump\""},
      {"key Ctrl+\n", "line 1: unknown key"},
  };
  for (const auto& c : cases) {
    // One step is put in beforehand, so the size check below notices both a cleared vector and
    // steps added from the lines before the bad one.
    std::vector<ScriptStep> steps = {ScriptStep{}};
    std::string why;
    EXPECT_FALSE(ParseScript(c.text, steps, &why)) << c.text;
    // rfind with position 0 can match nowhere but at the start, so this is a prefix test.
    EXPECT_EQ(why.rfind(c.error, 0), 0u) << c.text << " gave " << why;
    EXPECT_EQ(steps.size(), 1u);  // nothing kept
  }
}

// Parse errors get the path in front of the line number. A file that cannot be opened is reported
// in words of its own.
TEST(ScriptTest, LoadScriptNamesTheFile) {
  const std::string path = TempPath("bad.txt");
  std::ofstream(path) << "ticks 1\nwobble\n";
  std::vector<ScriptStep> steps;
  std::string why;
  EXPECT_FALSE(LoadScript(path, steps, &why));
  EXPECT_EQ(why, path + ": line 2: unknown command \"wobble\"");
  EXPECT_FALSE(LoadScript(TempPath("missing.txt"), steps, &why));
  EXPECT_NE(why.find("cannot be read"), std::string::npos);
}

// The base configuration of the runs below. With the virtual clock, time is counted in ticks that
// the runner lets pass, which makes the tick counts in these tests checkable.
MachineConfig Quiet() {
  MachineConfig c;
  c.echoConsole = false;
  c.clock = ClockMode::Virtual;
  return c;
}

TEST(HeadlessTest, ProgramEndingFirstGivesItsStatus) {
  // A tick is about 55 ms, so Delay(200) is over after about 4 of the 100 ticks. The program ends
  // well before the script, and its Halt code becomes the result.
  const int status = RunHeadless(Quiet(), Parse("ticks 100\n"), "", [] {
    Delay(200);  // waits on time: the runner lets ticks pass
    Halt(7);
  });
  EXPECT_EQ(status, 7);
}

// Set by the exit procedure, which is a plain function and cannot capture a local variable of the
// test.
bool g_exitRan = false;
void MarkExit() { g_exitRan = true; }

TEST(HeadlessTest, ScriptEndingFirstEndsTheProgramThroughItsExitProcedures) {
  testing::internal::CaptureStderr();
  const int status = RunHeadless(Quiet(), Parse("ticks 2\n"), "", [] {
    ExitProc = MarkExit;
    // The loop has no way out of its own, so the run can end just by the runner stopping the
    // program while it waits here. Status 3 and the flag show that the exit procedures still ran.
    for (;;) WaitForInterrupt();  // waits for ever
  });
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 3);
  EXPECT_TRUE(g_exitRan);
  EXPECT_NE(err.find("script ended before the program"), std::string::npos);
}

TEST(HeadlessTest, TicksPassOneAtATimeAndIdleSettles) {
  const std::string shot = TempPath("t.png");
  uint64_t atShot = 0, last = 0;
  RunHeadless(Quiet(), Parse("ticks 10\nscreenshot " + shot + "\nidle\n"), "", [&] {
    for (;;) {
      WaitForInterrupt();
      // Overwritten on each turn, so when the run is over it holds the tick count at which the
      // program was stopped.
      last = TheMachine().pit().RaisedTicks();
      // Zero stands for "not seen yet". That works because the screenshot cannot come before the
      // ten ticks have passed.
      if (!atShot && fs::exists(shot)) atShot = last;
    }
  });
  // The screenshot came after the ten ticks (the program sees it one turn later).
  EXPECT_GE(atShot, 10u);
  EXPECT_LE(atShot, 11u);
  // `idle`, then the end of the script, each wait for a quiet second.
  EXPECT_GE(last, 10u + 2 * HeadlessRunner::kQuietTicks - 2);
  EXPECT_LE(last, 10u + 2 * HeadlessRunner::kQuietTicks + 2);
}

// The last bar is drawn at tick 39, and the quiet period starts again with each change. The
// screenshot therefore cannot come before tick 39 + kQuietTicks.
TEST(HeadlessTest, IdleWaitsWhileTheScreenKeepsChanging) {
  uint64_t ticksAtShot = 0;
  const std::string shot = TempPath("anim.png");
  RunHeadless(Quiet(), Parse("idle\nscreenshot " + shot + "\n"), "", [&] {
    SetMode(kModeVga640x480);
    // Draws one more bar every tick for 40 ticks, then waits.
    const uint64_t start = TheMachine().pit().RaisedTicks();
    for (;;) {
      const uint64_t t = TheMachine().pit().RaisedTicks() - start;
      // One byte of a plane covers eight pixels, so tick t fills x = 8t to 8t + 7 in the top row.
      // Tick 39, the last one, starts at x = 312.
      if (t < 40) VgaPlane(0)[t] = 0xFF;
      if (!ticksAtShot && fs::exists(shot)) ticksAtShot = t;
      WaitForInterrupt();
    }
  });
  EXPECT_GE(ticksAtShot, 39u + HeadlessRunner::kQuietTicks);
  PngImage img;
  ASSERT_TRUE(ReadPng(shot, img, nullptr));
  // The first pixel of each bar is looked at. All 40 being there shows that the picture was not
  // taken halfway through the drawing.
  for (int i = 0; i < 40; ++i) EXPECT_NE(img.pixels[std::size_t(i) * 8], 0u) << i;
}

TEST(HeadlessTest, KeysReachTheProgramThroughTheKeyboard) {
  std::vector<uint16_t> keys;
  bool breakSeen = false;
  const int status = RunHeadless(Quiet(), Parse("key A\nkey Shift+B\nkey Enter\nkey Ctrl+Break\nidle\n"), "", [&] {
    // Exactly three keys are read. Ctrl+Break is not looked for in the key buffer but in bit 7 of
    // the BIOS break flag, which the loop below polls. The script's final idle leaves the program
    // time to see it and halt with 0 before the script runs out.
    for (int i = 0; i < 3; ++i) keys.push_back(ReadKey());
    while (!(PeekB(bda::kSeg, bda::kBreak) & 0x80)) WaitForInterrupt();
    breakSeen = true;
    Halt(0);
  });
  EXPECT_EQ(status, 0);
  ASSERT_EQ(keys.size(), 3u);
  // The script names keys, not characters: "key A" without Shift gives a small a. The high byte is
  // the scan code 0x1E, the low byte the character 0x61.
  EXPECT_EQ(keys[0], 0x1E61);  // 'a'
  EXPECT_EQ(keys[1], 0x3042);  // 'B'
  EXPECT_EQ(keys[2], 0x1C0D);
  EXPECT_TRUE(breakSeen);
}

TEST(HeadlessTest, MouseCommandsAreClampedToTheScreen) {
  std::vector<MouseSample> seen;
  MachineConfig c = Quiet();
  c.mouse = MousePresence::NoDriver;  // the program reads the mouse hardware itself
  RunHeadless(c, Parse("mouse 5000 7\nclick 3 4 right\nmouse 10 10000\n"), "", [&] {
    // The limits come from the current mode. In 640x350 an x of 5000 ends at 639 and a y of 10000
    // at 349, while coordinates inside the screen stay as they are.
    SetMode(kModeEga640x350);
    TheMouseHardware().EnableInterrupt(true);
    for (;;) {
      WaitForInterrupt();
      // More than one sample can be waiting after a single turn, as a click alone makes three, so
      // the queue is emptied each time.
      MouseSample s;
      while (TheMouseHardware().Next(s)) seen.push_back(s);
    }
  });
  // One sample for each mouse command and three for the click. As an ASSERT it guards the indexing
  // below.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].x, 639);
  EXPECT_EQ(seen[0].y, 7);
  EXPECT_EQ(seen[1].x, 3);  // the click: move, press, release
  EXPECT_EQ(seen[2].buttons, kMouseRight);
  EXPECT_EQ(seen[3].buttons, 0);
  EXPECT_EQ(seen[4].y, 349);
}

TEST(HeadlessTest, ScreenshotsCarryTheModesPixelsAndAspect) {
  const std::string ega = TempPath("ega.png"), vga = TempPath("vga.png"), end = TempPath("end.png");
  // The tick between the two screenshots gives the program a turn to see the first file and switch
  // modes. The third argument, end, names the picture taken when the run finishes.
  RunHeadless(Quiet(), Parse("screenshot " + ega + "\nticks 1\nscreenshot " + vga + "\n"), end, [] {
    SetMode(kModeEga640x350);
    // Plane 2 holds the red bit of a pixel's colour number and plane 1 the green bit. Bit 7 of a
    // byte is its leftmost pixel.
    VgaPlane(2)[0] = 0x80;  // pixel (0, 0): red
    for (;;) {
      WaitForInterrupt();
      // The test on the mode makes the switch happen once. Otherwise each turn would set the mode
      // again.
      if (fs::exists(TempPath("ega.png")) && CurrentVideoMode().mode != kModeVga640x480) {
        SetMode(kModeVga640x480);
        // A row takes 640 / 8 = 80 bytes, so byte 80 starts the second row, and bit 0 is the
        // rightmost of its eight pixels.
        VgaPlane(1)[80] = 0x01;  // pixel (7, 1): green
      }
    }
  });
  PngImage a, b, c;
  ASSERT_TRUE(ReadPng(ega, a, nullptr));
  EXPECT_EQ(a.width, 640);
  EXPECT_EQ(a.height, 350);
  // The 350 rows fill a screen shaped 640x480, and 480 / 350 = 48 / 35. The file stores pixels per
  // unit, so the narrower direction, across, has the larger number.
  EXPECT_EQ(a.ppuX, 48u);  // a pixel is 48/35 as tall as it is wide
  EXPECT_EQ(a.ppuY, 35u);
  EXPECT_EQ(a.pixels[0], 0xAA0000u);
  EXPECT_EQ(a.pixels[1], 0u);
  ASSERT_TRUE(ReadPng(vga, b, nullptr));
  EXPECT_EQ(b.height, 480);
  EXPECT_EQ(b.ppuX, b.ppuY);
  EXPECT_EQ(b.pixels[640 + 7], 0x00AA00u);
  ASSERT_TRUE(ReadPng(end, c, nullptr));  // the final one, taken before the program ended
  EXPECT_EQ(c.pixels, b.pixels);
}

TEST(HeadlessTest, AFailedScreenshotIsReportedTheRunGoesOnAndTheStatusSaysSo) {
  // A name too long for the folder passes the check and fails when written.
  const std::string tooLong = TempPath(std::string(300, 'n') + ".png");
  const std::string later = TempPath("later.png");
  // A failed screenshot replaces a status of 0, but a status of the program's own, here 5, is
  // kept.
  struct {
    int programStatus, expected;
  } cases[] = {{0, kScreenshotFailedStatus}, {5, 5}};
  for (const auto& c : cases) {
    testing::internal::CaptureStderr();
    const int status = RunHeadless(
        Quiet(), Parse("screenshot " + tooLong + "\nticks 3\nscreenshot " + later + "\n"), "", [&] {
          Delay(400);  // past the three ticks and the second screenshot
          Halt(c.programStatus);
        });
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, c.expected) << c.programStatus;
    EXPECT_NE(err.find(tooLong), std::string::npos);
    EXPECT_TRUE(fs::exists(later));  // the run went on
  }
  // The script ending first gives way to the failed screenshot, too.
  testing::internal::CaptureStderr();
  // Here the unwritable name is the final picture. The script ends first, which would give 3, but
  // the screenshot's status takes its place.
  EXPECT_EQ(RunHeadless(Quiet(), Parse("ticks 1\n"), tooLong, [] {
              for (;;) WaitForInterrupt();
            }),
            kScreenshotFailedStatus);
  // The text is not needed, but the call ends the capture. Without it stderr would stay
  // redirected.
  testing::internal::GetCapturedStderr();
  for (const auto& e : fs::directory_iterator(TestDir()))
    EXPECT_NE(e.path().filename().string().rfind(".pane-png-", 0), 0u) << e.path();  // no leftover
}

TEST(HeadlessTest, TextScreenShowsInTheProgramsFont) {
  const std::string shot = TempPath("text.png");
  RunHeadless(Quiet(), Parse("screenshot " + shot + "\n"), "", [] {
    // A text row is 80 cells of two bytes, so offsets 160 and 320 are the first cells of the
    // second and third rows. The low byte is the character and the high byte its colours, 0x07
    // being light grey on black.
    PokeW(0xB800, 0, 0x0741);           // 'A'
    PokeW(0xB800, 160, 0x07B3);         // a vertical box line below it
    PokeW(0xB800, 320, 0x07B3);
    for (;;) WaitForInterrupt();
  });
  PngImage img;
  ASSERT_TRUE(ReadPng(shot, img, nullptr));
  ASSERT_EQ(img.width, 640);
  ASSERT_EQ(img.height, 400);
  // The 400 rows are stretched to 480, so ppuY : ppuX must be 5 : 6. Multiplying across keeps the
  // check in whole numbers and accepts any multiple of that ratio.
  EXPECT_EQ(img.ppuY * 640 * 480, img.ppuX * 640 * 400);  // shown at 640x480
  // The first cell has 8 x 16 = 128 pixels. The bounds of 16 to 79 lit ones rule out an empty or a
  // solid cell without tying the test to the exact shape of the letter.
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) lit += img.pixels[std::size_t(y) * 640 + x] != 0;
  EXPECT_GT(lit, 15);  // the letter is drawn
  EXPECT_LT(lit, 80);
  // The box line runs through both cells without a gap.
  int column = -1;
  // Row 24 lies in the middle of the second cell, rows 16 to 31. The loop keeps the rightmost lit
  // column, which is then followed down through row 47, the end of the third cell.
  for (int x = 0; x < 8; ++x)
    if (img.pixels[std::size_t(24) * 640 + x]) column = x;
  ASSERT_GE(column, 0);
  for (int y = 16; y < 48; ++y) EXPECT_NE(img.pixels[std::size_t(y) * 640 + column], 0u) << y;
}

TEST(PngTest, RoundTripAndNoBrokenFileOnFailure) {
  std::vector<uint32_t> px(6 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = uint32_t(i * 0x0A0B0C);
  const std::string path = TempPath("rt.png");
  std::string why;
  // Pitch 6, width 5: the sixth column is not written.
  ASSERT_TRUE(WritePng(path, px.data(), 5, 4, 6, 720, 540, &why)) << why;
  PngImage img;
  ASSERT_TRUE(ReadPng(path, img, &why)) << why;
  ASSERT_EQ(img.width, 5);
  ASSERT_EQ(img.height, 4);
  // The file has rows of 5 and the source rows of 6. Pixel 5 starts the second row, which is
  // px[6], and pixel 19 is row 3, column 4, which is px[3 * 6 + 4] = px[22].
  EXPECT_EQ(img.pixels[5], px[6] & 0xFFFFFF);
  EXPECT_EQ(img.pixels[19], px[22] & 0xFFFFFF);
  // 5x4 shown at 720x540: a pixel is (720 / 5) : (540 / 4) = ppuY : ppuX.
  EXPECT_EQ(img.ppuY * 5 * 540, img.ppuX * 720 * 4);
  // A missing folder and a width of 0 must both come back as false, not as a crash.
  EXPECT_FALSE(WritePng(TempPath("nodir/x.png"), px.data(), 5, 4, 5, 5, 4, &why));
  EXPECT_FALSE(WritePng(path, px.data(), 0, 4, 5, 5, 4, &why));
  std::ofstream(TempPath("junk.png")) << "not a png";
  EXPECT_FALSE(ReadPng(TempPath("junk.png"), img, &why));
  EXPECT_NE(why.find("not a PNG"), std::string::npos);
}

int g_ran = 0;
// Runs HostMainWith as a command line would. The args are taken by value because argv points into
// their characters, which have to live until the call returns. The program counts its run and
// halts with 4, so a result of 4 means it was started.
int Main(std::vector<std::string> args) {
  std::vector<char*> argv;
  static std::string name = "prog";
  argv.push_back(name.data());
  for (auto& a : args) argv.push_back(a.data());
  return HostMainWith(int(argv.size()), argv.data(), [] {
    ++g_ran;
    Halt(4);
  }, nullptr);
}

TEST(HostMainTest, AStartLineSetsTheVirtualClocksDateAndTime) {
  const std::string script = TempPath("start.script");
  std::ofstream(script) << "# recorded\nstart 2024-02-29 23:59:58\nticks 40\n";
  std::vector<std::string> args = {"prog", "--headless", "--script=" + script};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  // The program passed in captures nothing, so these are static for it to reach them.
  static Registers date, time, later;
  ::testing::internal::CaptureStderr();
  HostMainWith(int(argv.size()), argv.data(), [] {
    // DOS function 0x2A returns the year in CX, the month in DH and the day in DL. Function 0x2C
    // returns the hour in CH, the minute in CL and the second in DH.
    date.ax = 0x2A00;
    Intr(0x21, date);
    time.ax = 0x2C00;
    Intr(0x21, time);
    // From 23:59:58, 2200 ms lead to just after 00:00:00. The day after February 29th must be
    // March 1st, so both the date and the month have to roll over.
    Delay(2200);  // past midnight
    later.ax = 0x2A00;
    Intr(0x21, later);
    Halt(0);
  }, nullptr);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(date.cx, 2024);
  // 0x02 is the month and 0x1D the day, 29. In the time below, 0x17 is 23 and 0x3B is 59.
  EXPECT_EQ(date.dx, 0x021D);  // February 29th
  EXPECT_EQ(time.cx, 0x173B);  // 23:59
  EXPECT_EQ(time.dh(), 58);
  EXPECT_EQ(later.dx, 0x0301);  // March 1st
}

TEST(HostMainTest, OptionsScriptsAndStatuses) {
  const int ran = g_ran;  // other tests of this process may have run the program before
  testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"--bogus"}), 2);
  const std::string bad = TempPath("bad_script.txt");
  std::ofstream(bad) << "ticks 1\nkey Potato\n";
  EXPECT_EQ(Main({"--headless", "--script=" + bad}), 2);
  EXPECT_EQ(Main({"--script=" + bad}), 2);
  EXPECT_EQ(g_ran, ran);  // nothing ran for any of them
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("unknown option \"--bogus\""), std::string::npos);
  EXPECT_NE(err.find("line 2: unknown key \"Potato\""), std::string::npos);
  EXPECT_EQ(Main({"--headless", "--adapter=herc,vga", "--svga"}), 4);
  EXPECT_EQ(g_ran, ran + 1);
  // No window host and no --headless: said plainly.
  testing::internal::CaptureStderr();
  EXPECT_EQ(Main({}), 2);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("--headless"), std::string::npos);
}

// What was typed reaches a message escaped once: a backslash shows as two, a control byte as
// \xNN, whichever way the name came in.
TEST(HostMainTest, NamesInMessagesAreEscapedOnce) {
  const std::string odd = TempPath("a\\b");  // a folder whose name holds a backslash
  fs::create_directory(odd);
  const std::string shown = odd.substr(0, odd.size() - 3) + "a\\\\b";
  const std::string bad = odd + "/bad.script";
  std::ofstream(bad) << "key \x1b\n";
  testing::internal::CaptureStderr();
  EXPECT_EQ(Main({"--headless", "--screenshot=" + odd + "/no/x.png"}), 2);
  EXPECT_EQ(Main({"--headless", "--script=" + bad}), 2);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(shown + "/no is not an existing directory"), std::string::npos) << err;
  EXPECT_NE(err.find(shown + "/bad.script: line 1: unknown key \"\\x1B\"\n"), std::string::npos) << err;
  EXPECT_EQ(err.find("\\\\\\\\"), std::string::npos) << err;  // never escaped twice
  fs::remove_all(odd);
}

// The run follows the script as it was when it started, whatever happens to the file.
TEST(HostMainTest, AScriptChangedOnDiskDuringTheRunChangesNothing) {
  const std::string script = TempPath("changes.script");
  std::ofstream(script) << "ticks 5\n";
  std::vector<std::string> args = {"prog", "--headless", "--script=" + script};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  static uint64_t ticks = 0;
  testing::internal::CaptureStderr();
  const int status = HostMainWith(int(argv.size()), argv.data(), [&] {
    std::ofstream(script, std::ios::trunc) << "ticks 5000\nkey Potato\n";  // in place
    for (;;) {
      WaitForInterrupt();
      ticks = TheMachine().pit().RaisedTicks();
    }
  }, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 3) << err;
  EXPECT_LT(ticks, 100u);
  EXPECT_EQ(err, "prog: script ended before the program\n");
}

// A recording replayed on other machine options than its header names is warned about
// before it runs, and runs all the same.
TEST(HostMainTest, ARecordingReplayedOnAnotherMachineIsWarnedAbout) {
  const std::string rec = TempPath("session.script");
  std::ofstream(rec) << "# prog: a session recorded in the window, 2024-01-01 00:00:00\n"
                        "# machine options: --adapter=herc --conventional=640 --xms=4096 --ems=0 --umb=0\n"
                        "start 2024-01-01 00:00:00\nticks 2\n";
  const struct {
    std::vector<std::string> args;
    bool warned;
  } cases[] = {
      {{"--headless", "--script=" + rec}, true},
      {{"--headless", "--script=" + rec, "--adapter=herc", "--xms=2048"}, true},
      {{"--headless", "--script=" + rec, "--adapter=herc"}, false},
      {{"--headless", "--script=" + rec, "--adapter=herc", "--conventional=640"}, false},
  };
  for (const auto& c : cases) {
    const int ran = g_ran;
    testing::internal::CaptureStderr();
    EXPECT_EQ(Main(c.args), 4);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(g_ran, ran + 1);  // it ran
    const std::size_t w = err.find("prog: the recording was made with the machine options --adapter=herc");
    EXPECT_EQ(w != std::string::npos, c.warned) << err;
    if (c.warned) {
      EXPECT_EQ(w, 0u) << err;  // before the run
    }
  }
}

// Whatever goes wrong, each line said starts with the program's name.
TEST(HostMainTest, EveryMessageLineStartsWithTheProgramsName) {
  const std::string gone = TempPath("gone");
  fs::create_directory(gone);
  const std::string script = TempPath("ends.script");
  std::ofstream(script) << "ticks 2\nscreenshot " << gone << "/a.png\n";
  const std::string bad = TempPath("bad.script");
  std::ofstream(bad) << "key Potato\n";
  testing::internal::CaptureStderr();
  Main({"--conventional=1"});
  Main({"--headless", "--script=" + bad});
  Main({});
  std::vector<std::string> args = {"/some/where/prog", "--headless", "--script=" + script};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  const int status = HostMainWith(int(argv.size()), argv.data(), [&] {
    fs::remove(gone);
    for (;;) WaitForInterrupt();
  }, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, kScreenshotFailedStatus);
  std::istringstream lines(err);
  int n = 0;
  for (std::string line; std::getline(lines, line); ++n)
    EXPECT_EQ(line.rfind("prog: ", 0), 0u) << line;
  EXPECT_GE(n, 6) << err;  // the option, the script line, no window, the screenshot, its count, the end
  EXPECT_NE(err.find("prog: script ended before the program\n"), std::string::npos) << err;
}

}  // namespace
}  // namespace pane
