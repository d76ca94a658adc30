// The event manager driven as a user drives it: mouse motion and buttons into the mouse,
// keys into the keyboard controller, ticks of the virtual clock; one pass at a time.
#include "events/EventManager.h"

#include <gtest/gtest.h>

#include "events/EventsFixture.h"
#include "events/FrameMover.h"
#include "platform/bios/Bios.h"

namespace pane {
namespace {

using testing::Call;
using testing::g_calls;
using testing::Note;

using testing::kFrameColour;

class EventManagerTest : public testing::RunningTest {};

uint16_t WaitsForRelease(ImageStkPtr fs, MsClickPtr ms) {
  g_calls.push_back({'W', fs, ms});
  WaitForUserRelease();
  return 0;
}

TEST_F(EventManagerTest, APlainAreaIsCalledOnEveryPassItsButtonIsDown) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 10, 10, 60, 40, Note<'A'>);
  MoveTo(120, 120);
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(g_calls, std::vector<Call>{});
  EXPECT_EQ(fs_, f);
  EXPECT_EQ(ms_, a);
  Press(kMouseLeft);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Pass(), 1);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'A', f, a}, {'A', f, a}, {'A', f, a}}));
  Release(kMouseLeft);
  Pass();
  EXPECT_EQ(g_calls.size(), 3u);

  // A callback that waits for the release runs once per press.
  g_calls.clear();
  a->entrycallproc = WaitsForRelease;
  Press(kMouseLeft);
  hw().Release(kMouseLeft);  // arrives while the callback waits
  Pass();
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'W', f, a}}));
}

TEST_F(EventManagerTest, AnIdlePassReturnsAtOnce) {
  Painted(100, 100, 300, 200);
  MoveTo(150, 150);
  const uint32_t ticks = BiosTicks();
  for (int i = 0; i < 100; ++i) Pass();
  EXPECT_EQ(BiosTicks(), ticks);
}

TEST_F(EventManagerTest, AHighlightAreaIsInvertedUnderTheMouseAndCalledOnReleaseOverIt) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 10, 10, 60, 40, Note<'A'>);
  const MsClickPtr b = Area(f, 80, 10, 130, 40, Note<'B'>);
  a->sensehighlight = b->sensehighlight = true;
  const int inverted = 15 - kFrameColour;
  MoveTo(120, 120);
  Pass();
  EXPECT_EQ(PixelAt(110, 110), inverted);
  EXPECT_EQ(PixelAt(180, 110), kFrameColour);
  MoveTo(200, 120);  // from a to b: both change in the same pass
  Pass();
  EXPECT_EQ(PixelAt(110, 110), kFrameColour);
  EXPECT_EQ(PixelAt(180, 110), inverted);

  // Pressed on b and dragged off before the release: no call.
  Press(kMouseLeft);
  hw().Move(250, 180);  // arrives while the pass waits for the release
  Pass();
  EXPECT_EQ(g_calls, std::vector<Call>{});
  // Dragged back, released over b: one call.
  MoveTo(200, 120);
  hw().Release(kMouseLeft);
  Pass();
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'B', f, b}}));
  MoveTo(250, 180);
  Pass();
  EXPECT_EQ(PixelAt(180, 110), kFrameColour);  // off b, the highlight goes
}

TEST_F(EventManagerTest, AHighlightLargerThanOneImageBlockAndPastItsFrameIsInvertedWhole) {
  // 640 x 480 in 16 colours is some 150 KB of image: more than one block holds.
  ImageStkPtr f = Painted(0, 0, 639, 479);
  FastBar(0, 0, 9, 9, 12);
  const MsClickPtr a = Area(f, -20, -20, 700, 500, Note<'A'>);  // reaches past the frame
  a->sensehighlight = true;
  ImageStkPtr cover = Painted(300, 200, 400, 300);  // a frame above keeps its pixels
  FastBar(300, 200, 400, 300, 5);
  MoveTo(100, 100);
  Pass();
  EXPECT_EQ(PixelAt(5, 5), 15 - 12);
  EXPECT_EQ(PixelAt(639, 479), 15 - kFrameColour);
  EXPECT_EQ(PixelAt(350, 250), 5);
  DropStackImage(cover);
  frames_.pop_back();
  EXPECT_EQ(PixelAt(350, 250), 15 - kFrameColour);  // under it the area was inverted too
  DropMouseClick(f, a);
  Pass();  // the area went: nothing is inverted back
  EXPECT_EQ(PixelAt(5, 5), 15 - 12);
}

