// The BIOS: keys typed through the keyboard controller into the BIOS buffer with their
// codes, shift and lock flags, the full buffer, Ctrl+Break, Pause, the timer's tick count
// with its midnight rollover, and the keyboard services waiting for a key.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/devices/Keyboard.h"
#include "platform/core/Machine.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

class BiosTest : public testing::MachineTest {
 protected:
  KeyboardController& kbd() { return machine->Get<KeyboardController>(); }
  // A key waiting for service 01h or 11h, without taking it.
  std::optional<uint16_t> Peek(uint8_t fn) {
    Registers r;
    r.ax = uint16_t(fn << 8);
    Intr(0x16, r);
    if (r.zero()) return std::nullopt;
    return r.ax;
  }
  uint16_t Read(uint8_t fn = 0x10) {
    Registers r;
    r.ax = uint16_t(fn << 8);
    Intr(0x16, r);
    return r.ax;
  }
  void Chords(const std::vector<std::string>& chords) {
    for (const std::string& c : chords) ASSERT_TRUE(kbd().TypeChord(c)) << c;
    DeliverPendingInterrupts();
  }
  uint8_t Flags() { return PeekB(bda::kSeg, bda::kKbdFlags); }
};

struct KeyCase {
  std::vector<std::string> chords;
  uint16_t extended;            // what 10h/11h give
  std::optional<uint16_t> old;  // what 00h/01h give; none when they never see the key
};

TEST_F(BiosTest, TypedKeysGiveTheirScanAndAsciiCodes) {
  const KeyCase cases[] = {
      {{"a"}, 0x1E61, 0x1E61},
      {{"Shift+a"}, 0x1E41, 0x1E41},
      {{"Ctrl+a"}, 0x1E01, 0x1E01},
      {{"Alt+a"}, 0x1E00, 0x1E00},
      {{"CapsLock", "a"}, 0x1E41, 0x1E41},
      {{"CapsLock", "Shift+a"}, 0x1E61, 0x1E61},
      {{"CapsLock", "Shift+1"}, 0x0221, 0x0221},  // Caps Lock leaves the digits alone
      {{"Shift+Slash"}, 0x353F, 0x353F},
      {{"Ctrl+2"}, 0x0300, 0x0300},
      {{"Ctrl+Enter"}, 0x1C0A, 0x1C0A},
      {{"Shift+Tab"}, 0x0F00, 0x0F00},
      {{"Shift+F1"}, 0x5400, 0x5400},
      {{"KpEnter"}, 0xE00D, 0x1C0D},
      {{"KpSlash"}, 0xE02F, 0x352F},
      {{"Up"}, 0x48E0, 0x4800},
      {{"Kp8"}, 0x4800, 0x4800},
      {{"NumLock", "Kp8"}, 0x4838, 0x4838},
      {{"NumLock", "Shift+Kp8"}, 0x4800, 0x4800},
      {{"NumLock", "Up"}, 0x48E0, 0x4800},  // the grey keys ignore Num Lock
      {{"Ctrl+Left"}, 0x73E0, 0x7300},
      {{"Ctrl+Up"}, 0x8DE0, std::nullopt},
      {{"Alt+Up"}, 0x9800, std::nullopt},
      {{"F11"}, 0x8500, std::nullopt},
      {{"Alt+Esc"}, 0x0100, std::nullopt},
      {{"Alt+Tab"}, 0xA500, std::nullopt},
      {{"RCtrl+c"}, 0x2E03, 0x2E03},
      {{"RAlt+x"}, 0x2D00, 0x2D00},
  };
  for (const KeyCase& c : cases) {
    Remake();
    Chords(c.chords);
    std::string what;
    for (const std::string& s : c.chords) what += s + " ";
    EXPECT_EQ(Peek(0x11), std::optional<uint16_t>(c.extended)) << what;
    EXPECT_EQ(Peek(0x01), c.old) << what;
  }
}

