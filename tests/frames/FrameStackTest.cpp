// Frame stack operations and update transactions by worked cases: the record a new frame
// gets, MaxWindowSize and the bands, drawing under two covers, nested updates, the messages
// where they are sent, redraws, the 5000 aborts, empty frames, and nothing left behind after
// hundreds of frames with everything a frame can own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FramesFixture.h"
#include "diag/AbortCodes.h"
#include "events/ClickAreas.h"
#include "events/PendingEvents.h"

namespace pane {
namespace {

using testing::Bar;
using testing::FramesTest;
using testing::ReadScreen;

constexpr const char* kMode = "VGA640x480x16";
constexpr int kW = 640;

int Bands(ImageStkPtr fs) {
  int n = 0;
  for (ImagePartial s = fs->IPPtr; s != nullptr; s = s->nxtIP) ++n;
  return n;
}

ImageStkPtr Push(const Rect& r, uint16_t colour) {
  PushImage(r.x, r.y, r.x1, r.y1);
  PrepareForUpdate(StackPtr);
  FastBar(r.x, r.y, r.x1, r.y1, colour);
  CommitUpdate();
  return StackPtr;
}

// The messages frames received, as "frame:message", and the top frame at the time.
std::vector<std::string> log;
std::vector<ImageStkPtr> named;
std::string Name(ImageStkPtr fs) {
  for (std::size_t i = 0; i < named.size(); ++i)
    if (named[i] == fs) return std::string(1, char('a' + i));
  return "?";
}
uint16_t Record(ImageStkPtr fs, MsClickPtr) {
  log.push_back(Name(fs) + ":" + std::to_string(FrameMessage) + " top " + Name(StackPtr));
  return 0;
}
ImageStkPtr Named(const Rect& r, uint16_t colour) {
  ImageStkPtr fs = Push(r, colour);
  fs->MSGCallProc = Record;
  named.push_back(fs);
  return fs;
}

class FrameStackTest : public FramesTest {
 protected:
  void SetUp() override {
    FramesTest::SetUp();
    log.clear();
    named.clear();
  }
};

TEST_F(FrameStackTest, ANewFrameHoldsTheScreenUnderItAndStartsAsItShould) {
  RunFrames(kMode, [] {
    Bar({0, 0, 639, 479}, 3);
    PokeD(memmap::kBiosDataSeg, 0x6C, 123456);
    PushImage(10, 20, 109, 69);
    ImageStkPtr fs = StackPtr;
    EXPECT_EQ(fs->signature, 123456);
    EXPECT_EQ((Rect{fs->x, fs->y, fs->x1, fs->y1}), (Rect{10, 20, 109, 69}));
    EXPECT_TRUE(fs->movable && fs->autorotate && fs->ImageActive);
    EXPECT_FALSE(fs->emptyframe);
    EXPECT_EQ(fs->FrameActive, 0);
    EXPECT_EQ(fs->RestrictMoveF.x1, 639);
    EXPECT_EQ(fs->MinMaxStretch.y1, 479);
    EXPECT_EQ(fs->Resizecallproc, &NilUnitProc);
    EXPECT_EQ(fs->RedrawCallProc, &NilUnitProc);
    EXPECT_EQ(fs->MSGCallProc, &NilUnitProc);
    EXPECT_EQ(fs->MsPtr, nullptr);
    EXPECT_EQ(fs->keyPtr, nullptr);
    EXPECT_EQ(fs->UserDataPtr, nullptr);
    EXPECT_EQ(fs->IPTop, fs->IPPtr);
    EXPECT_EQ(testing::PartialImage(fs->IPPtr), std::vector<uint8_t>(100 * 50, 3));
  });
}

TEST_F(FrameStackTest, MaxWindowSizeIsMeasuredOnceWithASetValueAsItsBound) {
  const struct {
    int32_t preset;
    int32_t want;  // -1: half the empty Pane heap's largest block
  } cases[] = {{0, -1}, {10000, 10000}, {1000, 4096}, {1 << 30, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.preset);
    Remake();
    RunFrames(kMode, [&] {
      const int32_t half = (VMMaxavail() & ~1) / 2;
      MaxWindowSize = c.preset;
      PushImage(0, 0, 9, 9);
      EXPECT_TRUE(MaxWindowInit);
      EXPECT_EQ(MaxWindowSize, c.want < 0 ? half : c.want);
      const int32_t first = MaxWindowSize;
      MaxWindowSize = first + 2;  // not measured again
      PushImage(0, 0, 9, 9);
      EXPECT_EQ(MaxWindowSize, first + 2);
    });
  }
}

TEST_F(FrameStackTest, FramesAtMaxWindowSizeAreCutInBands) {
  RunFrames(kMode, [] {
    MaxWindowSize = BigImageSize(0, 0, 639, 99);
    PushImage(0, 0, 639, 98);  // below it: one slice
    EXPECT_EQ(Bands(StackPtr), 1);
    PushImage(0, 0, 639, 99);  // just at it: two, 49 and 51 rows
    ImageStkPtr fs = StackPtr;
    ASSERT_EQ(Bands(fs), 2);
    EXPECT_EQ(fs->IPPtr->y1 - fs->IPPtr->y + 1, 49);
    EXPECT_EQ(fs->IPPtr->nxtIP->y1 - fs->IPPtr->nxtIP->y + 1, 51);
    EXPECT_EQ(fs->IPTop, fs->IPPtr->nxtIP);
    EXPECT_EQ(fs->IPPtr->nxtptr, fs->IPTop);  // top band lowest on the partial stack
  });
}

TEST_F(FrameStackTest, DrawingUnderTwoCoversLeavesThemOnTopWithTheNewDrawingBeneath) {
  RunFrames(kMode, [] {
    ImageStkPtr f = Push({100, 100, 299, 199}, 2);
    ImageStkPtr c1 = Push({80, 80, 149, 129}, 3);
    ImageStkPtr c2 = Push({250, 150, 349, 249}, 4);
    PrepareForUpdate(f);
    EXPECT_EQ(ReadScreen()[110 * kW + 110], 2);  // f's own pixels where c1 lies
    FastBar(100, 100, 299, 199, 9);
    CommitUpdate();
    const auto s = ReadScreen();
    EXPECT_EQ(s[110 * kW + 110], 3);
    EXPECT_EQ(s[180 * kW + 280], 4);
    EXPECT_EQ(s[150 * kW + 200], 9);
    HideImage(c1);
    HideImage(c2);
    EXPECT_EQ(ReadScreen()[110 * kW + 110], 9);
    EXPECT_EQ(ReadScreen()[180 * kW + 280], 9);
  });
}

// A rectangle asked for past the frame's edge takes only the frame's own pixels: where a
// covering frame sticks out beyond the edge it stays on the screen during the update, and
// what lies under it there is not touched.
TEST_F(FrameStackTest, AnUpdatePastTheFramesEdgeTakesOnlyTheFramesOwnPixels) {
  RunFrames(kMode, [] {
    ImageStkPtr f = Push({100, 100, 299, 299}, 2);
    ImageStkPtr cover = Push({250, 150, 399, 199}, 4);  // over f's right part and beyond it
    PrepareForPartialUpdate(f, 200, 140, 420, 210);
    const auto during = ReadScreen();
    EXPECT_EQ(during[175 * kW + 275], 2);  // f's own pixels where the cover lies on f
    EXPECT_EQ(during[175 * kW + 350], 4);  // beyond f's edge the cover stays
    EXPECT_EQ(during[145 * kW + 350], 1);  // and the screen, where nothing covers it
    FastBar(200, 140, 299, 210, 9);        // f's part of the rectangle
    CommitUpdate();
    const auto after = ReadScreen();
    EXPECT_EQ(after[175 * kW + 275], 4);
    EXPECT_EQ(after[175 * kW + 350], 4);
    EXPECT_EQ(after[175 * kW + 220], 9);
    HideImage(cover);
    const auto uncovered = ReadScreen();
    EXPECT_EQ(uncovered[175 * kW + 275], 9);  // the cover's save-under took the new drawing
    EXPECT_EQ(uncovered[175 * kW + 350], 1);  // and beyond f it kept the screen beneath
  });
}

TEST_F(FrameStackTest, NestedUpdatesNeedTwoCommitsAndTheCursorComesBackAfterTheSecond) {
  RunFrames(kMode, [] {
    ImageStkPtr f = Push({0, 0, 199, 199}, 2);
    Push({150, 150, 249, 249}, 3);
    testing::MouseTo(170, 170);
    ShowMouse();
    PrepareForUpdate(f);
    PrepareForPartialUpdate(f, 100, 100, 199, 199);
    EXPECT_FALSE(MouseShow);
    CommitUpdate();
    EXPECT_FALSE(MouseShow);
    EXPECT_NE(IPStack->partialstack, nullptr);  // the outer update's piece is still there
    CommitUpdate();
    EXPECT_TRUE(MouseShow);
    EXPECT_EQ(IPStack, StackPtr->IPTop);
  });
}

TEST_F(FrameStackTest, MessagesGoWhereTheyAreSent) {
  RunFrames(kMode, [] {
    ImageStkPtr a = Named({0, 0, 99, 99}, 2);
    ImageStkPtr b = Named({50, 50, 149, 149}, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"a:2 top a"}));  // before b existed
    log.clear();
    PushRelatedImage(10, 10, 20, 20);
    ImageStkPtr c = StackPtr;
    named.push_back(c);
    c->MSGCallProc = Record;
    EXPECT_TRUE(log.empty());
    RotateStackImage(c, StackPtr);  // the top frame to the top
    RotateStackImage(b, a);         // already just above a
    EXPECT_TRUE(log.empty());
    RotateStackImage(a, StackPtr);
    EXPECT_EQ(log, (std::vector<std::string>{"c:2 top c", "a:1 top c"}));
    log.clear();
    MoveStackImage(b, 50, 50);  // where it is
    EXPECT_TRUE(log.empty());
    MoveStackImage(b, 60, 60);
    EXPECT_EQ(log, (std::vector<std::string>{"b:7 top a", "b:8 top a"}));
    log.clear();
    DropStackImage(c);  // not the top
    EXPECT_TRUE(log.empty());
    DropStackImage(a);  // the top: b is the top now
    EXPECT_EQ(log, (std::vector<std::string>{"b:1 top b"}));
    log.clear();
    DropStackImage(a);  // gone already: nothing happens
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(StackPtr, b);
  });
}

