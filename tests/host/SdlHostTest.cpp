// The SDL window host, on SDL's dummy video driver: host keys to set-1 scan codes (grey keys,
// Pause and Break), focus loss releasing keys, the letterbox and the mapping of window
// positions to screen pixels, presenting only on change, and closing the window ending the
// program through its exit procedures.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

#include "host/WindowLook.h"
#include "host/sdl/SdlHost.h"
#include "platform/core/Cpu.h"
#include "platform/devices/Keyboard.h"
#include "platform/devices/MouseHardware.h"
#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

// A pure lookup check that needs no machine and no window. The expected values keep an E0h prefix
// in the high byte, so the keypad Enter is 0xE01C beside the main 0x1C, and 0 means the PC
// keyboard has no such key.
TEST(SdlKeysTest, ScancodesGiveThePcKeys) {
  const struct {
    SDL_Scancode sc;
    KeyId key;
  } cases[] = {
      {SDL_SCANCODE_A, 0x1E},          {SDL_SCANCODE_Z, 0x2C},          {SDL_SCANCODE_1, 0x02},
      {SDL_SCANCODE_0, 0x0B},          {SDL_SCANCODE_RETURN, 0x1C},     {SDL_SCANCODE_ESCAPE, 0x01},
      {SDL_SCANCODE_F10, 0x44},        {SDL_SCANCODE_F12, 0x58},        {SDL_SCANCODE_KP_5, 0x4C},
      {SDL_SCANCODE_KP_MULTIPLY, 0x37}, {SDL_SCANCODE_KP_ENTER, 0xE01C}, {SDL_SCANCODE_KP_DIVIDE, 0xE035},
      {SDL_SCANCODE_RCTRL, 0xE01D},    {SDL_SCANCODE_RALT, 0xE038},     {SDL_SCANCODE_INSERT, 0xE052},
      {SDL_SCANCODE_PAGEDOWN, 0xE051}, {SDL_SCANCODE_UP, 0xE048},       {SDL_SCANCODE_LEFT, 0xE04B},
      {SDL_SCANCODE_PAUSE, 0xE145},    {SDL_SCANCODE_GRAVE, 0x29},      {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
      {SDL_SCANCODE_LGUI, 0},          {SDL_SCANCODE_APPLICATION, 0},   {SDL_SCANCODE_F13, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(KeyOfScancode(c.sc), c.key) << SDL_GetScancodeName(c.sc);
}

// Drives the host without SDL's queue: Key hands an event to Handle, the pending keyboard
// interrupts run the handler installed in SetUp, and Take returns what it read. The tests
// therefore compare the bytes a program would get from port 60h.
class SdlKeyBytesTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A keyboard handler of our own that keeps every byte the controller sends.
    SetIntVec(0x09, InstallRoutine(CodeArea::Program, [this](Registers&) {
                // One byte is kept for each interrupt, so a prefixed key such as E0 1D takes two
                // runs of this handler.
                bytes.push_back(InPort(0x60));
                const uint8_t b = InPort(0x61);
                // The PC keyboard acknowledge: bit 7 of port 61h goes high and then back, with the
                // other bits written back as they were read.
                OutPort(0x61, uint8_t(b | 0x80));
                OutPort(0x61, b);
                // End of interrupt. On a PC the interrupt controller holds back further keyboard
                // interrupts until it comes, so a sequence would stop after its first byte.
                OutPort(0x20, 0x20);
              }));
    host = std::make_unique<SdlHost>(WindowOptions{});
  }
  void Key(SDL_Scancode sc, bool down) {
    // Zeroing the event leaves repeat at 0, so the host takes it as a real press or release.
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.scancode = sc;
    host->Handle(e);
    // Runs until nothing is pending, so that all bytes of a sequence are stored before Key
    // returns.
    while (DeliverPendingInterrupts()) {
    }
  }
  std::vector<uint8_t> Take() {
    std::vector<uint8_t> b;
    // The swap empties the store, so each expectation sees only the bytes since the previous Take.
    b.swap(bytes);
    return b;
  }
  std::vector<uint8_t> bytes;
  std::unique_ptr<SdlHost> host;
};

using Bytes = std::vector<uint8_t>;

TEST_F(SdlKeyBytesTest, MakeBreakGreyKeysPauseAndBreak) {
  Key(SDL_SCANCODE_A, true);
  Key(SDL_SCANCODE_A, false);
  // A break code is the make code with bit 7 set: 0x1E | 0x80 = 0x9E.
  EXPECT_EQ(Take(), (Bytes{0x1E, 0x9E}));
  Key(SDL_SCANCODE_RCTRL, true);
  Key(SDL_SCANCODE_RCTRL, false);
  EXPECT_EQ(Take(), (Bytes{0xE0, 0x1D, 0xE0, 0x9D}));
  Key(SDL_SCANCODE_PAUSE, true);
  // Pause sends its make and its break together on the press, each half behind its own E1h.
  EXPECT_EQ(Take(), (Bytes{0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5}));
  Key(SDL_SCANCODE_PAUSE, false);
  EXPECT_EQ(Take(), Bytes{});  // nothing on release
  Key(SDL_SCANCODE_LCTRL, true);
  Key(SDL_SCANCODE_PAUSE, true);
  Key(SDL_SCANCODE_PAUSE, false);
  Key(SDL_SCANCODE_LCTRL, false);
  // With Ctrl held the same key is Break, E0 46 E0 C6. The outer 1D and 9D are the left Ctrl's own
  // make and break.
  EXPECT_EQ(Take(), (Bytes{0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}));
  // SDL's own repeats are dropped: the keyboard repeats by itself.
  SDL_Event e{};
  // Built by hand because Key cannot set the repeat flag.
  e.type = SDL_KEYDOWN;
  e.key.keysym.scancode = SDL_SCANCODE_B;
  e.key.repeat = 1;
  host->Handle(e);
  while (DeliverPendingInterrupts()) {
  }
  EXPECT_EQ(Take(), Bytes{});
  // A key the PC keyboard lacks sends nothing.
  Key(SDL_SCANCODE_LGUI, true);
  EXPECT_EQ(Take(), Bytes{});
}

TEST_F(SdlKeyBytesTest, FocusLossReleasesTheKeysHeldDown) {
  Key(SDL_SCANCODE_LSHIFT, true);
  Key(SDL_SCANCODE_LEFT, true);
  // Drops the make codes, leaving only what the focus loss sends.
  Take();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  host->Handle(e);
  while (DeliverPendingInterrupts()) {
  }
  Bytes b = Take();
  // Sorting keeps the check free of the order in which the keys are released. 0xAA is 0x2A | 0x80
  // and 0xCB is 0x4B | 0x80.
  std::sort(b.begin(), b.end());
  EXPECT_EQ(b, (Bytes{0xAA, 0xCB, 0xE0}));  // both breaks, the arrow's with its E0h
  auto& kb = TheMachine().Get<KeyboardController>();
  EXPECT_FALSE(kb.IsDown(key::LShift));
  EXPECT_FALSE(kb.IsDown(key::Left));
}

TEST(SdlGeometryTest, LetterboxAndScreenPoints) {
  EXPECT_EQ(LetterboxRect(1280, 960, 640, 480), (PixelRect{0, 0, 1280, 960}));
  // The height limits: 1080 * 640 / 480 = 1440 wide, leaving (1920 - 1440) / 2 = 240 on each side.
  EXPECT_EQ(LetterboxRect(1920, 1080, 640, 480), (PixelRect{240, 0, 1440, 1080}));
  // Here the width limits: 800 * 540 / 720 = 600 high, with bars of (1000 - 600) / 2 = 200.
  EXPECT_EQ(LetterboxRect(800, 1000, 720, 540), (PixelRect{0, 200, 800, 600}));
  EXPECT_EQ(LetterboxRect(0, 100, 640, 480), PixelRect{});
  // A high-DPI window: 960x540 points over 1920x1080 pixels, an EGA screen letterboxed.
  const PixelRect pic = LetterboxRect(1920, 1080, 640, 480);
  int sx = -1, sy = -1;
  bool inside = false;
  // Points become pixels first, then screen positions: x 480 -> 960, less the bar 720, and 720 *
  // 640 / 1440 = 320; y 270 -> 540, and 540 * 350 / 1080 = 175.
  ScreenPointOf(480, 270, 960, 540, 1920, 1080, pic, 640, 350, sx, sy, &inside);
  EXPECT_TRUE(inside);
  EXPECT_EQ(sx, 320);
  EXPECT_EQ(sy, 175);
  ScreenPointOf(10, 10, 960, 540, 1920, 1080, pic, 640, 350, sx, sy, &inside);  // left bar
  EXPECT_FALSE(inside);
  // A point in a bar still gives the nearest screen position. Pixel 20 lies left of 240, so x is
  // held at 0, while y is 20 * 350 / 1080 = 6.
  EXPECT_EQ(sx, 0);
  EXPECT_EQ(sy, 6);
  // Pixel 1918 is past the picture's right edge at 240 + 1440 = 1680, so x is held at the last
  // column, 639.
  ScreenPointOf(959, 539, 960, 540, 1920, 1080, pic, 640, 350, sx, sy, &inside);
  EXPECT_FALSE(inside);
  EXPECT_EQ(sx, 639);
  EXPECT_EQ(sy, 349);
}

TEST(SdlGeometryTest, TheFirstSizeIsTheLargestMultipleInThreeQuartersOfTheScreen) {
  const struct {
    int dw, dh, sw, sh, scale;
  } cases[] = {
      {640, 480, 1920, 1080, 1},  // 1280x960 would pass 810 lines
      {640, 480, 2560, 1440, 2},  // 1280x960 fits 1920x1080 exactly
      {640, 480, 1706, 1280, 1},  // 1280 > 1279.5 wide
      {640, 480, 1707, 1280, 2},
      {640, 480, 1708, 1280, 2},  // 4 * 1280 <= 3 * 1708
      {640, 480, 3840, 2160, 3},
      {720, 540, 3840, 2160, 3},
      {640, 480, 800, 600, 1},    // even when the first does not fit
      {640, 480, 0, 0, 1},
      {0, 0, 1920, 1080, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FirstWindowScale(c.dw, c.dh, c.sw, c.sh), c.scale)
        << c.dw << "x" << c.dh << " on " << c.sw << "x" << c.sh;
}

TEST(SdlWindowTest, TheTitleNamesProgramAndAdapterAndThenTheEnd) {
  MachineConfig herc;
  herc.adapter = AdapterKind::Hercules;
  MachineConfig two;
  two.secondAdapter = AdapterKind::MDA;
  EXPECT_EQ(RunningTitle("bookpick", MachineConfig{}), "bookpick - VGA");
  EXPECT_EQ(RunningTitle("desktop", herc), "desktop - Hercules");
  EXPECT_EQ(RunningTitle("bookpick", two), "bookpick - VGA and MDA");
  EXPECT_EQ(EndedTitle("bookpick", herc, 196),
            "bookpick - Hercules - ended with status 196 (a key or a click closes the window)");
}

bool g_exitRan = false;
void MarkExit() { g_exitRan = true; }

// Goes through SDL's queue, so the event takes effect only when the running program next waits and
// the host fetches it.
void PushWindowEvent(Uint8 event, SDL_Window* w) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = event;
  e.window.windowID = SDL_GetWindowID(w);
  SDL_PushEvent(&e);
}

// The body never returns by itself, so it stores its findings in flags that are checked once
// RunInWindow has come back.
TEST(SdlWindowTest, RunsTheProgramPresentsOnChangeAndClosesThroughExitProcedures) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MachineConfig config;
  config.echoConsole = false;
  config.mouse = MousePresence::NoDriver;
  bool sawKey = false, released = false, sawMouse = false, presentedOnce = false,
       quietWithoutChange = false, presentedChange = false;
  std::string why;
  const int status = RunInWindow(config, WindowOptions{}, [&] {
    ExitProc = MarkExit;
    auto* host = static_cast<SdlHost*>(TheMachine().host());
    auto& kb = TheMachine().Get<KeyboardController>();
    Registers r;
    r.ax = kModeVga640x480;
    Intr(0x10, r);
    VgaPlane(0)[0] = 0xFF;
    for (int i = 0; i < 3; ++i) WaitForInterrupt();
    presentedOnce = host->presents() >= 1;
    // The baseline for both checks below: the count must stand still while nothing is drawn, then
    // rise after a single changed byte.
    const uint64_t before = host->presents();
    for (int i = 0; i < 4; ++i) WaitForInterrupt();
    quietWithoutChange = host->presents() == before;
    VgaPlane(1)[100] = 0xFF;
    for (int i = 0; i < 4; ++i) WaitForInterrupt();
    presentedChange = host->presents() > before;

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.windowID = SDL_GetWindowID(host->window());
    SDL_PushEvent(&e);
    SDL_Event m{};
    m.type = SDL_MOUSEMOTION;
    m.motion.windowID = SDL_GetWindowID(host->window());
    int ww = 0, wh = 0;
    SDL_GetWindowSize(host->window(), &ww, &wh);
    // Taken from the actual window size, so the expected point, 320 and 479, does not depend on
    // the window's scale.
    m.motion.x = ww / 2;
    m.motion.y = wh - 1;
    SDL_PushEvent(&m);
    // Bounded, so a lost event fails the expectations instead of hanging the test.
    for (int i = 0; i < 20 && !(kb.IsDown(key::A) && TheMouseHardware().state().y > 0); ++i)
      WaitForInterrupt();
    sawKey = kb.IsDown(key::A);
    sawMouse = TheMouseHardware().state().x == 320 && TheMouseHardware().state().y == 479;
    // No key-up for A is ever pushed, so only the focus loss can release it.
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST, host->window());
    for (int i = 0; i < 20 && kb.IsDown(key::A); ++i) WaitForInterrupt();
    released = !kb.IsDown(key::A);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE, host->window());
    for (;;) WaitForInterrupt();  // only the close ends this
  }, &why);
  EXPECT_EQ(status, 0) << why;
  EXPECT_TRUE(g_exitRan);
  EXPECT_TRUE(presentedOnce);
  EXPECT_TRUE(quietWithoutChange);
  EXPECT_TRUE(presentedChange);
  EXPECT_TRUE(sawKey);
  EXPECT_TRUE(sawMouse);
  EXPECT_TRUE(released);
}

