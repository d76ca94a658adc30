// Recording a window session and replaying it headless. The window runs on SDL's dummy video
// driver with SDL events pushed at chosen machine ticks (key presses held into repeats, mouse
// drags, double presses, clicks across edges, Ctrl+Break, focus loss, closing the window); its
// screens are taken at chosen ticks, the recording is replayed headless with screenshots at
// the same ticks, and every pair must be equal pixel for pixel. Also: the names a recording
// writes read back as the same keys, a window point and a screen pixel map onto each other,
// and the window follows a program that moves the cursor itself.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/HostMain.h"
#include "host/Png.h"
#include "host/Script.h"
#include "host/sdl/SdlHost.h"
#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/Keyboard.h"
#include "platform/devices/MouseDriver.h"
#include "platform/devices/MouseHardware.h"
#include "platform/devices/video/Video.h"

int mousecard_main(int argc, char** argv);
int desktop_main(int argc, char** argv);
int bookpick_main(int argc, char** argv);

namespace pane {

// What the programs' mains hand over (see RecordPrograms.cpp).
std::function<int(const std::function<void()>&)> g_withProgram;
int CaptureHostMain(int, char**, const std::function<void()>& program) {
  return g_withProgram(program);
}

namespace {

namespace fs = std::filesystem;

// Runs `with` with the body of a program whose main is given.
int WithProgram(int (*mainOf)(int, char**), const std::function<int(const std::function<void()>&)>& with) {
  g_withProgram = with;
  char name[] = "prog";
  char* argv[] = {name, nullptr};
  return mainOf(1, argv);
}

int Host(std::vector<std::string> args, const std::function<void()>& program, WindowRunner window) {
  args.insert(args.begin(), "prog");
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  return HostMainWith(int(argv.size()), argv.data(), program, window);
}

SDL_Event Key(SDL_Scancode sc, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.keysym.scancode = sc;
  return e;
}
SDL_Event Motion(int x, int y) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.x = x;
  e.motion.y = y;
  return e;
}
SDL_Event Button(int x, int y, Uint8 button, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.button = button;
  e.button.x = x;
  e.button.y = y;
  return e;
}
SDL_Event Window(Uint8 event) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  return e;
}

// The user: events pushed at machine ticks, and the window's screens taken at others (at
// the first turn of the program's waiting in that tick, before its input).
class User : public HostLink {
 public:
  std::map<uint64_t, std::vector<SDL_Event>> events;
  std::set<uint64_t> shots;
  std::map<uint64_t, std::pair<ScreenFrame, std::vector<uint32_t>>> screens;

  uint64_t crashAt = 0;  // the process is killed at this tick (0: never)

  void Idle(double) override {
    const uint64_t t = TheMachine().pit().RaisedTicks();
    if (crashAt && t >= crashAt) ::raise(SIGKILL);
    if (t != last_) {
      last_ = t;
      if (shots.count(t)) screens[t].first = RenderScreen(screens[t].second);
      for (SDL_Event& e : events[t]) SDL_PushEvent(&e);
    }
    window->Idle(0);  // no waiting for real time: the turns are what counts
  }
  HostLink* window = nullptr;

 private:
  uint64_t last_ = ~uint64_t(0);
};

// The recording with a screenshot line at each tick of `shots`, where the replay reaches the
// first turn of that tick.
std::string WithScreenshots(const std::string& recording, const std::set<uint64_t>& shots,
                            const fs::path& dir) {
  std::istringstream in(recording);
  std::string out, line;
  uint64_t at = 0;
  auto shot = [&](uint64_t t) { out += "screenshot " + (dir / ("replay-" + std::to_string(t) + ".png")).string() + "\n"; };
  bool begun = false;
  while (std::getline(in, line)) {
    std::vector<ScriptStep> steps;
    std::optional<ClockStart> start;
    EXPECT_TRUE(ParseScriptLine(line, 1, steps, &start, true, nullptr) || line.rfind("start ", 0) == 0)
        << line;
    if (!begun && !steps.empty()) {
      begun = true;
      if (shots.count(0)) shot(0);
    }
    if (steps.size() == 1 && steps[0].kind == ScriptStep::Kind::Ticks) {
      uint64_t n = steps[0].count;
      while (n > 0) {
        // The next tick of `shots` inside this line, if any.
        uint64_t next = at + n;
        for (uint64_t t : shots)
          if (t > at && t <= at + n) {
            next = t;
            break;
          }
        out += "ticks " + std::to_string(next - at) + "\n";
        n -= next - at;
        at = next;
        if (shots.count(at)) shot(at);
      }
      continue;
    }
    out += line + "\n";
  }
  return out;
}

class RecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    std::string tmpl = (fs::temp_directory_path() / "pane-record-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  // Records a session of the program in the window, replays it headless, and compares the
  // screens and the exit status; the recording's text. Each run is a child process of its
  // own, so the program starts from its own fresh globals both times.
  std::string RecordAndReplay(int (*mainOf)(int, char**), User& user) {
    const std::string rec = (dir / "session.script").string();
    const int windowStatus = InChild([&] {
      int status = -1;
      WithProgram(mainOf, [&](const std::function<void()>& body) {
        status = Host({"--record=" + rec}, [&] {
          user.window = TheMachine().host();
          TheMachine().SetHost(&user);
          body();
        }, &RunInWindow);
        return 0;
      });
      for (const auto& [t, shot] : user.screens)
        WritePng((dir / ("window-" + std::to_string(t) + ".png")).string(), shot.second.data(),
                 shot.first.width, shot.first.height, shot.first.width, shot.first.displayWidth,
                 shot.first.displayHeight, nullptr);
      return status;
    });
    std::ifstream in(rec);
    const std::string recording((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(dir / "replay.script") << WithScreenshots(recording, user.shots, dir);
    const int replayStatus = InChild([&] {
      int status = -1;
      WithProgram(mainOf, [&](const std::function<void()>& body) {
        status = Host({"--headless", "--script=" + (dir / "replay.script").string()}, body, nullptr);
        return 0;
      });
      return status;
    });
    EXPECT_EQ(replayStatus, windowStatus) << recording;
    for (const uint64_t t : user.shots) {
      PngImage window, replay;
      std::string why;
      const std::string w = (dir / ("window-" + std::to_string(t) + ".png")).string();
      const std::string r = (dir / ("replay-" + std::to_string(t) + ".png")).string();
      if (!ReadPng(w, window, &why) || !ReadPng(r, replay, &why)) {
        ADD_FAILURE() << "tick " << t << ": " << why << "\n" << recording;
        continue;
      }
      EXPECT_EQ(window.width, replay.width) << "tick " << t;
      EXPECT_EQ(window.height, replay.height) << "tick " << t;
      std::size_t differ = window.pixels.size() == replay.pixels.size() ? 0 : ~std::size_t(0);
      for (std::size_t i = 0; !differ && i < window.pixels.size(); ++i)
        differ += window.pixels[i] != replay.pixels[i];
      EXPECT_EQ(differ, 0u) << "tick " << t << "\n" << recording;
    }
    return recording;
  }

  static int InChild(const std::function<int()>& run) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (!std::freopen("/dev/null", "w", stdout)) ::_exit(127);  // the programs' own text
      const int status = run();
      std::fflush(nullptr);
      ::_exit(status & 0xFF);
    }
    int st = 0;
    ::waitpid(pid, &st, 0);
    return WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
  }

  fs::path dir;
};