// An area reaching past the right edge of a frame smaller than the screen is inverted only
// inside the frame: the screen beside it is not the frame's.
TEST_F(EventManagerTest, AHighlightPastTheRightEdgeOfASmallFrameStopsAtTheEdge) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 150, 10, 260, 40, Note<'A'>);  // to x 360 on the screen
  a->sensehighlight = true;
  MoveTo(280, 120);
  Pass();
  EXPECT_EQ(PixelAt(280, 120), 15 - kFrameColour);
  EXPECT_EQ(PixelAt(300, 140), 15 - kFrameColour);  // the frame's last column
  EXPECT_EQ(PixelAt(301, 120), testing::kBackground);
  EXPECT_EQ(PixelAt(360, 140), testing::kBackground);
  MoveTo(150, 180);
  Pass();
  EXPECT_EQ(PixelAt(280, 120), kFrameColour);
  EXPECT_EQ(PixelAt(301, 120), testing::kBackground);
}

TEST_F(EventManagerTest, ARightPressThatNoAreaTakesMovesTheFrame) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 0, 0, 200, 100, Note<'A'>);  // answers the left button only
  MoveTo(150, 150);
  Press(kMouseRight);
  hw().Move(200, 180);
  hw().Release(kMouseRight);
  EXPECT_EQ(Pass(), 1);  // what the mover answered
  EXPECT_EQ(g_calls, std::vector<Call>{});
  EXPECT_EQ(f->x, 150);
  EXPECT_EQ(f->y, 130);
  EXPECT_EQ(f->x1, 350);
  EXPECT_EQ(f->y1, 230);
  EXPECT_EQ(CheckMouseClickPos(f, 200, 180), a);
}

TEST_F(EventManagerTest, BothButtonsOverTheBareScreenWaitForTheReleaseThenRunThePending) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  SetPendingEvent(f, Note<'P'>);
  MoveTo(500, 400);
  Press(kMouseLeft | kMouseRight);
  hw().Release(kMouseLeft | kMouseRight);
  EXPECT_EQ(Pass(), 0);  // buttons as last read: released
  EXPECT_EQ(g_calls, (std::vector<Call>{{'P', f, nullptr}}));
  EXPECT_EQ(PendStackPtr, nullptr);
  EXPECT_EQ(fs_, nullptr);
}

TEST_F(EventManagerTest, EscRunsThePendingRoutinesForTheFrameUnderTheMouse) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  ImageStkPtr g = Painted(400, 100, 500, 200);
  const MsClickPtr a = Area(f, 0, 0, 50, 50, Note<'A'>);
  SetPendingEvent(g, Note<'G'>);
  SetPendingEvent(f, Note<'F'>);
  MoveTo(110, 110);
  Tap(KeyId(0x01));
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'F', f, a}, {'G', g, nullptr}, {'F', f, nullptr}}));
  EXPECT_EQ(PendStackPtr, nullptr);
}

TEST_F(EventManagerTest, LocalKeyClicksCountForTheTopFrameAndItsChain) {
  ImageStkPtr low = Painted(100, 100, 300, 200);
  ImageStkPtr mid = Painted(120, 120, 320, 220);
  ImageStkPtr top = Painted(140, 140, 340, 240);
  DefineLocalKeyClickArea(low, nullptr, 0x3B, false, Note<'L'>);
  DefineLocalKeyClickArea(mid, nullptr, 0x3B, false, Note<'M'>);
  MoveTo(150, 150);
  Tap(KeyId(0x3B));
  Pass();
  EXPECT_EQ(g_calls, std::vector<Call>{});  // neither frame is on top
  top->chainedstack = mid;
  mid->chainedstack = low;
  low->chainedstack = top;  // a circle ends the search too
  Tap(KeyId(0x3B));
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'M', mid, nullptr}}));  // on the key click's frame
  DropKeyClick(mid, 0x3B, &NilUnitProc);
  Tap(KeyId(0x3B));
  Pass();
  EXPECT_EQ(g_calls.back(), (Call{'L', low, nullptr}));
}

