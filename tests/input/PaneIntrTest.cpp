// The toolkit's keyboard, timer and control-break hooks, driven through the machine: scan
// code bytes into the keyboard controller, ticks of the virtual clock, Ctrl+Break.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "input/PaneIntr.h"
#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/Keyboard.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

class PaneIntrTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    PaneIntrInit();
  }
  KeyboardController& kbd() { return machine->Get<KeyboardController>(); }
  // Keys in the BIOS buffer, taken with service 10h.
  std::vector<uint16_t> BiosKeys() {
    std::vector<uint16_t> keys;
    for (;;) {
      Registers r;
      r.ax = 0x1100;
      Intr(0x16, r);
      if (r.zero()) return keys;
      r.ax = 0x1000;
      Intr(0x16, r);
      keys.push_back(r.ax);
    }
  }
  std::vector<uint16_t> PaneKeys() {
    std::vector<uint16_t> keys;
    while (PaneKeyPressed()) keys.push_back(PaneReadkey());
    return keys;
  }
  void Chord(const std::string& c) {
    ASSERT_TRUE(kbd().TypeChord(c)) << c;
    DeliverPendingInterrupts();
  }
  // Holds a key for the given time, reading the toolkit's ring on every tick; returns the
  // codes read and the repeats the keyboard sent meanwhile.
  std::vector<uint16_t> Hold(KeyId k, double seconds, int* repeats) {
    Pit& pit = machine->pit();
    const double start = pit.Elapsed();
    kbd().Press(k);
    DeliverPendingInterrupts();
    std::vector<uint16_t> codes = PaneKeys();
    while (pit.Elapsed() - start < seconds) {
      WaitForInterrupt();
      for (uint16_t c : PaneKeys()) codes.push_back(c);
    }
    *repeats = int(std::floor((pit.Elapsed() - start - 0.5) * 10.9)) + 1;
    kbd().Release(k);
    DeliverPendingInterrupts();
    return codes;
  }
  std::vector<FarPtr> HookVectors() {
    return {GetIntVec(0x08), GetIntVec(0x09), GetIntVec(0x1B), GetIntVec(0x23)};
  }
};

// Tests whose hooks are in from the start.
class HookedTest : public PaneIntrTest {
 protected:
  void SetUp() override {
    PaneIntrTest::SetUp();
    SwapPaneIntrOn();
  }
};

TEST_F(PaneIntrTest, NothingIsQueuedBeforeTheHooksAreIn) {
  EXPECT_FALSE(PaneKeyPressed());
  EXPECT_EQ(PaneReadkey(), 0);
}

TEST_F(HookedTest, ACaptureKeyIsQueuedOnItsPressAndMarkedDownUntilItsRelease) {
  AddCaptureKey(0x1C, false, NilKeyCallProc);
  kbd().Press(key::Enter);
  DeliverPendingInterrupts();
  EXPECT_TRUE(PaneKeyPressed());
  EXPECT_TRUE(ScancodeTable[0x1C]);
  EXPECT_FALSE(IrqInService(1));   // the hook ended the interrupt itself
  EXPECT_EQ(kbd().Waiting(), 0u);  // and acknowledged the keyboard
  kbd().Release(key::Enter);
  DeliverPendingInterrupts();
  EXPECT_FALSE(ScancodeTable[0x1C]);
  EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x001C});
  EXPECT_EQ(PaneReadkey(), 0);
  EXPECT_TRUE(BiosKeys().empty());  // the BIOS never saw it
}

TEST_F(HookedTest, RepeatsOfAHeldKeyAreQueuedOnlyWithRepeatkey) {
  for (const bool repeat : {false, true}) {
    AddCaptureKey(0x1C, repeat, NilKeyCallProc);
    int repeats = 0;
    const std::vector<uint16_t> codes = Hold(key::Enter, 1.5, &repeats);
    ASSERT_GE(repeats, 10);
    EXPECT_EQ(codes.size(), repeat ? std::size_t(1 + repeats) : 1u) << repeat;
    for (uint16_t c : codes) EXPECT_EQ(c, 0x001C);
    EXPECT_FALSE(ScancodeTable[0x1C]);
    EXPECT_TRUE(BiosKeys().empty());
    DeleteCaptureKey(0x1C);
  }
}

