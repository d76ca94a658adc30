// The mouse side of PaneIntr, driven through the machine: mouse events into the hardware,
// delivered by WaitForInterrupt to the driver and its handler, ticks of the virtual clock for
// the double-press windows, and the toolkit's own cursor read back from the VGA planes.
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "graphics/FastGrph.h"
#include "graphics/GREVGA16.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "platform/devices/MouseDriver.h"
#include "platform/devices/MouseHardware.h"
#include "platform/devices/video/Video.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

constexpr uint16_t kBackground = 1;

class MouseTest : public testing::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Boot();
  }
  // Graphics in 640x480x16 on a blue screen, the unit's start-up; the hooks stay out.
  void Boot() {
    PaneIntrInit();
    FastGrphInit();
    ASSERT_EQ(RegisterPGIDriver(GREVGA16Driver()), grOk);
    ASSERT_EQ(SetGraphicMode("VGA640x480x16", ""), grOk);
    ASSERT_EQ(InitVideoMode(), grOk);
    FastBar(0, 0, 639, 479, kBackground);
    PaneMouseInit();
  }
  // What the toolkit's start-up does: hooks in, the whole screen as the range.
  void Start() {
    Init_PaneIntr();
    SetMouseMinMax(0, 0, 639, 479);
  }

  MouseHardware& hw() { return TheMouseHardware(); }
  // Delivers the queued mouse events (no tick passes while an interrupt is pending).
  void Deliver() {
    while (IrqPending(12) || hw().queued()) WaitForInterrupt();
  }
  void Ticks(uint32_t n) {
    const uint32_t until = BiosTicks() + n;
    while (BiosTicks() < until) WaitForInterrupt();
  }
  void MoveTo(int x, int y) {
    hw().Move(x, y);
    Deliver();
  }
  void Click(uint8_t button) {
    hw().Press(button);
    Deliver();
    hw().Release(button);
    Deliver();
  }
  // Calls the toolkit's handler the way the driver does, at this point of the main flow.
  void CallHandler(uint16_t ax, uint16_t bx, uint16_t cx, uint16_t dx) {
    Registers r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    CallFar(TheMouseDriver()->handler(), r);
  }

  static int PixelAt(int x, int y) {
    int c = 0;
    for (int p = 0; p < 4; ++p)
      if (VgaPlane(p)[y * 80 + x / 8] & (0x80 >> (x & 7))) c |= 1 << p;
    return c;
  }
  // The standard arrow with its hot spot at (x, y): black at the tip, white just inside it.
  static bool ArrowAt(int x, int y) { return PixelAt(x, y) == 0 && PixelAt(x + 1, y + 1) == 15; }
  static bool BackgroundAt(int x, int y) {
    return PixelAt(x, y) == kBackground && PixelAt(x + 1, y + 1) == kBackground;
  }
};