SDL_Event ButtonEvent(SDL_Window* w, int x, int y, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
  e.button.windowID = SDL_GetWindowID(w);
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = x;
  e.button.y = y;
  return e;
}

// A click of 0 ms (press and release in one batch of events, as a remote desktop or a
// touchpad sends it) on the real clock: the program's reads of the button state see the
// press before they see the release, and a double click is two presses.
TEST(SdlWindowTest, APressAndReleaseThatComeTogetherAreSeenOneAfterTheOther) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MachineConfig config;
  config.echoConsole = false;
  std::vector<uint16_t> seen;  // the button state at each change the program read
  std::string why;
  const int status = RunInWindow(config, WindowOptions{}, [&] {
    auto* host = static_cast<SdlHost*>(TheMachine().host());
    Registers r;
    r.ax = kModeVga640x480;
    Intr(0x10, r);
    r.ax = 0;
    Intr(0x33, r);
    for (int i = 0; i < 3; ++i) WaitForInterrupt();
    for (const bool down : {true, false, true, false}) {
      SDL_Event e = ButtonEvent(host->window(), 100, 100, down);
      SDL_PushEvent(&e);
    }
    uint16_t last = 0;
    for (int i = 0; i < 40 && seen.size() < 4; ++i) {
      WaitForInterrupt();
      r.ax = 3;
      Intr(0x33, r);
      if (r.bx != last) seen.push_back(r.bx);
      last = r.bx;
    }
    Halt(0);
  }, &why);
  EXPECT_EQ(status, 0) << why;
  EXPECT_EQ(seen, (std::vector<uint16_t>{1, 0, 1, 0}));
}