TEST_F(BiosTest, AltAndTheKeypadTypeACharacterCode) {
  kbd().Press(key::LAlt);
  kbd().Tap(key::Kp6);
  kbd().Tap(key::Kp5);
  DeliverPendingInterrupts();
  EXPECT_FALSE(Peek(0x11));  // nothing until Alt goes up
  kbd().Release(key::LAlt);
  DeliverPendingInterrupts();
  EXPECT_EQ(Read(), 0x0041);
  EXPECT_FALSE(Peek(0x11));
}

TEST_F(BiosTest, ShiftAndLockFlagsFollowTheKeys) {
  PokeB(bda::kSeg, bda::kVideoMode, 0x12);
  kbd().Press(key::LShift);
  kbd().Press(key::RCtrl);
  DeliverPendingInterrupts();
  EXPECT_EQ(Flags(), kbflag::LShift | kbflag::Ctrl);
  Registers r;
  r.ax = 0x1200;
  Intr(0x16, r);
  EXPECT_EQ(r.al(), kbflag::LShift | kbflag::Ctrl);
  EXPECT_EQ(r.ah(), 0x04);  // right Ctrl, not left
  kbd().Press(key::LCtrl);
  kbd().Release(key::RCtrl);
  kbd().Press(key::LAlt);
  DeliverPendingInterrupts();
  EXPECT_EQ(Flags(), kbflag::LShift | kbflag::Ctrl | kbflag::Alt);
  kbd().ReleaseAll();
  DeliverPendingInterrupts();
  EXPECT_EQ(Flags(), 0);

  // A lock key held through its repeats toggles once.
  kbd().Press(key::CapsLock);
  for (int i = 0; i < 20; ++i) WaitForInterrupt();
  kbd().Release(key::CapsLock);
  DeliverPendingInterrupts();
  EXPECT_EQ(Flags(), kbflag::CapsOn);
  EXPECT_EQ(PeekB(bda::kSeg, bda::kKbdLeds) & 7, 4);
  Chords({"CapsLock", "NumLock", "ScrollLock"});
  EXPECT_EQ(Flags(), kbflag::NumOn | kbflag::ScrollOn);
  Chords({"Insert"});
  EXPECT_EQ(Flags() & kbflag::InsertOn, kbflag::InsertOn);
  EXPECT_EQ(Read(), 0x52E0);  // Insert is also a key
  Chords({"Insert"});
  EXPECT_EQ(Flags() & kbflag::InsertOn, 0);
  EXPECT_EQ(PeekB(bda::kSeg, bda::kVideoMode), 0x12);
}

