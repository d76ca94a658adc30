// The mouse driver on 33h: reset, position and range, the event handler called from IRQ 12
// when the program waits, and the machines without a driver.
#include <gtest/gtest.h>

#include <vector>

#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/devices/MouseDriver.h"
#include "platform/devices/MouseHardware.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

struct Call {
  uint16_t ax, bx, cx, dx;
  bool operator==(const Call&) const = default;
};

Registers Mouse(uint16_t fn, uint16_t cx = 0, uint16_t dx = 0) {
  Registers r;
  r.ax = fn;
  r.cx = cx;
  r.dx = dx;
  Intr(0x33, r);
  return r;
}

class MouseDriverTest : public MachineTest {
 protected:
  // Installs a recording event handler with the mask.
  void InstallHandler(uint16_t mask) {
    const FarPtr h = InstallRoutine(CodeArea::Program, [this](Registers& r) {
      calls.push_back({r.ax, r.bx, r.cx, r.dx});
      sawInterruptsOff = sawInterruptsOff || !InterruptsEnabled();
    });
    Registers r;
    r.ax = 0x0C;
    r.cx = mask;
    r.es = h.seg;
    r.dx = h.ofs;
    Intr(0x33, r);
  }
  MouseHardware& hw() { return TheMouseHardware(); }

  std::vector<Call> calls;
  bool sawInterruptsOff = false;
};

TEST_F(MouseDriverTest, ResetReportsTheDriverAndSetsUpForTheVideoMode) {
  PokeB(bda::kSeg, bda::kVideoMode, 0x12);
  Mouse(0x01);  // a show before the reset is forgotten by it
  const Registers r = Mouse(0x00);
  EXPECT_EQ(r.ax, 0xFFFF);
  EXPECT_EQ(r.bx, 3);
  MouseDriver& d = *TheMouseDriver();
  EXPECT_EQ(d.resetMode(), 0x12);
  EXPECT_EQ(d.maxX(), 639);
  EXPECT_EQ(d.maxY(), 479);
  EXPECT_LT(d.cursorLevel(), 0);
  const Registers s = Mouse(0x03);
  EXPECT_EQ(s.cx, 320);
  EXPECT_EQ(s.dx, 240);

  // A mode the driver does not know gets the 640x200 screen.
  PokeB(bda::kSeg, bda::kVideoMode, 0x6A);
  Mouse(0x00);
  EXPECT_EQ(d.resetMode(), 0x6A);
  EXPECT_EQ(d.maxY(), 199);
  EXPECT_EQ(d.resets(), 2u);
}

TEST_F(MouseDriverTest, HandlerRunsOnlyWhenTheProgramWaitsAndEndsTheInterrupt) {
  Mouse(0x00);
  Mouse(0x07, 0, 639);
  Mouse(0x08, 0, 349);
  InstallHandler(mouseevt::kAll);
  hw().Move(100, 50);
  hw().Press(kMouseLeft);
  hw().Release(kMouseLeft);
  hw().Move(101, 50);
  hw().Press(kMouseRight | kMouseMiddle);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(IrqPending(12));
  WaitForInterrupt();
  const std::vector<Call> want = {
      {0x01, 0, 100, 50}, {0x02, 1, 100, 50}, {0x04, 0, 100, 50},
      {0x01, 0, 101, 50}, {0x28, 6, 101, 50},
  };
  EXPECT_EQ(calls, want);
  EXPECT_TRUE(sawInterruptsOff);
  EXPECT_FALSE(IrqInService(12));
  EXPECT_FALSE(IrqInService(2));
  EXPECT_FALSE(IrqPending(12));
  EXPECT_EQ(TheMouseDriver()->handlerCalls(), 5u);
}

TEST_F(MouseDriverTest, MaskSelectsTheEventsThatCallTheHandler) {
  Mouse(0x00);
  InstallHandler(mouseevt::kLeftPressed | mouseevt::kRightReleased);
  hw().Move(10, 10);
  hw().Press(kMouseLeft);
  hw().Press(kMouseRight);
  hw().Release(kMouseRight);
  hw().Release(kMouseLeft);
  WaitForInterrupt();
  const std::vector<Call> want = {{0x02, 1, 10, 10}, {0x10, 1, 10, 10}};
  EXPECT_EQ(calls, want);
  // The driver followed every event all the same.
  const Registers s = Mouse(0x03);
  EXPECT_EQ(s.bx, 0);
  EXPECT_EQ(s.cx, 10);
}