SDL_Event KeyEvent(SDL_Window* w, SDL_Scancode sc, bool down, bool repeat = false) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.windowID = SDL_GetWindowID(w);
  e.key.keysym.scancode = sc;
  e.key.repeat = repeat;
  return e;
}

// A program that ends by itself leaves the window up on its last screen, the title saying
// so, until a key, a click or a close; the releases of what ended it, key repeats, motions
// and F11 do not close it. The status is the program's.
TEST(SdlWindowTest, TheWindowStaysOnTheLastScreenUntilAKeyAClickOrAClose) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const struct {
    const char* name;
    std::function<SDL_Event(SDL_Window*)> ends;
  } cases[] = {
      {"a key", [](SDL_Window* w) { return KeyEvent(w, SDL_SCANCODE_SPACE, true); }},
      {"a click", [](SDL_Window* w) { return ButtonEvent(w, 5, 5, true); }},
      {"a close", [](SDL_Window* w) {
         SDL_Event e{};
         e.type = SDL_WINDOWEVENT;
         e.window.event = SDL_WINDOWEVENT_CLOSE;
         e.window.windowID = SDL_GetWindowID(w);
         return e;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MachineConfig config;
    config.echoConsole = false;
    WindowOptions options;
    options.program = "card";
    options.holdAtEnd = true;
    std::string runTitle, why;
    std::atomic<SDL_Window*> window{nullptr};
    std::thread user;
    const auto start = std::chrono::steady_clock::now();
    const int status = RunInWindow(config, options, [&] {
      auto* host = static_cast<SdlHost*>(TheMachine().host());
      runTitle = SDL_GetWindowTitle(host->window());
      for (SDL_Event e : {KeyEvent(host->window(), SDL_SCANCODE_ESCAPE, false),
                          KeyEvent(host->window(), SDL_SCANCODE_A, true, true),
                          ButtonEvent(host->window(), 5, 5, false),
                          KeyEvent(host->window(), SDL_SCANCODE_F11, true)})
        SDL_PushEvent(&e);
      const SDL_Event ends = c.ends(host->window());
      user = std::thread([ends] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        SDL_Event e = ends;
        SDL_PushEvent(&e);
      });
      Halt(7);
    }, &why);
    const double held =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    user.join();
    EXPECT_EQ(status, 7) << why;
    EXPECT_EQ(runTitle, "card - VGA");
    EXPECT_GE(held, 0.3);  // it waited for the user's event, past the others
  }
}