TEST_F(RecordTest, TheMouseCardReplaysToTheSameScreensAtTheSameTicks) {
  User user;
  auto at = [&](uint64_t t, SDL_Event e) { user.events[t].push_back(e); };
  at(3, Motion(100, 100));
  // A drag: press, motions (several in one tick), release.
  at(6, Button(100, 100, SDL_BUTTON_LEFT, true));
  at(7, Motion(120, 110));
  at(7, Motion(140, 120));
  at(8, Motion(160, 130));
  at(9, Button(160, 130, SDL_BUTTON_LEFT, false));
  // A key held into its repeats, another let go by focus loss.
  at(12, Key(SDL_SCANCODE_A, true));
  at(30, Key(SDL_SCANCODE_A, false));
  at(31, Key(SDL_SCANCODE_B, true));
  at(33, Window(SDL_WINDOWEVENT_FOCUS_LOST));
  at(34, Window(SDL_WINDOWEVENT_FOCUS_GAINED));
  // A double press, then presses across the edge of the middle button box.
  at(36, Button(30, 60, SDL_BUTTON_LEFT, true));
  at(37, Button(30, 60, SDL_BUTTON_LEFT, false));
  at(38, Button(30, 60, SDL_BUTTON_LEFT, true));
  at(38, Button(30, 60, SDL_BUTTON_LEFT, false));
  at(40, Button(103, 50, SDL_BUTTON_RIGHT, true));
  at(41, Motion(104, 50));
  at(42, Button(104, 50, SDL_BUTTON_RIGHT, false));
  at(42, Button(104, 50, SDL_BUTTON_MIDDLE, true));
  at(44, Button(175, 79, SDL_BUTTON_MIDDLE, false));
  // Ctrl+Break, then Esc ends the card.
  at(46, Key(SDL_SCANCODE_LCTRL, true));
  at(47, Key(SDL_SCANCODE_PAUSE, true));
  at(47, Key(SDL_SCANCODE_PAUSE, false));
  at(48, Key(SDL_SCANCODE_LCTRL, false));
  at(55, Key(SDL_SCANCODE_ESCAPE, true));
  at(55, Key(SDL_SCANCODE_ESCAPE, false));
  user.shots = {0, 4, 7, 10, 20, 32, 35, 39, 43, 45, 50, 54};
  const std::string rec = RecordAndReplay(&mousecard_main, user);
  // The header names the machine and the start; the body holds what the user did.
  EXPECT_NE(rec.find("# machine options: --adapter=vga --conventional=640"), std::string::npos);
  EXPECT_NE(rec.find("\nstart "), std::string::npos);
  for (const char* line : {"keydown A\n", "keyup A\n", "keyup B\n", "press left\n", "release middle\n",
                           "keydown LCtrl\n", "keydown Pause\n", "mouse 160 130\n", "keydown Esc\n"})
    EXPECT_NE(rec.find(line), std::string::npos) << line;
  EXPECT_EQ(rec.find("mouse 120 110\n"), std::string::npos);  // motions of one turn became one
}