TEST_F(MouseDriverTest, PositionIsClampedToTheRange) {
  Mouse(0x00);
  Mouse(0x07, 600, 20);  // given the wrong way round: taken as 20..600
  Mouse(0x08, 5, 300);
  MouseDriver& d = *TheMouseDriver();
  EXPECT_EQ(d.minX(), 20);
  EXPECT_EQ(d.maxX(), 600);
  InstallHandler(mouseevt::kAll);
  hw().Move(700, 2);
  WaitForInterrupt();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Call{0x01, 0, 600, 5}));
  hw().Move(710, 1);  // still clamped to the same place: not a move
  WaitForInterrupt();
  EXPECT_EQ(calls.size(), 1u);

  Mouse(0x04, 0xFFF6, 150);  // (-10, 150)
  Registers s = Mouse(0x03);
  EXPECT_EQ(s.cx, 20);
  EXPECT_EQ(s.dx, 150);
  Mouse(0x08, 200, 300);  // a new range pulls the position into it
  s = Mouse(0x03);
  EXPECT_EQ(s.dx, 200);
}

TEST_F(MouseDriverTest, PositionSetByTheProgramStaysUntilTheMouseMoves) {
  Mouse(0x00);
  Mouse(0x07, 0, 639);
  Mouse(0x08, 0, 349);
  InstallHandler(mouseevt::kAll);
  hw().Move(100, 50);
  WaitForInterrupt();
  Mouse(0x04, 300, 200);
  // A click without motion happens where the program put the mouse.
  hw().Press(kMouseLeft);
  hw().Release(kMouseLeft);
  WaitForInterrupt();
  hw().Move(101, 50);
  WaitForInterrupt();
  const std::vector<Call> want = {
      {0x01, 0, 100, 50}, {0x02, 1, 300, 200}, {0x04, 0, 300, 200}, {0x01, 0, 101, 50}};
  EXPECT_EQ(calls, want);
}

TEST_F(MouseDriverTest, ResetRemovesTheHandlerAndDropsQueuedEvents) {
  Mouse(0x00);
  InstallHandler(mouseevt::kAll);
  hw().Press(kMouseLeft);
  Mouse(0x00);
  EXPECT_TRUE(TheMouseDriver()->handler().IsNil());
  WaitForInterrupt();
  hw().Release(kMouseLeft);
  WaitForInterrupt();
  EXPECT_TRUE(calls.empty());
  // The button held at the reset was known to it: the release came through as one.
  EXPECT_EQ(Mouse(0x03).bx, 0);
}

TEST_F(MouseDriverTest, DriverCursorIsOnlyCounted) {
  Mouse(0x00);
  Mouse(0x02);
  Mouse(0x01);
  EXPECT_EQ(TheMouseDriver()->cursorLevel(), -1);
  Mouse(0x01);
  Mouse(0x01);
  EXPECT_EQ(TheMouseDriver()->cursorLevel(), 0);
}

class NoMouseDriverTest : public MachineTest {};

TEST_F(NoMouseDriverTest, NoDriverLeavesTheVectorEmptyAndIretPointsAtTheBios) {
  config.mouse = MousePresence::NoDriver;
  Remake();
  EXPECT_TRUE(GetIntVec(0x33).IsNil());
  EXPECT_EQ(TheMouseDriver(), nullptr);
  EXPECT_EQ(Mouse(0x00).ax, 0);

  config.mouse = MousePresence::IretVector;
  Remake();
  EXPECT_EQ(GetIntVec(0x33), IretAddress());
  EXPECT_EQ(Mouse(0x00).ax, 0);
  // The hardware is still there; without a driver nothing is queued or raised.
  TheMouseHardware().Press(kMouseLeft);
  EXPECT_FALSE(IrqPending(12));
}

}  // namespace
}  // namespace pane