TEST_F(MouseTest, StartUpInstallsTheHandlerAndTheCursorFollowsTheMouse) {
  Start();
  MouseDriver& d = *TheMouseDriver();
  EXPECT_TRUE(Mouse_Installed);
  EXPECT_TRUE(mouseswapflag);
  EXPECT_FALSE(d.handler().IsNil());
  EXPECT_EQ(d.handlerMask(), 0x7F);
  EXPECT_EQ(d.maxX(), 639);
  EXPECT_EQ(d.maxY(), 479);
  EXPECT_EQ(d.x(), 319);  // the driver was told where the toolkit's cursor starts
  EXPECT_EQ(d.y(), 174);
  EXPECT_LT(d.cursorLevel(), 0);  // the driver's own cursor is never asked for
  EXPECT_EQ(ActivePaneMode.MouseMask(), Standard);
  EXPECT_EQ(ActivePaneMode.MouseHotSpot_XOFS(), 0);
  EXPECT_EQ(PeekW(Standard.seg, uint16_t(Standard.ofs + 32 + 2)), 0x4000);  // cursor mask, row 1

  EXPECT_TRUE(BackgroundAt(319, 174));  // not shown until ShowMouse
  ShowMouse();
  EXPECT_TRUE(ArrowAt(319, 174));
  hw().Move(100, 50);
  EXPECT_TRUE(ArrowAt(319, 174));  // nothing happens until the program waits
  Deliver();
  EXPECT_EQ(Mouse_Xcoord, 100);
  EXPECT_EQ(Mouse_Ycoord, 50);
  EXPECT_EQ(Mouse_Event, 0x01);
  EXPECT_TRUE(ArrowAt(100, 50));
  EXPECT_TRUE(BackgroundAt(319, 174));

  hw().Press(kMouseRight);
  Deliver();
  int16_t x = 0, y = 0;
  EXPECT_EQ(MousePosition(x, y), 2);
  EXPECT_EQ(x, 100);
  EXPECT_EQ(RightButtonPress, 1);
  EXPECT_EQ(RightPressXcoord, 100);
  EXPECT_EQ(RightPressYcoord, 50);
  EXPECT_EQ(Last_Mouse_Buttons, 0);

  // Out again: the reset removes the handler and the state stays as it was.
  swapmouseout();
  EXPECT_FALSE(mouseswapflag);
  EXPECT_TRUE(d.handler().IsNil());
  hw().Release(kMouseRight);
  hw().Move(300, 300);
  Deliver();
  EXPECT_EQ(Mouse_Buttons, 2);
  EXPECT_EQ(Mouse_Xcoord, 100);
}

TEST_F(MouseTest, DoublePressNeedsTheSecondPressInsideTheWindow) {
  Start();
  struct Case {
    uint8_t button;
    uint32_t gap;
    bool expect;
  };
  const Case cases[] = {{kMouseLeft, 5, true},   {kMouseLeft, 6, false},  {kMouseRight, 5, true},
                        {kMouseRight, 6, false}, {kMouseMiddle, 5, true}, {kMouseMiddle, 6, false},
                        {kMouseLeft, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "button " << int(c.button) << " gap " << c.gap);
    Ticks(10);  // every window closed
    Click(c.button);
    Ticks(c.gap);
    Click(c.button);
    const bool dbl = c.button == kMouseLeft    ? LeftButtonDouble
                     : c.button == kMouseRight ? RightButtonDouble
                                               : MiddleButtonDouble;
    EXPECT_EQ(dbl, c.expect);
  }
  // A third press inside the second's window is a double press too; the window restarts.
  Ticks(10);
  Click(kMouseLeft);
  Ticks(5);
  Click(kMouseLeft);
  Ticks(5);
  Click(kMouseLeft);
  EXPECT_TRUE(LeftButtonDouble);
  EXPECT_EQ(LeftButtonTimeRem, DoubleClickSpeed);
  EXPECT_EQ(LeftButtonPress, 9);
  EXPECT_EQ(LeftButtonRelease, 9);
}

TEST_F(MouseTest, PressOfAButtonAlreadyDownIsNeitherCountedNorTimed) {
  Start();
  MoveTo(40, 30);
  hw().Press(kMouseLeft);
  Deliver();
  EXPECT_EQ(LeftButtonPress, 1);
  Ticks(3);
  EXPECT_EQ(LeftButtonTimeRem, 3);
  // A driver reporting the same press again, somewhere else.
  CallHandler(0x02, 1, 90, 80);
  EXPECT_EQ(LeftButtonPress, 1);
  EXPECT_EQ(LeftPressXcoord, 40);
  EXPECT_EQ(LeftButtonTimeRem, 3);
  EXPECT_FALSE(LeftButtonDouble);
  EXPECT_EQ(Last_Mouse_Buttons, 1);
  // The right button pressed with it is counted.
  CallHandler(0x08, 3, 90, 80);
  EXPECT_EQ(RightButtonPress, 1);
  EXPECT_EQ(RightPressXcoord, 90);

  // Each button's press is judged by its own bit: the other two held down do not matter.
  struct Case {
    uint16_t pressed, bit;
    const uint16_t* presses;
  };
  const Case cases[] = {
      {0x02, 1, &LeftButtonPress}, {0x08, 2, &RightButtonPress}, {0x20, 4, &MiddleButtonPress}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bit);
    CallHandler(0x54, 0, 90, 80);  // all released
    CallHandler(uint16_t(0x2A & ~c.pressed), uint16_t(7 & ~c.bit), 90, 80);
    const uint16_t before = *c.presses;
    CallHandler(c.pressed, 7, 90, 80);
    EXPECT_EQ(*c.presses, before + 1);
    CallHandler(c.pressed, 7, 90, 80);
    EXPECT_EQ(*c.presses, before + 1);
  }
}