TEST_F(RecordTest, TheDesktopReplaysToTheSameScreensAtTheSameTicks) {
  // On the VGA screen the desktop puts Counter at (40, 30), Buttons at (200, 80) and Clock at
  // (360, 150), each 240 wide, and the status line with Quit at the bottom.
  User user;
  auto at = [&](uint64_t t, SDL_Event e) { user.events[t].push_back(e); };
  // Counter dragged by its title across the two others and dropped.
  at(3, Motion(100, 38));
  at(5, Button(100, 38, SDL_BUTTON_LEFT, true));
  for (int i = 1; i <= 8; ++i) at(uint64_t(5 + i), Motion(100 + 35 * i, 38 + 20 * i));
  at(15, Button(380, 198, SDL_BUTTON_LEFT, false));
  // Clicks across frame edges and inside them, and a double press.
  for (int i = 0; i < 6; ++i) {
    at(uint64_t(18 + 2 * i), Button(198 + i, 100 + 10 * i, SDL_BUTTON_LEFT, true));
    at(uint64_t(19 + 2 * i), Button(198 + i, 100 + 10 * i, SDL_BUTTON_LEFT, false));
  }
  at(32, Button(300, 150, SDL_BUTTON_LEFT, true));
  at(32, Button(300, 150, SDL_BUTTON_LEFT, false));
  at(33, Button(300, 150, SDL_BUTTON_LEFT, true));
  at(34, Button(300, 150, SDL_BUTTON_LEFT, false));
  // Clock moved with the right button.
  at(37, Button(420, 260, SDL_BUTTON_RIGHT, true));
  at(39, Motion(300, 320));
  at(41, Motion(250, 330));
  at(43, Button(250, 330, SDL_BUTTON_RIGHT, false));
  // The top frame moved with the keys: F2, Right held into repeats, Shift+Left, Enter.
  at(46, Key(SDL_SCANCODE_F2, true));
  at(47, Key(SDL_SCANCODE_F2, false));
  at(49, Key(SDL_SCANCODE_RIGHT, true));
  at(62, Key(SDL_SCANCODE_RIGHT, false));
  at(64, Key(SDL_SCANCODE_LSHIFT, true));
  at(65, Key(SDL_SCANCODE_LEFT, true));
  at(66, Key(SDL_SCANCODE_LEFT, false));
  at(67, Key(SDL_SCANCODE_LSHIFT, false));
  at(69, Key(SDL_SCANCODE_RETURN, true));
  at(70, Key(SDL_SCANCODE_RETURN, false));
  // F3, the pending pass with Esc, then Ctrl+Break ends it.
  at(73, Key(SDL_SCANCODE_F3, true));
  at(74, Key(SDL_SCANCODE_F3, false));
  at(76, Key(SDL_SCANCODE_ESCAPE, true));
  at(77, Key(SDL_SCANCODE_ESCAPE, false));
  at(80, Key(SDL_SCANCODE_LCTRL, true));
  at(81, Key(SDL_SCANCODE_PAUSE, true));
  at(81, Key(SDL_SCANCODE_PAUSE, false));
  at(82, Key(SDL_SCANCODE_LCTRL, false));
  at(100, Window(SDL_WINDOWEVENT_CLOSE));  // in case Ctrl+Break did not end it
  user.shots = {8, 12, 16, 25, 31, 35, 40, 44, 48, 55, 63, 68, 72, 75, 78};
  const std::string rec = RecordAndReplay(&desktop_main, user);
  EXPECT_EQ(rec.find("close\n"), std::string::npos) << "Ctrl+Break did not end the desktop";
}

TEST_F(RecordTest, TheBookPickerReplaysToTheSameScreensAtTheSameTicks) {
  // On the VGA screen the list lies at (20, 45)-(150, 187), 7 rows of 20 pixels, with the
  // slider column at x 138..150 and its scroll buttons at the column's ends.
  User user;
  auto at = [&](uint64_t t, SDL_Event e) { user.events[t].push_back(e); };
  at(3, Motion(60, 100));
  // Down held into repeats, then Page Down.
  at(5, Key(SDL_SCANCODE_DOWN, true));
  at(12, Key(SDL_SCANCODE_DOWN, false));
  at(14, Key(SDL_SCANCODE_PAGEDOWN, true));
  at(15, Key(SDL_SCANCODE_PAGEDOWN, false));
  // The down scroll button held, then the slider's bar dragged along its track.
  at(17, Button(144, 181, SDL_BUTTON_LEFT, true));
  at(21, Button(144, 181, SDL_BUTTON_LEFT, false));
  at(23, Button(144, 80, SDL_BUTTON_LEFT, true));
  for (int i = 1; i <= 4; ++i) at(uint64_t(23 + i), Motion(144, 80 + 15 * i));
  at(28, Button(144, 140, SDL_BUTTON_LEFT, false));
  // A click on the third row picks its book; then Ctrl+Break ends the program.
  at(31, Motion(60, 96));
  at(32, Button(60, 96, SDL_BUTTON_LEFT, true));
  at(33, Button(60, 96, SDL_BUTTON_LEFT, false));
  at(37, Key(SDL_SCANCODE_LCTRL, true));
  at(38, Key(SDL_SCANCODE_PAUSE, true));
  at(38, Key(SDL_SCANCODE_PAUSE, false));
  at(39, Key(SDL_SCANCODE_LCTRL, false));
  at(60, Window(SDL_WINDOWEVENT_CLOSE));  // in case Ctrl+Break did not end it
  user.shots = {4, 9, 13, 16, 19, 22, 26, 30, 35};
  const std::string rec = RecordAndReplay(&bookpick_main, user);
  EXPECT_EQ(rec.find("close\n"), std::string::npos) << "Ctrl+Break did not end the picker";
  // The session did something: the list moved, and the pick changed the screen again.
  PngImage first, scrolled, picked;
  std::string why;
  ASSERT_TRUE(ReadPng((dir / "window-4.png").string(), first, &why)) << why;
  ASSERT_TRUE(ReadPng((dir / "window-16.png").string(), scrolled, &why)) << why;
  ASSERT_TRUE(ReadPng((dir / "window-35.png").string(), picked, &why)) << why;
  EXPECT_NE(first.pixels, scrolled.pixels);
  EXPECT_NE(scrolled.pixels, picked.pixels);
}