TEST_F(FrameStackTest, HideAndShowAtTheSamePlaceAndElsewhere) {
  RunFrames(kMode, [] {
    Push({0, 0, 199, 199}, 2);
    ImageStkPtr f = Push({100, 100, 299, 249}, 5);
    Push({250, 50, 399, 149}, 6);
    const auto all = ReadScreen();
    HideImage(f);
    EXPECT_FALSE(f->ImageActive);
    ShowImage(f, 100, 100);
    EXPECT_EQ(ReadScreen(), all);
    HideImage(f);
    ShowImage(f, 400, 300);
    EXPECT_EQ((Rect{f->x, f->y, f->x1, f->y1}), (Rect{400, 300, 599, 449}));
    EXPECT_EQ(ReadScreen()[400 * kW + 500], 5);
  });
}

std::vector<ImageStkPtr> redrawn;
uint16_t Redraw(ImageStkPtr fs, MsClickPtr) {
  redrawn.push_back(fs);
  return 0;
}

TEST_F(FrameStackTest, RedrawsGoToUncoveredFramesWithARoutineLowestFirst) {
  RunFrames(kMode, [] {
    redrawn.clear();
    ImageStkPtr a = Push({0, 0, 99, 99}, 2);       // redraws, partly under m
    ImageStkPtr b = Push({200, 0, 299, 99}, 3);    // redraws, wholly covered by w
    ImageStkPtr n = Push({60, 0, 130, 50}, 4);     // no routine
    ImageStkPtr m = Push({50, 50, 250, 150}, 5);   // the frame that changes
    Push({190, 0, 310, 120}, 6);                   // w, covering b
    ImageStkPtr top = Push({100, 100, 160, 160}, 7);  // redraws, over m
    a->RedrawCallProc = b->RedrawCallProc = top->RedrawCallProc = Redraw;
    (void)n;
    RefreshRedrawframe(m, a);
    EXPECT_EQ(redrawn, (std::vector<ImageStkPtr>{a, top}));
    // Hiding m redraws from the lowest frame that is hidden or inside m, or from m itself:
    // the frames below keep their own pixels.
    redrawn.clear();
    HideImage(m);
    EXPECT_EQ(redrawn, (std::vector<ImageStkPtr>{top}));
  });
}