// The top frame's local key click is found before a global one with the same code.
TEST_F(EventManagerTest, ALocalKeyClickWinsOverAGlobalOneOfTheSameKey) {
  ImageStkPtr low = Painted(100, 100, 300, 200);
  ImageStkPtr top = Painted(150, 150, 350, 250);
  DefineGlobalKeyClickArea(nullptr, nullptr, 0x3B, false, Note<'G'>);
  DefineLocalKeyClickArea(top, nullptr, 0x3B, false, Note<'L'>);
  DefineLocalKeyClickArea(low, nullptr, 0x3B, false, Note<'W'>);  // not on top: never found
  MoveTo(200, 200);
  Tap(KeyId(0x3B));
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'L', top, nullptr}}));
  DropKeyClick(top, 0x3B, &NilUnitProc);
  Tap(KeyId(0x3B));
  Pass();
  EXPECT_EQ(g_calls.back(), (Call{'G', top, nullptr}));  // the global one, on the frame below the mouse
}

// A frame whose FrameActive is not 0 is shut off: its areas are neither called nor
// highlighted, its key clicks are thrown away; set back to 0 it takes events again, and a
// highlight it missed or kept while shut off is never inverted the wrong way round.
TEST_F(EventManagerTest, AFrameShutOffTakesNoEvents) {
  for (const uint16_t off : {uint16_t(1), uint16_t(0x8000)}) {
    machine.reset();
    SetUp();
    ImageStkPtr f = Painted(100, 100, 300, 200);
    const MsClickPtr a = Area(f, 0, 0, 50, 50, Note<'A'>);
    const MsClickPtr h = Area(f, 100, 0, 150, 50, Note<'H'>, MSSense);
    h->sensehighlight = true;
    DefineLocalKeyClickArea(f, nullptr, 0x3B, false, Note<'K'>);
    DefineGlobalKeyClickArea(f, a, 0x3C, false, Note<'F'>);
    DefineGlobalKeyClickArea(nullptr, nullptr, 0x3D, false, Note<'G'>);  // for the frame under the mouse
    f->FrameActive = off;
    MoveTo(110, 110);
    Press(kMouseLeft);
    input.Then([this] { hw().Release(kMouseLeft); });  // no area takes it: the pass waits
    Pass();
    Pass();
    MoveTo(210, 110);
    Pass();
    EXPECT_EQ(PixelAt(210, 110), kFrameColour) << off;  // not highlighted
    Tap(KeyId(0x1E));  // 'a' into the BIOS buffer
    Tap(KeyId(0x3C));
    Pass();
    Tap(KeyId(0x3B));
    Pass();
    Tap(KeyId(0x3D));
    Pass();
    EXPECT_EQ(g_calls, std::vector<Call>{}) << off;
    Registers r;
    r.ax = 0x0100;
    Intr(0x16, r);
    EXPECT_TRUE(r.zero()) << off;  // thrown away with the frame's key

    f->FrameActive = 0;
    MoveTo(110, 110);
    Pass();
    MoveTo(210, 110);
    Pass();  // the sense area: highlighted and called
    EXPECT_EQ(PixelAt(210, 110), 15 - kFrameColour) << off;
    Tap(KeyId(0x3C));
    Pass();
    Tap(KeyId(0x3B));
    Pass();
    Tap(KeyId(0x3D));
    Pass();
    MoveTo(110, 110);
    Press(kMouseLeft);
    Pass();
    Release(kMouseLeft);
    EXPECT_EQ(g_calls, (std::vector<Call>{{'H', f, h}, {'F', f, a}, {'K', f, nullptr}, {'G', f, h},
                                          {'A', f, a}}))
        << off;
    // Shut off while highlighted: the highlight stays until the frame takes events again,
    // and then goes when the mouse leaves the area, not before.
    MoveTo(210, 110);
    Pass();
    f->FrameActive = off;
    MoveTo(110, 110);
    Pass();
    EXPECT_EQ(PixelAt(210, 110), 15 - kFrameColour) << off;
    f->FrameActive = 0;
    MoveTo(210, 110);
    Pass();
    EXPECT_EQ(PixelAt(210, 110), 15 - kFrameColour) << off;
    MoveTo(110, 110);
    Pass();
    EXPECT_EQ(PixelAt(210, 110), kFrameColour) << off;
  }
}