// The end as the window shows it: the title, and the text screen as the program left it.
TEST(SdlWindowTest, TheEndedTitleAndTheTextScreenAreShown) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MachineConfig config;
  config.echoConsole = false;
  config.adapter = AdapterKind::EGA;
  WindowOptions options;
  options.program = "card";
  std::string title, why;
  uint64_t presentsBefore = 0, presentsAfter = 0;
  RunInWindow(config, options, [&] {
    auto* host = static_cast<SdlHost*>(TheMachine().host());
    for (int i = 0; i < 3; ++i) WaitForInterrupt();
    presentsBefore = host->presents();
    SDL_Event e = KeyEvent(host->window(), SDL_SCANCODE_RETURN, true);
    SDL_PushEvent(&e);
    host->HoldAtEnd(196);
    title = SDL_GetWindowTitle(host->window());
    presentsAfter = host->presents();
    Halt(0);
  }, &why);
  EXPECT_EQ(title, "card - EGA - ended with status 196 (a key or a click closes the window)");
  EXPECT_GT(presentsAfter, presentsBefore);
}

// Closing the window during the run, or a signal, ends it at once: nothing is held.
TEST(SdlWindowTest, AWindowClosedDuringTheRunClosesAtOnce) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MachineConfig config;
  config.echoConsole = false;
  WindowOptions options;
  options.holdAtEnd = true;
  std::string why;
  for (const bool bySignal : {false, true}) {
    std::thread late;  // a key long after, so a wrong hold still ends
    std::atomic<bool> done{false};
    const auto start = std::chrono::steady_clock::now();
    const int status = RunInWindow(config, options, [&] {
      auto* host = static_cast<SdlHost*>(TheMachine().host());
      SDL_Window* w = host->window();
      late = std::thread([w, &done] {
        for (int i = 0; i < 300 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (done) return;
        SDL_Event e = KeyEvent(w, SDL_SCANCODE_SPACE, true);
        SDL_PushEvent(&e);
      });
      if (bySignal) {
        std::raise(SIGUSR1);
      } else {
        PushWindowEvent(SDL_WINDOWEVENT_CLOSE, w);
      }
      for (;;) WaitForInterrupt();
    }, &why);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    done = true;
    late.join();
    EXPECT_EQ(status, bySignal ? 128 + SIGUSR1 : 0);
    EXPECT_LT(took, 2.5) << (bySignal ? "signal" : "close");
  }
}