TEST_F(HookedTest, FivePressesWithoutReadingQueueTheFirstFour) {
  for (uint16_t k : {0x1E, 0x1F, 0x20, 0x21, 0x22}) AddCaptureKey(k, false, NilKeyCallProc);
  // The first round fills the ring from its first slot (the full ring is found at the wrap),
  // the second from its last (found in the middle).
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(kbd().TypeText("asdfg"));
    DeliverPendingInterrupts();
    EXPECT_EQ(PaneKeys(), (std::vector<uint16_t>{0x1E, 0x1F, 0x20, 0x21})) << round;
  }
  Chord("g");  // room again after reading
  EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x22});
  EXPECT_TRUE(BiosKeys().empty());
}

TEST_F(HookedTest, ShiftMasksAreMetInDescendingOrderOfKeyCode) {
  const uint32_t freeBefore = MemAvail();
  AddCaptureKey(0x001E, false, NilKeyCallProc);
  AddCaptureKey(0x041E, false, NilKeyCallProc);
  AddCaptureKey(0x0C1E, false, NilKeyCallProc);  // Ctrl+Alt
  AddCaptureKey(0x001E, true, NilKeyCallProc);   // goes before the equal one
  std::vector<uint16_t> order;
  for (KeyRecPtr p = KeyCodeChain; p; p = p->NextKeyFlag) order.push_back(p->KeyCode);
  EXPECT_EQ(order, (std::vector<uint16_t>{0x0C1E, 0x041E, 0x001E, 0x001E}));
  EXPECT_TRUE(KeyCodeChain->NextKeyFlag->NextKeyFlag->Repeatkey);

  const std::pair<const char*, uint16_t> cases[] = {
      {"a", 0x001E},          {"Shift+a", 0x001E}, {"Ctrl+a", 0x041E},
      {"Ctrl+Alt+a", 0x0C1E}, {"Alt+a", 0x001E},   {"RCtrl+a", 0x041E},
  };
  for (const auto& [chord, code] : cases) {
    Chord(chord);
    EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{code}) << chord;
  }
  // Right Ctrl is a grey key: its E0h is still noted when the captured key comes, so the
  // BIOS gets that key as well.
  EXPECT_EQ(BiosKeys(), std::vector<uint16_t>{0x1E01});

  DeleteCaptureKey(0x001E);  // the first of the two: the one with Repeatkey
  DeleteCaptureKey(0x9999);  // none: nothing happens
  order.clear();
  for (KeyRecPtr p = KeyCodeChain; p; p = p->NextKeyFlag) order.push_back(p->KeyCode);
  EXPECT_EQ(order, (std::vector<uint16_t>{0x0C1E, 0x041E, 0x001E}));
  EXPECT_FALSE(KeyCodeChain->NextKeyFlag->NextKeyFlag->Repeatkey);
  for (uint16_t k : {0x041E, 0x001E, 0x0C1E}) DeleteCaptureKey(k);
  EXPECT_EQ(KeyCodeChain, nullptr);
  EXPECT_EQ(MemAvail(), freeBefore);  // every record was given back
}

TEST_F(HookedTest, CapturedGreyKeysAreQueuedAndReachTheBiosToo) {
  AddCaptureKey(0x48, false, NilKeyCallProc);
  AddCaptureKey(0x1C, false, NilKeyCallProc);
  Chord("Up");
  EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x0048});
  EXPECT_EQ(BiosKeys(), std::vector<uint16_t>{0x48E0});
  Chord("Kp8");  // the keypad's 8 is the same scan code without E0h: consumed
  EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x0048});
  EXPECT_TRUE(BiosKeys().empty());
  // The E0h of an uncaptured grey key stays noted until the next captured key, which then
  // goes to the BIOS as well.
  Chord("Down");
  Chord("Enter");
  EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x001C});
  EXPECT_EQ(BiosKeys(), (std::vector<uint16_t>{0x50E0, 0x1C0D}));
  Chord("Enter");
  EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x001C});
  EXPECT_TRUE(BiosKeys().empty());
}