TEST_F(EventManagerTest, AKeyClickWithAFrameActsOnItWhereverTheMouseIs) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 0, 0, 50, 50, Note<'A'>);
  DefineGlobalKeyClickArea(f, a, 0x3C, false, Note<'K'>);
  MoveTo(600, 400);
  Tap(KeyId(0x3C));
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'K', f, a}}));

  // Hidden, its key is thrown away with whatever waits in the BIOS buffer.
  f->ImageActive = false;
  Tap(KeyId(0x1E));  // 'a', not captured: into the BIOS buffer
  Tap(KeyId(0x3C));
  Pass();
  EXPECT_EQ(g_calls.size(), 1u);
  Registers r;
  r.ax = 0x0100;
  Intr(0x16, r);
  EXPECT_TRUE(r.zero());
}

TEST_F(EventManagerTest, AFramelessKeyOverTheBareScreenRunsEveryPendingRoutineOnly) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  SetPendingEvent(f, Note<'P'>);
  DefineGlobalKeyClickArea(nullptr, nullptr, 0x3D, false, Note<'K'>);
  MoveTo(600, 400);
  Tap(KeyId(0x3D));
  Tap(KeyId(0x3D));
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'P', f, nullptr}}));
  EXPECT_FALSE(PaneKeyPressed());  // the second key went with the rest of the ring
}

TEST_F(EventManagerTest, AKeyWinsOverTheMouseInAPass) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 0, 0, 50, 50, Note<'A'>);
  DefineGlobalKeyClickArea(nullptr, nullptr, 0x3D, false, Note<'K'>);
  MoveTo(110, 110);
  Press(kMouseLeft);
  Tap(KeyId(0x3D));
  Pass();
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'K', f, a}, {'A', f, a}}));
}

TEST_F(EventManagerTest, ADoublePressGoesToTheDoubleCallbackAndNothingElse) {
  SwapTimerIn();
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 0, 0, 50, 50, Note<'A'>);
  a->DoubleCallproc = Note<'D'>;
  MoveTo(110, 110);
  // A single press: the pass waits out the double-press window, then it is a click.
  const uint32_t start = BiosTicks();
  Press(kMouseLeft);
  EXPECT_EQ(Pass(), 1);
  EXPECT_GE(BiosTicks() - start, 5u);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'A', f, a}}));
  Release(kMouseLeft);
  // The second press arrives while the pass waits: a double press.
  g_calls.clear();
  Press(kMouseLeft);
  hw().Release(kMouseLeft);
  hw().Press(kMouseLeft);
  EXPECT_EQ(Pass(), 0);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'D', f, a}}));
  EXPECT_EQ(fs_, nullptr);
  EXPECT_EQ(ms_, nullptr);
}

TEST_F(EventManagerTest, FrameEnterAndExitCallbacksAndShapes) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  ImageStkPtr g = Painted(400, 100, 500, 200);
  FrameChangePtr fc = nullptr, gc = nullptr;
  CGetMem(fc);
  CGetMem(gc);
  *fc = FrameChange{NilUnitProc, NilUnitProc, HourGlass, 7, 7, NilPtr, 0, 0};
  *gc = FrameChange{Note<'E'>, Note<'X'>, NilPtr, 0, 0, NilPtr, 0, 0};
  f->fschangePtr = fc;
  g->fschangePtr = gc;
  const MsClickPtr a = Area(f, 0, 0, 20, 20, Note<'A'>);
  a->MouseMask = CheckMark;

  MoveTo(150, 150);
  Pass();
  EXPECT_EQ(ActivePaneMode.MouseMask(), HourGlass);
  EXPECT_EQ(ActivePaneMode.MouseHotSpot_XOFS(), 7);
  MoveTo(105, 105);  // over the area: its own shape, while it is under the mouse
  Pass();
  EXPECT_EQ(ActivePaneMode.MouseMask(), CheckMark);
  MoveTo(150, 150);
  Pass();
  EXPECT_EQ(ActivePaneMode.MouseMask(), HourGlass);
  MoveTo(600, 400);  // the bare screen: the standard shape again
  Pass();
  EXPECT_EQ(ActivePaneMode.MouseMask(), Standard);
  EXPECT_EQ(StandardMask, Standard);

  MoveTo(450, 150);
  Pass();
  MoveTo(460, 160);  // within the frame: no second enter
  Pass();
  MoveTo(150, 150);
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'E', g, nullptr}, {'X', f, nullptr}}));
  f->fschangePtr = g->fschangePtr = nullptr;
  CFreeMem(fc);
  CFreeMem(gc);
}