TEST_F(FrameStackTest, FramesPastTheScreenAbortWith5000) {
  const struct {
    const char* name;
    void (*body)();
  } cases[] = {
      {"shown past Maxx", [] { PushImage(0, 0, 99, 99); HideImage(StackPtr); ShowImage(StackPtr, 541, 0); }},
      {"shown past Maxy", [] { PushImage(0, 0, 99, 99); HideImage(StackPtr); ShowImage(StackPtr, 0, 381); }},
      {"shown past 65535", [] { PushImage(0, 0, 99, 99); HideImage(StackPtr); ShowImage(StackPtr, 65500, 0); }},
      {"moved past Maxx", [] { PushImage(0, 0, 99, 99); MoveStackImage(StackPtr, 600, 0); }},
      {"moved hidden past Maxy", [] { PushImage(0, 0, 99, 99); HideImage(StackPtr); MoveStackImage(StackPtr, 0, 400); }},
      {"created past Maxx", [] { PushImage(600, 0, 640, 10); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Remake();
    ExpectAbortpgm(RunToAbort(kMode, c.body), abortcode::kFrameCoordinates);
  }
}

std::vector<Rect> erased;
void RecordErase(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  erased.push_back({x, y, x1, y1});
  DefaultErase(x, y, x1, y1);
}

TEST_F(FrameStackTest, AnEmptyFrameIsErasedWhenHiddenAndWhenShownOver) {
  RunFrames(kMode, [] {
    erased.clear();
    EraseFrame = RecordErase;
    ImageStkPtr f = Push({300, 300, 349, 349}, 3);
    ImageStkPtr e = Push({0, 0, 99, 99}, 2);
    e->emptyframe = true;
    e->RedrawCallProc = Redraw;
    HideImage(f);
    ShowImage(f, 50, 50);  // under the empty frame: it is erased first
    ASSERT_EQ(erased.size(), 1u);
    EXPECT_EQ(erased[0], (Rect{0, 0, 99, 99}));
    HideImage(e);
    EXPECT_EQ(erased.size(), 2u);
    EXPECT_EQ(ReadScreen()[10 * kW + 10], 7);
  });
}

uint16_t Keep(ImageStkPtr, uint16_t, void*&) { return 0; }

TEST_F(FrameStackTest, NothingIsLeftBehindByHundredsOfFramesThatOwnEverything) {
  RunFrames(kMode, [] {
    // MaxWindowSize measured, the heap and the virtual store set up (images paged out).
    for (int i = 0; i < 4; ++i) PushImage(0, 0, 639, 479);
    while (StackPtr != nullptr) DropStackImage(StackPtr);
    const uint32_t mem = MemAvail();
    const int32_t avail = VMMaxavail();
    const auto screen = ReadScreen();
    MaxWindowSize = 8192;  // frames of several bands too
    testing::Rng rng(5);
    std::vector<ImageStkPtr> frames;
    for (int i = 0; i < 300; ++i) {
      const int x = rng.Between(0, 400), y = rng.Between(0, 300);
      PushImage(uint16_t(x), uint16_t(y), uint16_t(x + rng.Between(10, 230)), uint16_t(y + rng.Between(3, 170)));
      ImageStkPtr fs = StackPtr;
      DefineMouseClickArea(fs, 0, 0, 5, 5, true, NilUnitProc, MSClick);
      DefineMouseClickArea(fs, 2, 2, 8, 8, true, NilUnitProc, MSSense);
      DefineLocalKeyClickArea(fs, nullptr, uint16_t(0x1E + i % 5), false, NilUnitProc);
      void* data = nullptr;
      SetUserDataArea(fs, 1, data, Keep);
      SetUserDataArea(fs, 2, data, NilDataProc);
      for (int k = 0; k < 2; ++k) {
        moveptr m = nullptr;
        CGetMem(m);
        m->nxtmove = fs->movecallproc;
        m->movecallproc = NilUnitProc;
        fs->movecallproc = m;
      }
      CGetMem(fs->fschangePtr);
      SetPendingEvent(fs, NilUnitProc);
      frames.push_back(fs);
      if (frames.size() > 12) {  // drop from anywhere, the top and the middle
        const std::size_t j = std::size_t(rng.Below(int(frames.size())));
        (rng.Below(2) ? DropStackImage : DropRelatedStackImage)(frames[j]);
        frames.erase(frames.begin() + long(j));
      }
    }
    while (StackPtr != nullptr) DropStackImage(StackPtr);
    EXPECT_EQ(MemAvail(), mem);
    EXPECT_EQ(VMMaxavail(), avail);
    EXPECT_EQ(IPStack, nullptr);
    EXPECT_EQ(PendStackPtr, nullptr);
    EXPECT_EQ(KeyCodeChain, nullptr);  // every capture key the key clicks registered is gone
    EXPECT_EQ(ReadScreen(), screen);
  });
}

// What the drop hook saw of each frame: the frame, its corner (the record still readable) and
// whether its slices were already gone.
struct SeenDrop {
  ImageStkPtr fs;
  uint16_t x;
  bool slicesGone;
  bool operator==(const SeenDrop&) const = default;
};
std::vector<SeenDrop> drops;
void NoteDrop(ImageStkPtr fs) { drops.push_back({fs, fs->x, fs->IPPtr == nullptr}); }

TEST_F(FrameStackTest, TheDropHookHearsOfEachFreedFrameOnceUntilTheStartUpClearsIt) {
  RunFrames(kMode, [] {
    drops.clear();
    SetFrameDropHook(NoteDrop);
    SetFrameDropHook(NoteDrop);  // registered twice, still one hook
    ImageStkPtr a = Push({10, 10, 59, 59}, 4), b = Push({30, 30, 89, 89}, 5);
    DropStackImage(a);
    DropStackImage(a);  // no longer on the stack: left alone, nothing heard
    DropRelatedStackImage(b);
    EXPECT_EQ(drops, (std::vector<SeenDrop>{{a, 10, true}, {b, 30, true}}));
    PaneUnitFramesInit();
    drops.clear();
    DropStackImage(Push({0, 0, 9, 9}, 6));
    EXPECT_TRUE(drops.empty());
    drops.clear();
  });
}

}  // namespace
}  // namespace pane