TEST_F(BiosTest, AFullBufferKeepsFifteenKeysInOrder) {
  ASSERT_TRUE(kbd().TypeText("abcdefghijklmnop"));
  DeliverPendingInterrupts();
  std::string got;
  while (auto k = Peek(0x11)) got += char(Read() & 0xFF);
  EXPECT_EQ(got, "abcdefghijklmno");

  // Service 05h stores a key and reports the full buffer.
  for (int i = 0; i < 15; ++i) {
    Registers r;
    r.ax = 0x0500;
    r.cx = uint16_t(0x1E61 + i);
    Intr(0x16, r);
    EXPECT_EQ(r.al(), 0);
  }
  Registers r;
  r.ax = 0x0500;
  r.cx = 0x1234;
  Intr(0x16, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(Read(), 0x1E61);
}

TEST_F(BiosTest, BufferPointersOutsideTheBufferAreNotFollowed) {
  PokeW(bda::kSeg, bda::kKbdTail, 0x0049);  // a program wrote nonsense
  PokeW(bda::kSeg, bda::kKbdHead, 0x0049);
  PokeB(bda::kSeg, 0x49, 0x03);
  Chords({"a"});
  EXPECT_EQ(PeekB(bda::kSeg, 0x49), 0x03);
  EXPECT_EQ(PeekW(bda::kSeg, bda::kKbdBuffer), 0x1E61);
}

TEST_F(BiosTest, CtrlBreakEmptiesTheBufferSetsTheFlagAndRaises1Bh) {
  int breaks = 0;
  SetIntVec(0x1B, InstallRoutine(CodeArea::Program, [&](Registers&) {
              ++breaks;
              EXPECT_FALSE(Peek(0x11));  // the buffer is already empty
              EXPECT_EQ(PeekB(bda::kSeg, bda::kBreak) & 0x80, 0x80);
            }));
  Chords({"x", "y"});
  Chords({"Break"});  // Ctrl+Pause: E0 46 E0 C6
  EXPECT_EQ(breaks, 1);
  EXPECT_EQ(Read(), 0x0000);  // the BIOS leaves an empty key behind
  EXPECT_FALSE(Peek(0x11));
  Chords({"Ctrl+ScrollLock"});  // the old keyboard's Break
  EXPECT_EQ(breaks, 2);
  EXPECT_EQ(Flags() & kbflag::ScrollOn, 0);
}

TEST_F(BiosTest, PauseHoldsTheReadUntilTheNextKeyWhichIsDropped) {
  Chords({"x"});
  Chords({"Pause"});
  EXPECT_TRUE(PeekB(bda::kSeg, bda::kKbdFlags2) & kbflag2::Paused);
  int ticks = 0;
  SetIntVec(0x1C, InstallRoutine(CodeArea::Program, [&](Registers&) {
              if (++ticks == 3) kbd().TypeText("ab");
            }));
  EXPECT_EQ(Read(0x00), 0x2D78);  // the key typed before the pause, once the pause ended
  EXPECT_GE(ticks, 3);
  EXPECT_FALSE(PeekB(bda::kSeg, bda::kKbdFlags2) & kbflag2::Paused);
  EXPECT_EQ(Read(0x00), 0x3062);  // 'a' ended the pause and was not kept
  EXPECT_FALSE(Peek(0x11));
}

TEST_F(BiosTest, ReadWaitsForAKeyTypedLater) {
  int ticks = 0;
  SetIntVec(0x1C, InstallRoutine(CodeArea::Program, [&](Registers&) {
              if (++ticks == 5) kbd().Tap(key::Enter);
            }));
  const uint32_t start = BiosTicks();
  EXPECT_EQ(Read(0x00), 0x1C0D);
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(BiosTicks() - start, 5u);
}

TEST_F(BiosTest, TimerCountsTicksCallsTheUserHookAndRollsOverAtMidnight) {
  int hook = 0;
  SetIntVec(0x1C, InstallRoutine(CodeArea::Program, [&](Registers&) { ++hook; }));
  const uint32_t start = BiosTicks();
  for (int i = 0; i < 3; ++i) WaitForInterrupt();
  EXPECT_EQ(BiosTicks() - start, 3u);
  EXPECT_EQ(hook, 3);
  EXPECT_FALSE(IrqInService(0));

  PokeD(bda::kSeg, bda::kTicks, bda::kTicksPerDay - 1);
  WaitForInterrupt();
  EXPECT_EQ(BiosTicks(), 0u);
  EXPECT_EQ(PeekB(bda::kSeg, bda::kMidnight), 1);
  Registers r;
  r.ax = 0x0000;
  Intr(0x1A, r);
  EXPECT_EQ(r.al(), 1);
  EXPECT_EQ(r.cx, 0);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(PeekB(bda::kSeg, bda::kMidnight), 0);  // reading takes the flag
  WaitForInterrupt();
  EXPECT_EQ(BiosTicks(), 1u);
}

TEST_F(BiosTest, EveryKeyIsAcknowledgedAndEndsItsInterrupt) {
  ASSERT_TRUE(kbd().TypeText("Hi!"));
  EXPECT_GT(kbd().Waiting(), 0u);
  DeliverPendingInterrupts();
  EXPECT_EQ(kbd().Waiting(), 0u);
  EXPECT_FALSE(IrqInService(1));
  EXPECT_FALSE(IrqPending(1));
  EXPECT_EQ(Read(), 0x2348);
  EXPECT_EQ(Read(), 0x1769);
  EXPECT_EQ(Read(), 0x0221);
}

}  // namespace
}  // namespace pane