TEST_F(RecordTest, ClosingTheWindowEndsTheRecordingAndTheReplayAlike) {
  User user;
  user.events[5].push_back(Motion(300, 200));
  user.events[8].push_back(Key(SDL_SCANCODE_Q, true));
  user.events[12].push_back(Window(SDL_WINDOWEVENT_CLOSE));
  user.shots = {2, 6, 11, 12};
  const std::string rec = RecordAndReplay(&mousecard_main, user);
  EXPECT_NE(rec.find("ticks 4\nclose\n"), std::string::npos) << rec;  // tick 8 + 4
}

TEST_F(RecordTest, AMinuteOfActiveUseStaysSmallAndACutRecordingIsABadScript) {
  User user;
  // A minute of machine time (1092 ticks): the mouse moving every tick, a key tap every
  // half second and a click every second.
  for (uint64_t t = 1; t < 1092; ++t) {
    user.events[t].push_back(Motion(int(t % 600), int((t * 7) % 450)));
    if (t % 9 == 0) user.events[t].push_back(Key(SDL_SCANCODE_Z, true));
    if (t % 9 == 1) user.events[t].push_back(Key(SDL_SCANCODE_Z, false));
    if (t % 18 == 5) user.events[t].push_back(Button(10, 10, SDL_BUTTON_LEFT, true));
    if (t % 18 == 6) user.events[t].push_back(Button(10, 10, SDL_BUTTON_LEFT, false));
  }
  user.events[1092].push_back(Window(SDL_WINDOWEVENT_CLOSE));
  user.shots = {546, 1092};
  const std::string rec = RecordAndReplay(&mousecard_main, user);
  std::cout << "a minute of active use: " << rec.size() << " bytes\n";
  EXPECT_LT(rec.size(), 40u * 1024);
  // Cut inside a line: the replay refuses it with the line's number, before anything runs.
  const std::size_t cut = rec.find("keydown Z", rec.size() / 2);
  ASSERT_NE(cut, std::string::npos);
  const std::string cutRec = rec.substr(0, cut + 5);
  const int lines = int(std::count(cutRec.begin(), cutRec.end(), '\n')) + 1;
  std::ofstream(dir / "cut.script") << cutRec;
  bool ran = false;
  ::testing::internal::CaptureStderr();
  const int status = Host({"--headless", "--script=" + (dir / "cut.script").string()}, [&] { ran = true; }, nullptr);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 2);
  EXPECT_FALSE(ran);
  EXPECT_NE(err.find("line " + std::to_string(lines) + ": unknown command \"keydo\""), std::string::npos) << err;
}