TEST_F(MouseTest, MoveDuringAFreezeIsLostAndReleasesAndMovesEachLeaveTheOtherAlone) {
  Start();
  ShowMouse();
  MoveTo(100, 100);
  hw().Press(kMouseLeft);
  Deliver();
  // Away from the cursor: it stays drawn and the freeze says so.
  EXPECT_TRUE(FreezeMouse(400, 400, 410, 410));
  EXPECT_TRUE(ArrowAt(100, 100));
  EXPECT_TRUE(KBMouseBusy);
  hw().Move(200, 150);
  Deliver();
  EXPECT_EQ(Mouse_Xcoord, 100);
  EXPECT_EQ(Mouse_Ycoord, 100);
  UnFreezeMouse(true);
  EXPECT_FALSE(KBMouseBusy);
  EXPECT_TRUE(ArrowAt(100, 100));
  EXPECT_EQ(Mouse_Xcoord, 100);

  // The release carries the driver's position; the toolkit's stays until the next move.
  hw().Release(kMouseLeft);
  Deliver();
  EXPECT_EQ(LeftButtonRelease, 1);
  EXPECT_EQ(LeftReleaseXcoord, 200);
  EXPECT_EQ(LeftReleaseYcoord, 150);
  EXPECT_EQ(Mouse_Xcoord, 100);
  MoveTo(201, 150);
  EXPECT_EQ(Mouse_Xcoord, 201);
  EXPECT_TRUE(ArrowAt(201, 150));
  EXPECT_TRUE(BackgroundAt(100, 100));

  // A move leaves the buttons as they are, also a bit the frame mover set itself.
  Mouse_Buttons = 1;
  MoveTo(202, 150);
  EXPECT_EQ(Mouse_Buttons, 1);
}

TEST_F(MouseTest, OnlyTheOutermostFreezeTakesTheLockAndTheHandlerDropsMovesMeanwhile) {
  Start();
  ShowMouse();
  MoveTo(50, 50);
  EXPECT_TRUE(FreezeMouse(300, 300, 310, 310));
  EXPECT_TRUE(KBMouseBusy);
  EXPECT_TRUE(FreezeMouse(320, 300, 330, 310));
  EXPECT_EQ(FreezeCount, 2);
  CallHandler(0x01, 0, 60, 70);  // the handler finds the lock held
  EXPECT_EQ(Mouse_Xcoord, 50);
  EXPECT_TRUE(ArrowAt(50, 50));
  EXPECT_EQ(Mouse_Event, 0x01);
  // The main flow holds the lock: these neither wait for it nor give it up.
  SetMousePosition(55, 50);
  CursorShape(Standard);
  HideMouse();
  ShowMouse();
  EXPECT_TRUE(KBMouseBusy);
  EXPECT_TRUE(ArrowAt(55, 50));
  UnFreezeMouse(true);
  EXPECT_TRUE(KBMouseBusy);  // the inner unfreeze leaves it
  CallHandler(0x01, 0, 60, 70);
  EXPECT_EQ(Mouse_Xcoord, 55);
  UnFreezeMouse(true);
  EXPECT_FALSE(KBMouseBusy);
  EXPECT_EQ(FreezeCount, 0);
  CallHandler(0x01, 0, 60, 70);
  EXPECT_EQ(Mouse_Xcoord, 60);
  EXPECT_EQ(Mouse_Ycoord, 70);
  EXPECT_TRUE(ArrowAt(60, 70));
  EXPECT_FALSE(KBMouseBusy);

  // An unfreeze without a freeze changes nothing.
  UnFreezeMouse(true);
  EXPECT_EQ(FreezeCount, 0);
  EXPECT_FALSE(KBMouseBusy);
}