TEST_F(EventManagerTest, WithAutoRotateUpAPressBringsACoveredFrameUp) {
  ImageStkPtr low = Painted(100, 100, 300, 200);
  ImageStkPtr top = Painted(250, 150, 450, 250);
  const MsClickPtr a = Area(low, 0, 0, 100, 50, Note<'A'>);
  SetPendingEvent(low, Note<'P'>);
  MoveTo(110, 110);
  Press(kMouseLeft);
  Pass();  // AutoRotateUp is off: the press is a click in place, where it runs the pending
  EXPECT_EQ(StackPtr, top);
  AutoRotateUp = true;
  Pass();
  EXPECT_EQ(StackPtr, low);
  EXPECT_EQ(g_calls, (std::vector<Call>{{'P', low, a}, {'A', low, a}, {'P', low, nullptr},
                                        {'A', low, a}}));
  low->autorotate = false;
  RotateStackImage(top, StackPtr);
  Pass();
  EXPECT_EQ(StackPtr, top);
}

// A callback that drops its frame and makes another one, which the heap is likely to place at
// the same address: the new frame is entered as a new frame, and the old one's highlighted area
// is not inverted back on the new one's pixels.
testing::EventsTest* g_fixture;
uint16_t Replace(ImageStkPtr fs, MsClickPtr) {
  g_calls.push_back({'R', fs, nullptr});
  const uint16_t x = fs->x, y = fs->y, x1 = fs->x1, y1 = fs->y1;
  g_fixture->Drop(fs);
  ImageStkPtr n = g_fixture->Frame(x, y, x1, y1);
  DefineMouseClickArea(n, 0, 0, 50, 50, true, Replace, MSClick);
  FrameChangePtr c = nullptr;
  CGetMem(c);
  *c = FrameChange{Note<'E'>, NilUnitProc, NilPtr, 0, 0, NilPtr, 0, 0};
  n->fschangePtr = c;
  return 0;
}

TEST_F(EventManagerTest, AFrameMadeWhereADroppedOneWasIsANewFrame) {
  g_fixture = this;
  ImageStkPtr f = Painted(100, 100, 300, 200);
  const MsClickPtr a = Area(f, 0, 0, 50, 50, Replace);
  a->sensehighlight = true;
  MoveTo(110, 110);
  Pass();
  EXPECT_EQ(PixelAt(110, 110), 15 - kFrameColour);
  Press(kMouseLeft);
  hw().Release(kMouseLeft);
  Pass();
  ASSERT_EQ(g_calls.size(), 1u);
  ImageStkPtr n = StackPtr;
  EXPECT_EQ(fs_, nullptr);  // the pass ended on a frame that is gone
  Pass();
  EXPECT_EQ(g_calls.back(), (Call{'E', n, nullptr}));
  // The old area's highlight is not taken back over the new frame's pixels: it went with the
  // frame, whose pixels the program repaints.
  FastBar(100, 100, 300, 200, kFrameColour);
  MoveTo(250, 180);
  Pass();
  EXPECT_EQ(PixelAt(110, 110), kFrameColour);
  CFreeMem(n->fschangePtr);
  n->fschangePtr = nullptr;
}

// A frame dropped between two passes and a new one made at the same address: the next pass
// enters the new frame.
TEST_F(EventManagerTest, AFrameDroppedBetweenPassesAndOneMadeAtItsAddressIsEntered) {
  ImageStkPtr f = Painted(100, 100, 300, 200);
  MoveTo(150, 150);
  Pass();
  ASSERT_EQ(LastFSDetect, f);
  Drop(f);
  ImageStkPtr n = Painted(100, 100, 300, 200);
  ASSERT_EQ(n, f) << "the heap gave the new frame another address";
  FrameChangePtr c = nullptr;
  CGetMem(c);
  *c = FrameChange{Note<'E'>, Note<'X'>, NilPtr, 0, 0, NilPtr, 0, 0};
  n->fschangePtr = c;
  Pass();
  EXPECT_EQ(g_calls, (std::vector<Call>{{'E', n, nullptr}}));
  Pass();
  EXPECT_EQ(g_calls.size(), 1u);  // entered once
}

}  // namespace
}  // namespace pane