// Counts how often the calling thread blocked of its own accord. RUSAGE_THREAD leaves other
// threads out, so both readings must come from the same thread.
long VoluntarySwitches() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_nvcsw;
}

// Idle on the dummy driver blocks until the tick is due: a few wake-ups a tick (some more
// under load), not one a millisecond as SDL's own wait would give; an event pushed meanwhile still ends the wait.
TEST(SdlWindowTest, IdleSleepsUntilTheTickAndWakesForAPushedEvent) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  MachineConfig config;
  config.echoConsole = false;
  config.mouse = MousePresence::NoDriver;
  long switches = -1;
  uint64_t ticks = 0;
  bool sawKey = false;
  double waited = 0;
  std::string why;
  RunInWindow(config, WindowOptions{}, [&] {
    auto* host = static_cast<SdlHost*>(TheMachine().host());
    for (int i = 0; i < 3; ++i) WaitForInterrupt();
    const uint64_t t0 = TheMachine().pit().RaisedTicks();
    const long s0 = VoluntarySwitches();
    while (TheMachine().pit().RaisedTicks() - t0 < 8) WaitForInterrupt();
    switches = VoluntarySwitches() - s0;
    ticks = TheMachine().pit().RaisedTicks() - t0;
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_A;
    e.key.windowID = SDL_GetWindowID(host->window());
    // Pushes from a second thread while this one is inside Idle. The event is captured by
    // reference and must outlive the thread, which the join below ensures.
    std::thread pusher([&e] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      SDL_PushEvent(&e);
    });
    const auto start = std::chrono::steady_clock::now();
    auto& kb = TheMachine().Get<KeyboardController>();
    // Each wait returns with the events that came, not after ten seconds.
    for (int i = 0; i < 20 && !kb.IsDown(key::A); ++i) host->Idle(10);
    waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Must come before Halt ends the body: destroying a thread that is still joinable terminates
    // the process.
    pusher.join();
    sawKey = kb.IsDown(key::A);
    Halt(0);
  }, &why);
  EXPECT_GE(ticks, 8u) << why;
  // The limit is 160. At the PC's default 18.2 ticks a second, 8 ticks last about 440 ms, so
  // waking every millisecond would give some 440 switches.
  EXPECT_LT(switches, 8 * 20) << "wake-ups over " << ticks << " ticks";
  EXPECT_TRUE(sawKey);
  // Far above the 50 ms delay, yet below a single full ten-second wait.
  EXPECT_LT(waited, 5.0);
}

