// The frame mover driven as a user drives it: a drag with the mouse, the cursor keys with and
// without Shift, Enter and Esc, input arriving between the mover's turns.
#include "events/FrameMover.h"

#include <gtest/gtest.h>

#include "events/EventsFixture.h"
#include "platform/bios/Bios.h"

namespace pane {
namespace {

using testing::Call;
using testing::g_calls;
using testing::kFrameColour;
using testing::Note;

constexpr uint16_t kF2 = 0x3C;

class FrameMoverTest : public testing::RunningTest {
 protected:
  // A frame that its title moves, also from the keyboard (F2), as a frame of its own related
  // frame.
  ImageStkPtr MovableFrame(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
    ImageStkPtr fs = Painted(x, y, x1, y1);
    const MsClickPtr title = Area(fs, 0, 0, int16_t(x1 - x), 15, SelectandMoveFrame);
    fs->relatedstack = fs;
    DefineLocalKeyClickArea(fs, title, kF2, false, SelectandMoveFrame);
    return fs;
  }
  void Key(KeyId k) {
    input.Then([this, k] { kbd().Tap(k); });
  }
  void StartKeyMove() {
    Tap(KeyId(kF2));
    Pass();
  }
};

TEST_F(FrameMoverTest, TheCursorKeysMoveTheBoxEnterPutsTheFrameDownEscCancels) {
  struct Case {
    const char* name;
    std::vector<KeyId> keys;
    bool shift;
    int dx, dy;
  } cases[] = {
      {"right right down, Enter", {KeyId(0x4D), KeyId(0x4D), KeyId(0x50), KeyId(0x1C)}, false,
       2 * 12, 8},
      {"left up, Enter", {KeyId(0x4B), KeyId(0x48), KeyId(0x1C)}, false, -12, -8},
      {"right down, Esc", {KeyId(0x4D), KeyId(0x50), KeyId(0x01)}, false, 0, 0},
      {"right, Enter", {KeyId(0x4D), KeyId(0x1C)}, false, 12, 0},  // along one axis only
      {"up up, Enter", {KeyId(0x48), KeyId(0x48), KeyId(0x1C)}, false, 0, -16},
      {"Shift: right right right up, Enter",
       {KeyId(0x4D), KeyId(0x4D), KeyId(0x4D), KeyId(0x48), KeyId(0x1C)}, true, 3 * 2, -1},
  };
  for (const Case& c : cases) {
    machine.reset();
    SetUp();
    ImageStkPtr fs = MovableFrame(200, 150, 400, 300);
    const auto keysBefore = CaptureKeys();
    if (c.shift) input.Then([this] { kbd().Press(KeyId(0x2A)); });
    for (KeyId k : c.keys) Key(k);
    StartKeyMove();
    if (c.shift) kbd().Release(KeyId(0x2A));
    EXPECT_TRUE(input.done()) << c.name;
    EXPECT_EQ(fs->x, 200 + c.dx) << c.name;
    EXPECT_EQ(fs->y, 150 + c.dy) << c.name;
    EXPECT_EQ(fs->x1 - fs->x, 200) << c.name;
    EXPECT_EQ(CaptureKeys(), keysBefore) << c.name;  // the six move keys are gone again
    EXPECT_EQ(Codes(KeyStackPtr), std::vector<uint16_t>{1}) << c.name;
    EXPECT_EQ(Mouse_Buttons, 0) << c.name;
    EXPECT_EQ(ActivePaneMode.MouseMask(), Standard) << c.name;
  }
}

TEST_F(FrameMoverTest, AKeyMoveStartsWithThePointerOnTheMoveAreaAndTheFourWayCursor) {
  ImageStkPtr fs = MovableFrame(200, 150, 400, 300);
  MoveTo(20, 20);
  input.Then([this] {
    EXPECT_EQ(Mouse_Xcoord, 300);  // the middle of the title
    EXPECT_EQ(Mouse_Ycoord, 157);
    EXPECT_EQ(ActivePaneMode.MouseMask(), MaskFOURCURS);
    kbd().Tap(KeyId(0x1C));
  });
  StartKeyMove();
  EXPECT_TRUE(input.done());
  EXPECT_EQ(fs->x, 200);
}

TEST_F(FrameMoverTest, ADragPinsTheBoxToTheEdgesOfTheRestriction) {
  ImageStkPtr fs = MovableFrame(200, 150, 400, 300);
  fs->RestrictMoveF = XYX1Y1Rec{50, 40, 500, 400};
  MoveTo(300, 200);
  Press(kMouseRight);
  input.Then([this] { hw().Move(10, 5); });  // far past the upper left edge
  input.Then([this] {
    // The box is drawn by exclusive-or in colour 7 at its pinned place.
    EXPECT_EQ(PixelAt(50, 100), testing::kBackground ^ 7);
    hw().Move(600, 470);  // and past the lower right one
  });
  input.Then([this] { hw().Release(kMouseRight); });
  EXPECT_EQ(Pass(), 1);
  EXPECT_TRUE(input.done());
  EXPECT_EQ(fs->x1, 500);
  EXPECT_EQ(fs->y1, 400);
  EXPECT_EQ(fs->x, 300);
  EXPECT_EQ(fs->y, 250);
}

// A straight drag moves the frame along that axis alone; a drag back to the start, none.
TEST_F(FrameMoverTest, AStraightDragMovesAlongOneAxis) {
  struct Case {
    const char* name;
    int dx, dy;
  } cases[] = {{"across", 37, 0}, {"down", 0, 21}, {"left", -5, 0}, {"up", 0, -1}, {"back", 0, 0}};
  for (const Case& c : cases) {
    machine.reset();
    SetUp();
    ImageStkPtr fs = MovableFrame(200, 150, 400, 300);
    MoveTo(300, 200);
    Press(kMouseRight);
    input.Then([&] { hw().Move(300 + c.dx + 3, 200 + c.dy); });
    input.Then([&] { hw().Move(300 + c.dx, 200 + c.dy); });
    input.Then([this] { hw().Release(kMouseRight); });
    Pass();
    EXPECT_TRUE(input.done()) << c.name;
    EXPECT_EQ(fs->x, 200 + c.dx) << c.name;
    EXPECT_EQ(fs->y, 150 + c.dy) << c.name;
    EXPECT_EQ(PixelAt(fs->x + 100, fs->y + 100), kFrameColour) << c.name;  // its pixels came along
    if (c.dx > 0) {
      EXPECT_EQ(PixelAt(210, 250), testing::kBackground) << c.name;  // the place it left
    }
    if (c.dy > 0) {
      EXPECT_EQ(PixelAt(300, 160), testing::kBackground) << c.name;
    }
  }
}

TEST_F(FrameMoverTest, AFrameThatIsNotMovableStays) {
  ImageStkPtr fs = MovableFrame(200, 150, 400, 300);
  fs->movable = false;
  MoveTo(300, 200);
  Press(kMouseRight);
  input.Then([this] { hw().Move(100, 100); });
  input.Then([this] { hw().Release(kMouseRight); });
  EXPECT_EQ(SelectandMoveFrame(fs, nullptr), 1);
  EXPECT_EQ(fs->x, 200);
  EXPECT_EQ(SelectandMoveFrame(nullptr, nullptr), 1);
}

// Move procedures: they see the new place and may change it, or drop the frame.
testing::EventsTest* g_fixture;
uint16_t NudgeRight(ImageStkPtr fs, MsClickPtr scratch) {
  g_calls.push_back({'N', fs, nullptr});
  scratch->ms.x = int16_t(scratch->ms.x + 10);
  return 0;
}
uint16_t DropTheFrame(ImageStkPtr fs, MsClickPtr) {
  g_calls.push_back({'D', fs, nullptr});
  g_fixture->Drop(fs);
  return 0;
}

moveptr MoveList(std::initializer_list<Callproc> procs) {
  moveptr head = nullptr, *at = &head;
  for (Callproc p : procs) {
    CGetMem(*at);
    (*at)->movecallproc = p;
    (*at)->nxtmove = nullptr;
    at = &(*at)->nxtmove;
  }
  return head;
}

TEST_F(FrameMoverTest, MoveProceduresRunInOrderAndOneThatDropsTheFrameEndsTheMove) {
  g_fixture = this;
  ImageStkPtr fs = MovableFrame(200, 150, 400, 300);
  fs->movecallproc = MoveList({NudgeRight, NudgeRight});
  MoveTo(300, 200);
  Press(kMouseRight);
  input.Then([this] { hw().Move(250, 180); });
  input.Then([this] { hw().Release(kMouseRight); });
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'N', fs, nullptr}, {'N', fs, nullptr}}));
  EXPECT_EQ(fs->x, 170);
  EXPECT_EQ(fs->y, 130);

  g_calls.clear();
  for (moveptr m = fs->movecallproc; m;) {
    const moveptr next = m->nxtmove;
    CFreeMem(m);
    m = next;
  }
  fs->movecallproc = MoveList({DropTheFrame, NudgeRight});  // freed with the frame
  Press(kMouseRight);
  input.Then([this] { hw().Move(100, 100); });
  input.Then([this] { hw().Release(kMouseRight); });
  EXPECT_EQ(Pass(), 1);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'D', fs, nullptr}}));
  EXPECT_EQ(StackPtr, nullptr);
  EXPECT_EQ(fs_, nullptr);
}

}  // namespace
}  // namespace pane