TEST_F(MouseTest, HideAndShowDoNotNestAndAnUnfreezeKeepsAProgramHide) {
  Start();
  ShowMouse();
  MoveTo(200, 200);
  HideMouse();
  HideMouse();
  EXPECT_TRUE(BackgroundAt(200, 200));
  EXPECT_TRUE(MouseUserFlag);
  MoveTo(210, 200);  // a hidden cursor is not drawn by the handler
  EXPECT_TRUE(BackgroundAt(210, 200));
  ShowMouse();
  EXPECT_TRUE(ArrowAt(210, 200));
  EXPECT_FALSE(MouseUserFlag);

  // A freeze over the cursor takes it off and the unfreeze brings it back...
  bool shown = FreezeMouse(205, 195, 215, 205);
  EXPECT_TRUE(shown);
  EXPECT_FALSE(MouseShow);
  EXPECT_TRUE(BackgroundAt(210, 200));
  UnFreezeMouse(shown);
  EXPECT_TRUE(ArrowAt(210, 200));
  // ...unless the program hid it meanwhile.
  shown = FreezeMouse(205, 195, 215, 205);
  HideMouse();
  UnFreezeMouse(shown);
  EXPECT_FALSE(MouseShow);
  EXPECT_TRUE(BackgroundAt(210, 200));
  ShowMouse();
  EXPECT_TRUE(ArrowAt(210, 200));

  // With showmousecursor off the cursor counts as shown but is not drawn.
  HideMouse();
  showmousecursor = false;
  ShowMouse();
  EXPECT_TRUE(MouseShow);
  EXPECT_TRUE(BackgroundAt(210, 200));
}

TEST_F(MouseTest, FreezeBoxStartsAtTheByteBoundaryLeftOfTheHotSpot) {
  Start();
  struct Case {
    int16_t mx, my;
    uint16_t x, y, x1, y1;
    bool hides;
  };
  const Case cases[] = {
      {3, 3, 0, 0, 0, 0, true},      // the box starts at (0, 0)
      {3, 3, 25, 0, 40, 10, false},  // right of the box
      {3, 3, 0, 18, 20, 18, true},   // the shape drawn unshifted reaches row 18
      {3, 3, 0, 19, 20, 30, false},    {30, 30, 40, 39, 40, 39, true},  // box (16, 23)-(40, 39)
      {30, 30, 41, 23, 50, 30, false}, {30, 30, 0, 0, 15, 100, false},
      {30, 30, 16, 0, 16, 23, true},
  };
  SetMouseMask(Standard, 7, 7);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mx << "," << c.my << " rect " << c.x << "," << c.y);
    SetMousePosition(c.mx, c.my);
    ShowMouse();
    EXPECT_TRUE(FreezeMouse(c.x, c.y, c.x1, c.y1));
    EXPECT_EQ(MouseShow, !c.hides);
    UnFreezeMouse(true);
    EXPECT_TRUE(MouseShow);
  }
  // Where the shape lies at (3, 3): unshifted, its last black row is row 18.
  SetMousePosition(3, 3);
  EXPECT_EQ(PixelAt(9, 18), 0);
  const bool shown = FreezeMouse(0, 18, 20, 18);
  EXPECT_EQ(PixelAt(9, 18), kBackground);
  UnFreezeMouse(shown);
  EXPECT_EQ(PixelAt(9, 18), 0);

  // A hot spot right of the position: the shape lies unshifted at x = 10 and the cursor keeps
  // columns 8..31. A pixel drawn at column 30 during a freeze survives the cursor's next move.
  SetMouseMask(Standard, 12, 0);
  SetMousePosition(10, 40);
  const bool was = FreezeMouse(30, 40, 30, 40);
  Putpixs(30, 40, 4);
  UnFreezeMouse(was);
  SetMousePosition(200, 200);
  EXPECT_EQ(PixelAt(30, 40), 4);
}