TEST_F(HookedTest, UncapturedKeysReachTheBiosUnchanged) {
  AddCaptureKey(0x39, false, NilKeyCallProc);
  const std::pair<const char*, uint16_t> cases[] = {
      {"x", 0x2D78},  {"Shift+x", 0x2D58}, {"Ctrl+Left", 0x73E0}, {"KpEnter", 0xE00D},
      {"F1", 0x3B00}, {"Alt+F12", 0x8C00}, {"Shift+Tab", 0x0F00},
  };
  for (const auto& [chord, code] : cases) {
    Chord(chord);
    EXPECT_EQ(BiosKeys(), std::vector<uint16_t>{code}) << chord;
  }
  EXPECT_TRUE(PaneKeys().empty());
  // The Pause sequence goes to the BIOS whole (its 1D and 45 are not looked up).
  AddCaptureKey(0x45, false, NilKeyCallProc);
  Chord("Pause");
  EXPECT_FALSE(kbspecial);
  EXPECT_TRUE(PeekB(bda::kSeg, bda::kKbdFlags2) & kbflag2::Paused);
  EXPECT_TRUE(PaneKeys().empty());

  // The release of a key that is no longer captured clears its entry.
  AddCaptureKey(0x2D, false, NilKeyCallProc);
  kbd().Press(key::X);
  DeliverPendingInterrupts();
  EXPECT_TRUE(ScancodeTable[0x2D]);
  DeleteCaptureKey(0x2D);
  kbd().Release(key::X);
  DeliverPendingInterrupts();
  EXPECT_FALSE(ScancodeTable[0x2D]);
}

struct CallLog {
  int calls = 0;
  bool answer = true;
  bool atInterruptTime = true;
};
CallLog g_call;

bool LoggedCall() {
  ++g_call.calls;
  g_call.atInterruptTime = g_call.atInterruptTime && IrqInService(1);
  return g_call.answer;
}

TEST_F(HookedTest, RoutinesRunAtInterruptTimeInsteadOfQueueing) {
  struct Case {
    uint16_t keycode;
    bool repeat;
    bool answer;
    bool perRepeat;  // called again on every repeat
  };
  for (const Case& c : {Case{0x1C, false, true, false}, Case{0x1C, false, false, true},
                        Case{0x1C, true, true, true}}) {
    g_call = {0, c.answer, true};
    AddCaptureKey(c.keycode, c.repeat, LoggedCall);
    int repeats = 0;
    EXPECT_TRUE(Hold(key::Enter, 1.0, &repeats).empty());
    EXPECT_EQ(g_call.calls, c.perRepeat ? 1 + repeats : 1) << c.repeat << c.answer;
    EXPECT_TRUE(g_call.atInterruptTime);
    EXPECT_FALSE(ScancodeTable[0x1C]);
    EXPECT_TRUE(BiosKeys().empty());
    DeleteCaptureKey(c.keycode);
  }

  // A break-code record takes only the release: its routine runs then, or without one its
  // code is queued then. The press goes to the BIOS, and the key is never marked down.
  for (const FuncCallProc call : {FuncCallProc(LoggedCall), FuncCallProc(NilKeyCallProc)}) {
    const bool routine = call != NilKeyCallProc;
    g_call = {0, true, true};
    AddCaptureKey(0x9C, false, call);
    kbd().Press(key::Enter);
    DeliverPendingInterrupts();
    EXPECT_FALSE(PaneKeyPressed());
    kbd().Release(key::Enter);
    DeliverPendingInterrupts();
    EXPECT_EQ(g_call.calls, routine ? 1 : 0);
    EXPECT_FALSE(ScancodeTable[0x1C]) << routine;
    EXPECT_EQ(BiosKeys(), std::vector<uint16_t>{0x1C0D});
    EXPECT_EQ(PaneKeys(), routine ? std::vector<uint16_t>{} : std::vector<uint16_t>{0x009C});
    DeleteCaptureKey(0x9C);
  }
}