TEST(SdlWindowTest, SoundOpensAtTheFirstToneAndAMissingDeviceTakesOneLine) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "alsa", 1);
  setenv("AUDIODEV", "hw:99", 1);  // no such card: the sound library complains at length
  MachineConfig config;
  config.echoConsole = false;
  bool quietBefore = false, triedAtTone = false;
  std::string why;
  ::testing::internal::CaptureStderr();
  RunInWindow(config, WindowOptions{}, [&] {
    for (int i = 0; i < 3; ++i) WaitForInterrupt();
    // Read before any tone: the audio subsystem must not have been started along with the window.
    quietBefore = SDL_WasInit(SDL_INIT_AUDIO) == 0;
    Sound(440);
    WaitForInterrupt();
    NoSound();
    Sound(880);  // a second tone does not try again
    NoSound();
    // Reached only if neither tone ended the program.
    triedAtTone = true;
    Halt(0);
  }, &why);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(quietBefore);
  EXPECT_TRUE(triedAtTone);
  EXPECT_LE(std::count(err.begin(), err.end(), '\n'), 1) << err;
  EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
}

TEST(SdlWindowTest, NoDisplayIsSaidPlainly) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  unsetenv("SDL_VIDEODRIVER");
  bool ran = false;
  std::string why;
  const int status = RunInWindow(MachineConfig{}, WindowOptions{}, [&] { ran = true; }, &why);
  EXPECT_EQ(status, kNoDisplay);
  EXPECT_FALSE(ran);
  EXPECT_FALSE(why.empty());
  // A display that is named but cannot be opened is named in the reason. (In a child that
  // ends at once: the display libraries keep what their failed start took.)
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    setenv("DISPLAY", ":99", 1);
    std::string text;
    const int status = RunInWindow(MachineConfig{}, WindowOptions{}, [] { ::_exit(3); }, &text);
    text = (status == kNoDisplay ? "no display: " : "other: ") + text;
    if (::write(fds[1], text.data(), text.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string said;
  char buf[256];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) said.append(buf, std::size_t(n));
  ::close(fds[0]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0) << st;
  EXPECT_EQ(said.rfind("no display: ", 0), 0u) << said;
  EXPECT_NE(said.find("DISPLAY=:99"), std::string::npos) << said;
}

}  // namespace
}  // namespace pane