TEST_F(MouseTest, ShapeChangesRedrawAndHotSpotChangesDoNot) {
  Start();
  ShowMouse();
  MoveTo(100, 100);
  EXPECT_EQ(PixelAt(110, 107), kBackground);  // the arrow's row 7 ends before column 10
  CursorShape(MaskFOURCURS);
  EXPECT_EQ(ActivePaneMode.MouseMask(), MaskFOURCURS);
  EXPECT_EQ(PixelAt(110, 107), 15);  // the four-headed arrow's cross bar
  EXPECT_FALSE(KBMouseBusy);
  SetMouseHotSpot(8, 8);
  EXPECT_EQ(ActivePaneMode.MouseHotSpot_XOFS(), 8);
  EXPECT_EQ(PixelAt(110, 107), 15);  // not redrawn
  SetMouseMask(Standard, 0, 0);
  EXPECT_TRUE(ArrowAt(100, 100));
}

// A hot spot changed while the cursor shows does not move the drawn cursor, so a freeze
// still takes it off where it is: a pixel drawn under it survives its next move. Once it
// has moved, the box follows the new hot spot.
TEST_F(MouseTest, FreezeBoxStaysOnTheDrawnCursorAfterAHotSpotChange) {
  Start();
  ShowMouse();
  MoveTo(100, 100);
  SetMouseHotSpot(15, 15);
  EXPECT_TRUE(ArrowAt(100, 100));
  // Under the drawn arrow (columns 96..120, rows 100..116), outside the box the new hot
  // spot would give (columns 80..104, rows 85..101).
  bool shown = FreezeMouse(110, 112, 110, 112);
  EXPECT_FALSE(MouseShow);
  Putpixs(110, 112, 4);
  UnFreezeMouse(shown);
  MoveTo(300, 300);
  EXPECT_EQ(PixelAt(110, 112), 4);
  EXPECT_TRUE(ArrowAt(285, 285));
  shown = FreezeMouse(286, 286, 286, 286);
  EXPECT_FALSE(MouseShow);
  UnFreezeMouse(shown);
  EXPECT_TRUE(FreezeMouse(305, 305, 305, 305));  // clear of the moved arrow's box
  EXPECT_TRUE(MouseShow);
  UnFreezeMouse(true);
}

// A second start-up in the same machine takes the cursor off and the handler out of the
// driver, writes the shapes back as they started, in the places of the first start-up, and
// the mouse comes back as at the first.
TEST_F(MouseTest, StartingUpTwiceInOneMachineKeepsThePlacesAndRestoresTheShapes) {
  Start();
  ShowMouse();
  MoveTo(100, 100);
  const FarPtr handler = TheMouseDriver()->handler();
  const MaskPtr standard = Standard, hand = PointingHand;
  PokeW(Standard.seg, uint16_t(Standard.ofs + 34), 0x1234);  // a program changed a shape
  Standard = HourGlass;                                       // and a shape variable
  DoubleClickSpeed = 2;

  PaneMouseInit();
  EXPECT_TRUE(BackgroundAt(100, 100));
  EXPECT_TRUE(TheMouseDriver()->handler().IsNil());
  EXPECT_FALSE(MouseShow || mouseswapflag || Mouse_Installed);
  EXPECT_EQ(Standard, standard);
  EXPECT_EQ(PointingHand, hand);
  EXPECT_EQ(PeekW(Standard.seg, uint16_t(Standard.ofs + 34)), 0x4000);
  EXPECT_EQ(DoubleClickSpeed, 6);
  EXPECT_EQ(Mouse_Xcoord, 319);

  PaneIntrInit();
  PaneMouseInit();
  Start();
  EXPECT_EQ(TheMouseDriver()->handler(), handler);
  ShowMouse();
  MoveTo(200, 150);
  EXPECT_TRUE(ArrowAt(200, 150));
}