// A program that dies (here killed outright, so nothing of the host runs after it) leaves a
// recording that holds every input up to its end, in whole lines, and replays.
TEST_F(RecordTest, ACrashLosesNothingThatWasDone) {
  const std::string rec = (dir / "crash.script").string();
  User user;
  user.crashAt = 12;
  user.events[3].push_back(Motion(100, 100));
  user.events[5].push_back(Key(SDL_SCANCODE_A, true));
  user.events[6].push_back(Key(SDL_SCANCODE_A, false));
  user.events[8].push_back(Button(160, 130, SDL_BUTTON_LEFT, true));
  user.events[9].push_back(Button(160, 130, SDL_BUTTON_LEFT, false));
  const int status = InChild([&] {
    WithProgram(&mousecard_main, [&](const std::function<void()>& body) {
      return Host({"--record=" + rec}, [&] {
        user.window = TheMachine().host();
        TheMachine().SetHost(&user);
        body();
      }, &RunInWindow);
    });
    return 0;
  });
  EXPECT_EQ(status, 128 + SIGKILL);
  std::ifstream in(rec);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n') << text;
  for (const char* line : {"mouse 100 100\n", "keydown A\n", "keyup A\n", "press left\n",
                           "mouse 160 130\n", "release left\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  std::vector<ScriptStep> steps;
  std::string why;
  EXPECT_TRUE(ParseScript(text, steps, &why)) << why;
}

TEST(RecordNamesTest, EveryKeyTheWindowSendsHasANameThatReadsBack) {
  for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
    const KeyId k = KeyOfScancode(SDL_Scancode(sc));
    if (!k || k == 0x56) continue;  // the 102nd key has no name, and is not recorded
    const std::string name = KeyName(k);
    ASSERT_FALSE(name.empty()) << SDL_GetScancodeName(SDL_Scancode(sc));
    EXPECT_EQ(KeyboardController::KeyByName(name), k) << name;
  }
  EXPECT_EQ(KeyName(0x56), "");
  EXPECT_EQ(ButtonName(kMouseRight), "right");
}

TEST(RecordNamesTest, WindowPointsAndScreenPixelsMapOntoEachOther) {
  const struct {
    int winW, winH, outW, outH, screenW, screenH;
  } cases[] = {{640, 480, 640, 480, 640, 480},     {1280, 960, 1280, 960, 640, 350},
               {960, 540, 1920, 1080, 640, 480},   {1000, 700, 1000, 700, 720, 348},
               {1920, 1080, 1920, 1080, 320, 200}};
  for (const auto& c : cases) {
    const PixelRect pic = LetterboxRect(c.outW, c.outH, 4, 3);
    for (int sy = 0; sy < c.screenH; sy += 7)
      for (int sx = 0; sx < c.screenW; sx += 5) {
        int wx = 0, wy = 0, bx = -1, by = -1;
        WindowPointOf(sx, sy, c.winW, c.winH, c.outW, c.outH, pic, c.screenW, c.screenH, wx, wy);
        bool inside = false;
        ScreenPointOf(wx, wy, c.winW, c.winH, c.outW, c.outH, pic, c.screenW, c.screenH, bx, by, &inside);
        ASSERT_TRUE(inside && bx == sx && by == sy)
            << c.winW << "x" << c.winH << ": " << sx << "," << sy << " gave " << bx << "," << by;
      }
  }
}

TEST(SdlWarpTest, MotionGoesOnFromWhereTheProgramPutTheCursor) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MachineConfig config;
  config.echoConsole = false;
  int afterMotionX = -1, afterMotionY = -1, warpedX = -1, warpedY = -1;
  std::string why;
  const int status = RunInWindow(config, WindowOptions{}, [&] {
    auto* host = static_cast<SdlHost*>(TheMachine().host());
    Registers r;
    r.ax = kModeVga640x480;
    Intr(0x10, r);
    r.ax = 0;
    Intr(0x33, r);
    MouseDriver& d = *TheMouseDriver();
    auto settle = [] {
      for (int i = 0; i < 6; ++i) WaitForInterrupt();
    };
    // The user's pointer comes into the window at its upper left.
    SDL_WarpMouseInWindow(host->window(), 10, 10);
    settle();
    // The program puts the cursor elsewhere.
    r.ax = 4;
    r.cx = 200;
    r.dx = 150;
    Intr(0x33, r);
    settle();
    SDL_GetMouseState(&warpedX, &warpedY);
    // The user moves the pointer five pixels to the right of where it now is.
    int mx = 0, my = 0;
    SDL_GetMouseState(&mx, &my);
    SDL_WarpMouseInWindow(host->window(), mx + 5, my);
    settle();
    afterMotionX = d.x();
    afterMotionY = d.y();
    Halt(0);
  }, &why);
  EXPECT_EQ(status, 0) << why;
  EXPECT_EQ(warpedX, 200);  // the window is the screen at one to one
  EXPECT_EQ(warpedY, 150);
  EXPECT_EQ(afterMotionX, 205);
  EXPECT_EQ(afterMotionY, 150);
}

}  // namespace
}  // namespace pane
