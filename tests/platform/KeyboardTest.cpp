// The keyboard controller and the speaker: byte order and the acknowledge, typematic repeat
// on the virtual clock, key names, chords and text, the speaker's tone record and output.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/devices/Keyboard.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

class KeyboardTest : public testing::MachineTest {
 protected:
  KeyboardController& kbd() { return machine->Get<KeyboardController>(); }
  Speaker& speaker() { return machine->Get<Speaker>(); }
  // Replaces the keyboard handler with one that records each byte.
  void RecordBytes(bool acknowledge, bool endInterrupt) {
    SetIntVec(0x09, InstallRoutine(CodeArea::Program, [=, this](Registers&) {
                bytes.push_back(InPort(0x60));
                bytes.push_back(InPort(0x60));  // the byte stays while its interrupt runs
                if (acknowledge) {
                  const uint8_t v = InPort(0x61);
                  OutPort(0x61, uint8_t(v | 0x80));
                  OutPort(0x61, v);
                }
                if (endInterrupt) OutPort(0x20, 0x20);
              }));
  }
  std::vector<uint8_t> bytes;
};

TEST_F(KeyboardTest, BytesArriveInOrderOneInterruptEachAfterTheAcknowledge) {
  RecordBytes(true, true);
  kbd().Feed({0x1E, 0x9E, 0xE0, 0x48});
  EXPECT_EQ(kbd().Waiting(), 4u);
  EXPECT_EQ(kbd().Data(), 0x1E);
  EXPECT_TRUE(IrqPending(1));
  EXPECT_EQ(InPort(0x64) & 1, 1);  // output buffer full
  DeliverPendingInterrupts();
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1E, 0x1E, 0x9E, 0x9E, 0xE0, 0xE0, 0x48, 0x48}));
  EXPECT_EQ(kbd().Waiting(), 0u);
  EXPECT_EQ(InPort(0x64) & 1, 0);
}

TEST_F(KeyboardTest, AHandlerWithoutTheAcknowledgeGetsTheNextByteOnTheNextTick) {
  RecordBytes(false, true);
  kbd().Feed({0x1E, 0x9E});
  DeliverPendingInterrupts();
  EXPECT_EQ(bytes.size(), 2u);
  WaitForInterrupt();  // the timer tick moves the controller on
  EXPECT_EQ(bytes, (std::vector<uint8_t>{0x1E, 0x1E, 0x9E, 0x9E}));
}

TEST_F(KeyboardTest, WithoutAnEndOfInterruptNoFurtherKeyArrives) {
  RecordBytes(true, false);
  kbd().Feed({0x1E, 0x9E});
  DeliverPendingInterrupts();
  for (int i = 0; i < 3; ++i) WaitForInterrupt();
  EXPECT_EQ(bytes.size(), 2u);
  EXPECT_TRUE(IrqInService(1));
  EXPECT_TRUE(IrqPending(1));
}

TEST_F(KeyboardTest, AHeldKeyRepeatsAtTheTypematicDelayAndRate) {
  RecordBytes(true, true);
  Pit& pit = machine->pit();
  kbd().Press(key::A);
  DeliverPendingInterrupts();
  std::vector<double> makes;  // machine time of every make code seen
  std::size_t seen = 0;
  while (pit.Elapsed() < 2.0) {
    WaitForInterrupt();
    for (; seen < bytes.size(); seen += 2) {
      EXPECT_EQ(bytes[seen], 0x1E);
      makes.push_back(pit.Elapsed());
    }
  }
  // Repeats are due at 0.5 s, then every 1/10.9 s; each arrives on the first tick after.
  const double held = pit.Elapsed();
  const int repeats = int(std::floor((held - 0.5) * 10.9)) + 1;
  ASSERT_EQ(int(makes.size()), 1 + repeats);  // the press itself came before the loop
  EXPECT_GE(makes[1], 0.5);
  EXPECT_LT(makes[1], 0.5 + Pit::kTickSeconds);
  kbd().Release(key::A);
  for (int i = 0; i < 20; ++i) WaitForInterrupt();
  EXPECT_EQ(bytes.back(), 0x9E);
  EXPECT_EQ(bytes.size(), seen + 2);  // the break code only, no more repeats

  // Only the key pressed last repeats; the service 03h sets a faster rate.
  Registers r;
  r.ax = 0x0305;
  r.bx = 0x0000;  // 250 ms, 30 a second
  Intr(0x16, r);
  EXPECT_DOUBLE_EQ(kbd().TypematicDelay(), 0.25);
  EXPECT_NEAR(kbd().TypematicRate(), 30.0, 0.1);
  bytes.clear();
  kbd().Press(key::B);
  kbd().Press(key::Up);
  for (int i = 0; i < 10; ++i) WaitForInterrupt();
  std::vector<uint8_t> firsts;
  for (std::size_t i = 0; i < bytes.size(); i += 2) firsts.push_back(bytes[i]);
  ASSERT_GE(firsts.size(), 5u);  // B, Up and at least one repeat of Up
  EXPECT_EQ(firsts[0], 0x30);
  for (std::size_t i = 1; i < firsts.size(); ++i) EXPECT_EQ(firsts[i], i % 2 ? 0xE0 : 0x48) << i;
}