// Over the right and bottom edges the cursor keeps what lies under the part on the screen
// and puts exactly that back.
TEST_F(MouseTest, CursorOverTheEdgesPutsBackWhatItCovered) {
  Start();
  for (int y = 440; y < 480; ++y)
    for (int x = 600; x < 640; ++x) Putpixs(uint16_t(x), uint16_t(y), uint16_t((x * 7 + y * 3) % 16));
  auto corner = [] {
    std::vector<int> px;
    for (int y = 440; y < 480; ++y)
      for (int x = 600; x < 640; ++x) px.push_back(PixelAt(x, y));
    return px;
  };
  const std::vector<int> before = corner();
  ShowMouse();
  for (const auto& [x, y] : {std::pair{630, 470}, std::pair{639, 479}, std::pair{620, 478}}) {
    MoveTo(x, y);
    EXPECT_EQ(PixelAt(x, y), 0) << x << "," << y;  // the arrow's tip
    EXPECT_NE(corner(), before) << x << "," << y;
  }
  MoveTo(100, 100);
  EXPECT_EQ(corner(), before);
}

TEST_F(MouseTest, RangeGoesToTheDriverButThePositionIsNotClippedByTheToolkit) {
  Start();
  SetMousePosition(600, 400);
  SetMouseMinMax(0, 0, 319, 199);
  EXPECT_EQ(Mouse_Xcoord, 600);
  EXPECT_EQ(Mouse_Ycoord, 400);
  EXPECT_EQ(TheMouseDriver()->x(), 319);
  EXPECT_EQ(TheMouseDriver()->maxY(), 199);
  MoveTo(100, 100);
  EXPECT_EQ(Mouse_Xcoord, 100);
  MoveTo(500, 300);
  EXPECT_EQ(Mouse_Xcoord, 319);
  EXPECT_EQ(Mouse_Ycoord, 199);
}

TEST_F(MouseTest, VideoModeByteAboveThirtyOneIsReplacedForTheDetectionOnly) {
  struct Case {
    uint8_t mode, seen;
  };
  const Case cases[] = {{0x13, 0x13}, {0x6A, 0x10}, {0x12, 0x12}, {0x1F, 0x1F}, {0x20, 0x10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mode));
    swapmouseout();
    PokeB(bda::kSeg, bda::kVideoMode, c.mode);
    swapmousein();
    EXPECT_TRUE(Mouse_Installed);
    EXPECT_EQ(TheMouseDriver()->resetMode(), c.seen);
    EXPECT_EQ(PeekB(bda::kSeg, bda::kVideoMode), c.mode);
  }
}

TEST_F(MouseTest, ProgramEndResetsTheDriverAndSoRemovesTheHandler) {
  EXPECT_EQ(Run([this] {
              Start();
              MoveTo(10, 20);
              EXPECT_EQ(Mouse_Xcoord, 10);
              Halt(4);
            }),
            4);
  EXPECT_FALSE(mouseswapflag);
  EXPECT_TRUE(TheMouseDriver()->handler().IsNil());
  EXPECT_EQ(TheMouseDriver()->resets(), 2u);  // the one at start-up and the one at the end
  MoveTo(30, 40);
  EXPECT_EQ(Mouse_Xcoord, 10);
}

// Machines on which the toolkit finds no driver.
class NoDriverMouseTest : public MouseTest {
 protected:
  explicit NoDriverMouseTest(MousePresence p) { config.mouse = p; }
  void Check() {
    Start();
    EXPECT_FALSE(Mouse_Installed);
    EXPECT_TRUE(mouseswapflag);
    hw().Press(kMouseLeft);
    hw().Move(10, 10);
    Ticks(1);
    EXPECT_EQ(Mouse_Buttons, 0);
    EXPECT_EQ(LeftButtonPress, 0);
    EXPECT_EQ(Mouse_Xcoord, 319);
    SetMousePosition(50, 60);
    ShowMouse();
    EXPECT_TRUE(ArrowAt(50, 60));
  }
};
class EmptyVectorMouseTest : public NoDriverMouseTest {
 protected:
  EmptyVectorMouseTest() : NoDriverMouseTest(MousePresence::NoDriver) {}
};
class IretVectorMouseTest : public NoDriverMouseTest {
 protected:
  IretVectorMouseTest() : NoDriverMouseTest(MousePresence::IretVector) {}
};