struct LockProbe {
  bool lockHeld = false;
  bool directCaptured = true;
  bool queuedMeanwhile = true;
  std::vector<uint16_t> biosMeanwhile;
  FarPtr heapEnd;
};
LockProbe g_lock;

// Called by the allocation inside AddCaptureKey, while the main flow holds the lock.
int HeapErrorWhileLocked(uint32_t) {
  g_lock.lockHeld = KeyCodeChainBusy;
  TheMachine().Get<KeyboardController>().Tap(key::A);
  g_lock.directCaptured = KeyboardHook();  // the hook itself, at this very point
  WaitForInterrupt();                      // and the interrupts as they come
  g_lock.queuedMeanwhile = PaneKeyPressed();
  HeapEnd = g_lock.heapEnd;
  HeapError = nullptr;
  return kHeapErrorRetry;
}

TEST_F(HookedTest, AKeyArrivingWhileTheMainFlowChangesTheChainGoesToTheBios) {
  AddCaptureKey(0x1E, false, NilKeyCallProc);
  g_lock.heapEnd = HeapEnd;
  HeapEnd = HeapPtr;  // the next record cannot be had until the heap error function acts
  HeapError = HeapErrorWhileLocked;
  AddCaptureKey(0x30, false, NilKeyCallProc);
  EXPECT_TRUE(g_lock.lockHeld);
  EXPECT_FALSE(g_lock.directCaptured);
  EXPECT_FALSE(g_lock.queuedMeanwhile);
  EXPECT_FALSE(ScancodeTable[0x1E]);
  EXPECT_FALSE(KeyCodeChainBusy);
  EXPECT_EQ(BiosKeys(), std::vector<uint16_t>{0x1E61});
  Chord("a");  // with the lock free the key is captured again
  Chord("b");
  EXPECT_EQ(PaneKeys(), (std::vector<uint16_t>{0x1E, 0x30}));
  EXPECT_TRUE(BiosKeys().empty());
}

TEST_F(HookedTest, TheTimerHookCountsDownWindowsAndRecordsAndPassesTheTick) {
  static int fired = 0;
  static bool passMarked = false;
  fired = 0;
  TimeFlags plain{nullptr, 3, 3, false, NilTimeCallProc};
  TimeFlags called{nullptr, 2, 2, false, [] {
                     passMarked = Timerbusy && TimerIgnore;  // the main flow can see the pass
                     return ++fired > 0;
                   }};
  plain.NextTimeFlag = &called;
  TimeCodeChain = &plain;  // a program links its records in
  LeftButtonTimeRem = 2;   // as the mouse handler leaves them after presses
  MiddleButtonTimeRem = 1;
  const uint32_t start = BiosTicks();
  WaitForInterrupt();
  EXPECT_EQ(LeftButtonTimeRem, 1);
  EXPECT_EQ(MiddleButtonTimeRem, 0);
  EXPECT_EQ(RightButtonTimeRem, 0);
  EXPECT_EQ(plain.TimerCount, 2);
  WaitForInterrupt();
  EXPECT_EQ(fired, 1);
  EXPECT_TRUE(passMarked);
  EXPECT_FALSE(called.TimerFlag);  // its routine answered True
  EXPECT_EQ(called.TimerCount, 2);
  WaitForInterrupt();
  EXPECT_TRUE(plain.TimerFlag);
  EXPECT_EQ(plain.TimerCount, 3);
  EXPECT_EQ(LeftButtonTimeRem, 0);
  ResetTimerFlag(&plain);
  EXPECT_FALSE(plain.TimerFlag);
  EXPECT_EQ(BiosTicks() - start, 3u);  // every tick reached the BIOS
  EXPECT_FALSE(Timerbusy);

  // Records switched off, or a pass already running: the windows still count, the records
  // rest.
  const std::pair<bool*, bool> guards[] = {{&TimerCheck, false}, {&TimerIgnore, true}};
  for (const auto& [flag, value] : guards) {
    *flag = value;
    LeftButtonTimeRem = 1;
    WaitForInterrupt();
    EXPECT_EQ(LeftButtonTimeRem, 0);
    EXPECT_EQ(plain.TimerCount, 3) << value;
    *flag = !value;
  }
  TimeCodeChain = nullptr;
}