TEST_F(KeyboardTest, NamesChordsAndTextAreCheckedBeforeAnythingIsTyped) {
  EXPECT_EQ(KeyboardController::KeyByName("enter"), key::Enter);
  EXPECT_EQ(KeyboardController::KeyByName("Q"), key::Q);
  EXPECT_EQ(KeyboardController::KeyByName("kp7"), key::Kp7);
  EXPECT_EQ(KeyboardController::KeyByName("PgDn"), key::PgDn);
  EXPECT_FALSE(KeyboardController::KeyByName("Hyper"));
  EXPECT_FALSE(kbd().TypeChord("Ctrl+Hyper"));
  EXPECT_FALSE(kbd().TypeText("ok\x01"));
  EXPECT_EQ(kbd().Waiting(), 0u);

  RecordBytes(true, true);
  ASSERT_TRUE(kbd().TypeChord("Ctrl+Shift+Up"));
  ASSERT_TRUE(kbd().TypeChord("Break"));
  DeliverPendingInterrupts();
  std::vector<uint8_t> firsts;
  for (std::size_t i = 0; i < bytes.size(); i += 2) firsts.push_back(bytes[i]);
  EXPECT_EQ(firsts, (std::vector<uint8_t>{0x1D, 0x2A, 0xE0, 0x48, 0xE0, 0xC8, 0xAA, 0x9D,  //
                                          0x1D, 0xE0, 0x46, 0xE0, 0xC6, 0x9D}));
  EXPECT_FALSE(kbd().IsDown(key::LCtrl));
}

TEST_F(KeyboardTest, SpeakerRecordsTonesAndTellsTheHost) {
  std::vector<double> told;
  speaker().SetOutput([&](double hz) { told.push_back(hz); });
  const double start = machine->pit().Elapsed();
  Sound(1000);
  Delay(100);
  Sound(440);  // a new pitch while sounding is a new tone
  Delay(50);
  NoSound();
  const auto& tones = speaker().Tones();
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].hz, 1000.0, 1.0);
  EXPECT_DOUBLE_EQ(tones[0].start, start);
  EXPECT_GE(tones[0].duration, 0.1);
  EXPECT_LT(tones[0].duration, 0.1 + Pit::kTickSeconds);
  EXPECT_NEAR(tones[1].hz, 440.0, 1.0);
  EXPECT_NEAR(tones[1].start, tones[0].start + tones[0].duration, 1e-9);
  EXPECT_GE(tones[1].duration, 0.05);
  EXPECT_FALSE(speaker().Sounding());
  ASSERT_EQ(told.size(), 3u);
  EXPECT_NEAR(told[0], 1000.0, 1.0);
  EXPECT_NEAR(told[1], 440.0, 1.0);
  EXPECT_EQ(told[2], 0.0);
  // The gate alone does not sound without both bits.
  OutPort(0x61, uint8_t(InPort(0x61) | 0x01));
  EXPECT_FALSE(speaker().Sounding());
}

}  // namespace
}  // namespace pane