TEST_F(EmptyVectorMouseTest, StateKeepsItsValuesAndTheCursorStillShows) {
  Check();
}
TEST_F(IretVectorMouseTest, StateKeepsItsValuesAndTheCursorStillShows) {
  Check();
}

TEST_F(MouseTest, DriverThatIsNotLookedForIsNeverCalled) {
  checkmouseinstalled = false;
  Start();
  EXPECT_FALSE(Mouse_Installed);
  EXPECT_EQ(TheMouseDriver()->resets(), 0u);
  EXPECT_TRUE(TheMouseDriver()->handler().IsNil());
  EXPECT_EQ(TheMouseDriver()->maxY(), 199);  // nor given the range
  EXPECT_EQ(TheMouseDriver()->x(), 320);     // nor told where the cursor is

  // Turned off after a driver was found: swapped in again, the unit has no driver.
  checkmouseinstalled = true;
  swapmouseout();
  swapmousein();
  ASSERT_TRUE(Mouse_Installed);
  swapmouseout();
  checkmouseinstalled = false;
  swapmousein();
  EXPECT_FALSE(Mouse_Installed);
  EXPECT_TRUE(TheMouseDriver()->handler().IsNil());
  SetMousePosition(30, 40);
  EXPECT_NE(TheMouseDriver()->x(), 30);
}

// Before any graphics mode there is no mode record to keep the shape and hot spot in: they
// are not written anywhere (through a nil record they would land in the interrupt vectors).
TEST(MouseWithoutModeTest, ShapeAndHotSpotWriteNoMemory) {
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  Machine machine(config);
  FastGrphInit();
  PaneMouseInit();
  uint8_t vectors[1024];
  for (uint16_t i = 0; i < 1024; ++i) vectors[i] = PeekB(0, i);
  SetMouseMask(HourGlass, 7, 7);
  CursorShape(MaskFOURCURS);
  for (uint16_t i = 0; i < 1024; ++i) ASSERT_EQ(PeekB(0, i), vectors[i]) << "byte " << i;
}

// Feeds a left press at the given idle turn of the virtual clock.
class PressAtTurn : public HostLink {
 public:
  explicit PressAtTurn(int turn) : turn_(turn) {}
  void Idle(double) override {
    if (++turns == turn_) TheMouseHardware().Press(kMouseLeft);
    TheMachine().pit().AdvanceVirtual(1);
  }
  int turns = 0;

 private:
  int turn_;
};

TEST_F(MouseTest, LeftDoubleClickWaitsForTheSecondPressOrTheEndOfTheWindow) {
  Start();
  Click(kMouseLeft);
  uint32_t t0 = BiosTicks();
  EXPECT_FALSE(LeftDoubleClick());
  EXPECT_EQ(BiosTicks() - t0, 6u);

  hw().Press(kMouseLeft);
  Deliver();
  hw().Release(kMouseLeft);
  PressAtTurn host(3);
  machine->SetHost(&host);
  t0 = BiosTicks();
  EXPECT_TRUE(LeftDoubleClick());  // the release, then two ticks, then the press
  EXPECT_LT(BiosTicks() - t0, 6u);
  EXPECT_EQ(LeftButtonPress, 3);
  machine->SetHost(nullptr);

  // Without the timer hook nothing counts the window down: it returns at once.
  hw().Release(kMouseLeft);
  Deliver();
  Ticks(10);
  SwapTimerOut();
  Click(kMouseLeft);
  t0 = BiosTicks();
  EXPECT_FALSE(LeftDoubleClick());
  EXPECT_EQ(BiosTicks(), t0);
  Ticks(10);
  EXPECT_EQ(LeftButtonTimeRem, DoubleClickSpeed);
}

}  // namespace
}  // namespace pane