TEST_F(PaneIntrTest, CtrlBreakSetsTheFlagAndBeepsWithoutEndingTheProgram) {
  bool ranOn = false;
  const int status = Run([&] {
    Init_PaneIntr();
    Chord("Break");
    EXPECT_TRUE(ControlBreakFlag);
    EXPECT_EQ(CtrlBrkCount, 1);
    Registers r;
    Intr(0x23, r);  // DOS's Ctrl+C reaches the same hook
    EXPECT_EQ(CtrlBrkCount, 2);
    ranOn = true;
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(ranOn);
  const auto& tones = machine->Get<Speaker>().Tones();
  ASSERT_EQ(tones.size(), 2u);
  for (const Tone& t : tones) {
    EXPECT_NEAR(t.hz, 1000.0, 1.0);
    EXPECT_GE(t.duration, 0.1);
    EXPECT_LT(t.duration, 0.1 + Pit::kTickSeconds);
  }
}

std::vector<std::string> g_mouseLog;
std::vector<FarPtr> g_vectorsAtNextExit;

TEST_F(PaneIntrTest, SwappingInTwiceInstallsOnceAndTheExitRestoresEveryVector) {
  PaneMouseSide = {[] { g_mouseLog.push_back("in"); }, [] { g_mouseLog.push_back("out"); },
                   [] { g_mouseLog.push_back("position"); }, [] { g_mouseLog.push_back("mask"); }};
  const std::vector<FarPtr> original = HookVectors();
  swapctrlbreakout();  // hooks that are not in: swapping them out touches no vector
  swapkeyboardout();
  SwapTimerOut();
  EXPECT_EQ(HookVectors(), original);
  const int status = Run([&] {
    ExitProc = [] {
      g_mouseLog.push_back("earlier exit");
      g_vectorsAtNextExit = {GetIntVec(0x08), GetIntVec(0x09), GetIntVec(0x1B), GetIntVec(0x23)};
    };
    Init_PaneIntr();
    const std::vector<FarPtr> hooked = HookVectors();
    for (std::size_t i = 0; i < hooked.size(); ++i) EXPECT_NE(hooked[i], original[i]) << i;
    EXPECT_EQ(hooked[2], hooked[3]);  // one entry for 1Bh and 23h
    SwapPaneIntrOn();
    Init_PaneIntr();
    EXPECT_EQ(HookVectors(), hooked);
    // Each key and tick passes through the hooks once.
    const uint32_t start = BiosTicks();
    Chord("x");
    WaitForInterrupt();
    EXPECT_EQ(BiosKeys(), std::vector<uint16_t>{0x2D78});
    EXPECT_EQ(BiosTicks() - start, 1u);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(HookVectors(), original);
  EXPECT_EQ(g_vectorsAtNextExit, original);  // restored before the earlier exit procedure ran
  EXPECT_FALSE(keybrdswapflag || timerswapflag || ctrlbrkswapflag);
  EXPECT_EQ(g_mouseLog, (std::vector<std::string>{"in", "position", "mask", "in", "position", "in",
                                                  "position", "mask", "out", "earlier exit"}));
}

ExitProcedure g_earlierExit, g_beforeLater;
bool g_earlierExitRan = false;
void LaterExit() {
  ExitProc = g_beforeLater;
}

// A second start-up in the same machine takes out what the first put in (hooks, exit
// procedure, heap blocks) and starts as the first did, with the same entries.
TEST_F(PaneIntrTest, StartingUpTwiceInOneMachineStartsCleanWithTheSameEntries) {
  const std::vector<FarPtr> original = HookVectors();
  g_earlierExitRan = false;
  const int status = Run([&] {
    g_earlierExit = [] { g_earlierExitRan = true; };
    ExitProc = g_earlierExit;
    const uint32_t freeBefore = MemAvail();
    Init_PaneIntr();
    AddCaptureKey(0x1C, false, NilKeyCallProc);
    AddCaptureKey(0x01, false, NilKeyCallProc);
    Chord("Enter");
    const std::vector<FarPtr> hooked = HookVectors();
    ControlBreakFlag = true;

    PaneIntrInit();
    EXPECT_EQ(HookVectors(), original);
    EXPECT_EQ(ExitProc, g_earlierExit);
    EXPECT_EQ(MemAvail(), freeBefore);
    EXPECT_FALSE(keybrdswapinit || keybrdswapflag || timerswapflag || ctrlbrkswapflag);
    EXPECT_EQ(KeyCodeChain, nullptr);
    EXPECT_FALSE(ControlBreakFlag);
    EXPECT_FALSE(PaneKeyPressed());

    Init_PaneIntr();
    EXPECT_EQ(HookVectors(), hooked);  // the entries placed the first time
    AddCaptureKey(0x1C, false, NilKeyCallProc);
    Chord("Enter");
    EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x001C});
    // Chained further down, the exit procedure stays chained, once.
    g_beforeLater = ExitProc;
    ExitProc = LaterExit;
    PaneIntrInit();
    EXPECT_EQ(HookVectors(), original);
    Init_PaneIntr();
    EXPECT_EQ(ExitProc, LaterExit);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(HookVectors(), original);
  EXPECT_TRUE(g_earlierExitRan);
}

TEST_F(HookedTest, QueuedCodesSurviveASwapOutAndIn) {
  AddCaptureKey(0x1C, false, NilKeyCallProc);
  kbd().Press(key::Enter);
  DeliverPendingInterrupts();
  ASSERT_TRUE(ScancodeTable[0x1C]);
  swapkeyboardout();
  kbd().Release(key::Enter);  // the hook never sees this release
  Chord("Enter");             // and the BIOS has this key
  DeliverPendingInterrupts();
  swapkeyboardin();
  EXPECT_FALSE(ScancodeTable[0x1C]);  // the swap-in forgets keys it could not follow
  EXPECT_EQ(PaneKeys(), std::vector<uint16_t>{0x001C});
  EXPECT_EQ(BiosKeys(), std::vector<uint16_t>{0x1C0D});
}

TEST_F(HookedTest, TheTextCursorFreezeSavesAndResumesTheFlag) {
  TxtCursorFlag = true;
  Timerbusy = true;  // as if a record pass were under way
  const uint32_t start = BiosTicks();
  TxtCursorFreeze();
  EXPECT_FALSE(Timerbusy);  // it waited for a pass to end
  EXPECT_GE(BiosTicks() - start, 1u);
  EXPECT_FALSE(TxtCursorFlag);
  TxtCursorResume();
  EXPECT_TRUE(TxtCursorFlag);
  EXPECT_EQ(AsciiScanCode['a'], 0x1E);
  EXPECT_EQ(AsciiScanCode['A'], 0x1E);
  EXPECT_EQ(AsciiScanCode[13], 0x1C);
  EXPECT_EQ(AsciiScanCode[27], 0x01);
  EXPECT_EQ(AsciiScanCode['?'], 0x35);
}

}  // namespace
}  // namespace pane
