// Click areas and key clicks: which area a point finds, the numbering of areas, the order of
// key click lists, the capture keys they hold, the aborts, and nothing left behind.
#include "events/ClickAreas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "diag/AbortCodes.h"
#include "events/EventsFixture.h"
#include "platform/core/Machine.h"

namespace pane {
namespace {

class ClickAreasTest : public testing::EventsTest {};

// The three callbacks do nothing; the tests tell by their addresses which record a search has
// found.
uint16_t ProcA(ImageStkPtr, MsClickPtr) { return 0; }
uint16_t ProcB(ImageStkPtr, MsClickPtr) { return 0; }
uint16_t ProcC(ImageStkPtr, MsClickPtr) { return 0; }

TEST_F(ClickAreasTest, APointFindsTheNewestActiveAreaHoldingIt) {
  ImageStkPtr fs = Frame(100, 100, 300, 200);
  DefineMouseClickArea(fs, 0, 0, 50, 50, true, ProcA, MSClick);
  const MsClickPtr a = GetLastMSPtr(fs);
  // Areas are given relative to the frame's corner, while CheckMouseClickPos takes screen points:
  // with the frame at (100, 100) this area covers (120, 120) to (180, 180), edges included.
  DefineMouseClickArea(fs, 20, 20, 80, 80, true, ProcB, MSClick);
  const MsClickPtr b = GetLastMSPtr(fs);
  DefineMouseClickArea(fs, 0, 0, 200, 100, false, ProcC, MSClick);  // inactive, on top
  // Negative offsets reach past the frame's corner: this area covers 95 to 105 on both axes and is
  // found outside the frame too.
  DefineMouseClickArea(fs, -5, -5, 5, 5, true, ProcC, MSSense);
  const MsClickPtr d = GetLastMSPtr(fs);

  struct Case {
    uint16_t x, y;
    MsClickPtr want;
  } cases[] = {
      {104, 104, d},  // a holds it too: d is newer
      {106, 106, a},  {125, 125, b},  // a and b overlap: the newer one
      {150, 130, b},  {180, 180, b},  // b's corner (x1, y1) is inside
      {181, 180, nullptr}, {180, 181, nullptr},  // only the inactive area holds these
      {95, 95, d},    {105, 105, d}, {94, 95, nullptr}, {95, 94, nullptr},
      {250, 150, nullptr},  // only the inactive area lies here
  };
  for (const Case& c : cases)
    EXPECT_EQ(CheckMouseClickPos(fs, c.x, c.y), c.want) << "(" << c.x << ", " << c.y << ")";
  EXPECT_EQ(a->ClickNumber, 1);
  // The inactive area took number 3: areas are numbered as they are defined, whether they are
  // active or not.
  EXPECT_EQ(d->ClickNumber, 4);
  EXPECT_EQ(a->MouseButtons, 1);
  EXPECT_EQ(a->DoubleCallproc, &NilUnitProc);
  EXPECT_FALSE(a->sensehighlight);
  EXPECT_TRUE(a->MouseMask.IsNil());
  EXPECT_TRUE(d->senseactivate);
}

// Seeded random areas (some inactive, some reaching past the frame's corner) and points,
// against the rule: the newest active area holding the point; after random drops and resets
// too.
TEST_F(ClickAreasTest, RandomAreasAgainstTheNewestActiveRule) {
  // The fixed seed gives the same sequence on each run, so a failing step can be repeated.
  std::mt19937 rng(20261224);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  ImageStkPtr fs = Frame(200, 150, 400, 300);
  struct Model {
    MsClickPtr ms;
    int x, y, x1, y1;
    bool active;
  };
  std::vector<Model> model;  // oldest first
  for (int step = 0; step < 400; ++step) {
    const int op = pick(0, 9);
    // Six of ten steps define an area, two drop one and two reset the list. An empty model forces
    // a definition, as there is nothing to drop or keep.
    if (op < 6 || model.empty()) {
      const int x = pick(-40, 180), y = pick(-40, 130);
      // A width or height of 0 still makes an area one pixel wide or high, because both edges
      // belong to it.
      const int x1 = x + pick(0, 60), y1 = y + pick(0, 60);
      const bool active = pick(0, 3) != 0;
      DefineMouseClickArea(fs, int16_t(x), int16_t(y), int16_t(x1), int16_t(y1), active, ProcA,
                           MSClick);
      // A new area goes to the head of the frame's list, so MsPtr is the one just defined; the
      // model keeps the opposite order and adds it at the back.
      model.push_back({fs->MsPtr, x, y, x1, y1, active});
    } else if (op < 8) {
      const std::size_t i = std::size_t(pick(0, int(model.size()) - 1));
      DropMouseClick(fs, model[i].ms);
      model.erase(model.begin() + std::ptrdiff_t(i));
    } else {
      const std::size_t keep = std::size_t(pick(0, int(model.size()) - 1));
      ResetMouseClicks(fs, model[keep].ms);
      // Entries 0 to keep are the named area and the older ones, which are those that a reset
      // leaves.
      model.resize(keep + 1);
      // The count goes back to the number of the kept area, not to how many areas are left: with 1
      // and 3 in the list after 2 was dropped, keeping 3 gives a count of 3.
      ASSERT_EQ(fs->MsClickCount, model.back().ms->ClickNumber);
    }
    for (int probe = 0; probe < 20; ++probe) {
      // On the screen the areas can reach from 160 to 440 across and from 110 to 340 down, so the
      // points cover all of that and a margin where nothing must be found.
      const int px = pick(150, 450), py = pick(100, 350);
      MsClickPtr want = nullptr;
      // Going from the newest to the oldest, the first active area that holds the point is the
      // answer; an inactive one on top does not hide those below it.
      for (auto it = model.rbegin(); it != model.rend(); ++it)
        if (it->active && 200 + it->x <= px && px <= 200 + it->x1 && 150 + it->y <= py &&
            py <= 150 + it->y1) {
          want = it->ms;
          break;
        }
      ASSERT_EQ(CheckMouseClickPos(fs, uint16_t(px), uint16_t(py)), want)
          << "step " << step << " at (" << px << ", " << py << ")";
    }
  }
}

TEST_F(ClickAreasTest, ResetKeepsTheNamedAreaAndOlderOnesAndRenumbers) {
  ImageStkPtr fs = Frame(0, 0, 100, 100);
  DefineMouseClickArea(fs, 0, 0, 9, 9, true, ProcA, MSClick);
  const MsClickPtr a = GetLastMSPtr(fs);
  DefineMouseClickArea(fs, 10, 0, 19, 9, true, ProcB, MSClick);
  DefineMouseClickArea(fs, 20, 0, 29, 9, true, ProcC, MSClick);
  ResetMouseClicks(fs, a);
  EXPECT_EQ(fs->MsPtr, a);
  // nextmsclick leads to the next older area, and this one is the oldest.
  EXPECT_EQ(a->nextmsclick, nullptr);
  EXPECT_EQ(fs->MsClickCount, 1);
  DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcA, MSClick);
  // The reset took the count back to 1, so number 2 is given out again.
  EXPECT_EQ(GetLastMSPtr(fs)->ClickNumber, 2);

  // With no area named there is none to keep, and the whole list goes.
  ResetMouseClicks(fs, nullptr);
  EXPECT_EQ(fs->MsPtr, nullptr);
  EXPECT_EQ(fs->MsClickCount, 0);
}

TEST_F(ClickAreasTest, DroppingAMiddleAreaKeepsTheCount) {
  ImageStkPtr fs = Frame(0, 0, 100, 100);
  ImageStkPtr other = Frame(200, 0, 300, 100);
  DefineMouseClickArea(fs, 0, 0, 9, 9, true, ProcA, MSClick);
  const MsClickPtr a = GetLastMSPtr(fs);
  DefineMouseClickArea(fs, 10, 0, 19, 9, true, ProcB, MSClick);
  const MsClickPtr b = GetLastMSPtr(fs);
  DefineMouseClickArea(fs, 20, 0, 29, 9, true, ProcC, MSClick);
  const MsClickPtr c = GetLastMSPtr(fs);
  DefineMouseClickArea(other, 0, 0, 9, 9, true, ProcA, MSClick);

  DropMouseClick(fs, GetLastMSPtr(other));  // not one of fs's: nothing happens
  EXPECT_TRUE(MouseClickExist(other, GetLastMSPtr(other)));
  DropMouseClick(fs, b);
  // The list runs from newest to oldest, so taking out the middle area must join its newer
  // neighbour to its older one.
  EXPECT_EQ(c->nextmsclick, a);
  EXPECT_FALSE(MouseClickExist(fs, b));
  EXPECT_TRUE(MouseClickExist(fs, a));
  EXPECT_FALSE(MouseClickExist(other, a));
  // Lowering the count here would give the next area number 3, which the newest remaining area
  // still has; it gets 4 instead.
  EXPECT_EQ(fs->MsClickCount, 3);
  DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcA, MSClick);
  EXPECT_EQ(GetLastMSPtr(fs)->ClickNumber, 4);
}

// The numbers of fs's live areas, newest first.
std::vector<uint16_t> Numbers(ImageStkPtr fs) {
  std::vector<uint16_t> v;
  for (MsClickPtr ms = fs->MsPtr; ms != nullptr; ms = ms->nextmsclick) v.push_back(ms->ClickNumber);
  return v;
}

// Past the highest number the count goes round, over the numbers older areas still hold; a
// count set from outside past the range, or back below taken numbers, does the same.
TEST_F(ClickAreasTest, ClickNumbersGoRoundAndSkipTheTakenOnes) {
  struct Case {
    const char* name;
    uint16_t count;                 // the frame's count before the new areas
    std::vector<uint16_t> live;     // numbers of older areas, oldest first
    std::vector<uint16_t> numbers;  // the next three areas get these
  } cases[] = {
      {"below the top", 0x0FFD, {1, 2}, {0x0FFE, 0x0FFF, 3}},
      {"at the top", MaxClickNumber, {2}, {1, 3, 4}},
      {"1FFFh", 0x1FFF, {1, 2, 3}, {4, 5, 6}},
      {"2000h", 0x2000, {}, {1, 2, 3}},
      {"2001h", 0x2001, {1}, {2, 3, 4}},
      {"3FFFh", 0x3FFF, {1, 3}, {2, 4, 5}},
      {"A000h", 0xA000, {1}, {2, 3, 4}},
      {"FFFFh", 0xFFFF, {1, 2}, {3, 4, 5}},
      {"count back below older areas", 4, {5, 6, 9}, {7, 8, 10}},
      {"0 with live areas", 0, {1, 0x0FFF}, {2, 3, 4}},
  };
  for (const Case& c : cases) {
    ImageStkPtr fs = Frame(0, 0, 100, 100);
    for (uint16_t n : c.live) {
      DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcA, MSClick);
      fs->MsPtr->ClickNumber = n;
    }
    fs->MsClickCount = c.count;
    std::vector<uint16_t> got;
    for (int i = 0; i < 3; ++i) {
      DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcB, MSClick);
      got.push_back(GetLastMSPtr(fs)->ClickNumber);
      EXPECT_EQ(fs->MsClickCount, got.back()) << c.name;
    }
    EXPECT_EQ(got, c.numbers) << c.name;
    Drop(fs);
  }
}

// Areas defined and dropped without end, a few of them kept for good: no two live areas ever
// share a number, and none passes the top.
TEST_F(ClickAreasTest, NumbersStayUniqueOverAFramesLife) {
  ImageStkPtr fs = Frame(0, 0, 100, 100);
  for (int i = 0; i < 5; ++i) DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcA, MSClick);
  for (int round = 0; round < 3 * MaxClickNumber; ++round) {
    for (int i = 0; i < 3; ++i) DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcB, MSClick);
    std::vector<uint16_t> v = Numbers(fs);
    std::sort(v.begin(), v.end());
    ASSERT_EQ(std::adjacent_find(v.begin(), v.end()), v.end()) << "round " << round;
    ASSERT_GE(v.front(), 1);
    ASSERT_LE(v.back(), MaxClickNumber);
    for (int i = 0; i < 3; ++i) DropMouseClick(fs, fs->MsPtr);
  }
}

TEST_F(ClickAreasTest, AFrameWithEveryNumberTakenAborts) {
  ImageStkPtr fs = Frame(0, 0, 100, 100);
  const int code = Run([&] {
    for (int i = 0; i < MaxClickNumber; ++i) DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcA, MSClick);
    EXPECT_EQ(fs->MsClickCount, MaxClickNumber);
    DropMouseClick(fs, fs->MsPtr->nextmsclick);  // number FFEh is free again
    DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcA, MSClick);
    EXPECT_EQ(fs->MsClickCount, MaxClickNumber - 1);
    DefineMouseClickArea(fs, 0, 0, 1, 1, true, ProcA, MSClick);
  });
  EXPECT_EQ(code, abortcode::kClickNumbersTaken & 0xFF);
}

uint16_t FreeData(ImageStkPtr, uint16_t, void*& data) {
  // The size must match the 16 bytes that the test requests for this block.
  CFreeMem(data, 16);
  return 0;
}

TEST_F(ClickAreasTest, AreasGiveBackTheirPartialsAndEverythingFreesWithTheFrame) {
  InitPaneHeap();  // set up once, from the standard heap
  // Free memory is read after the pane heap is set up, so that the heap's own block does not look
  // like a loss at the end.
  const uint32_t before = MemAvail();
  const int32_t paneBefore = VMMaxavail();
  for (int round = 0; round < 200; ++round) {
    ImageStkPtr fs = Frame(uint16_t(10 + round % 50), 10, 200, 150);
    DefineMouseClickArea(fs, 0, 0, 30, 30, true, ProcA, MSClick);
    // A partial owned by the area: the screen under it is saved and put back when it goes.
    FastBar(10, 10, 40, 40, 3);
    IPCreatePartial(fs->MsPtr->IPPtr, 10, 10, 40, 40);
    // Colour 3 was on the screen when the partial saved it. Painting 12 over it makes the restore
    // visible: the pixel read after the drop must be 3 again.
    FastBar(10, 10, 40, 40, 12);
    DefineMouseClickArea(fs, 0, 0, 30, 30, true, ProcB, MSSense);
    DefineLocalKeyClickArea(fs, nullptr, 0x3B, false, ProcA);
    DefineLocalKeyClickArea(fs, fs->MsPtr, 0, false, ProcB);
    SetPendingEvent(fs, ProcC);
    // The frame change record and the move record below belong to the frame once they are
    // assigned: the test does not free them, so dropping the frame has to.
    CGetMem(fs->fschangePtr);
    *fs->fschangePtr = FrameChange{ProcA, ProcB, HourGlass, 0, 0, NilPtr, 0, 0};
    CGetMem(fs->movecallproc);
    *fs->movecallproc = moverecord{nullptr, ProcC};
    void* data = nullptr;
    CGetMem(data, 16);
    // The frame keeps FreeData with the block and has to call it when it goes, as nothing else
    // here frees the 16 bytes.
    SetUserDataArea(fs, 7, data, FreeData);
    Drop(fs);
    ASSERT_EQ(PixelAt(20, 20), 3);  // the area's partial put back what it saved
    // The key click of 0x3B registered a capture key, which must go with the frame; left behind,
    // it would still take that key from the BIOS.
    ASSERT_EQ(CaptureKeys(), std::vector<uint16_t>{});
    ASSERT_EQ(PendStackPtr, nullptr);
  }
  // Both heaps must be back at their starting values after 200 rounds, so even one small block
  // kept per frame would show.
  EXPECT_EQ(MemAvail(), before);
  EXPECT_EQ(VMMaxavail(), paneBefore);
}

// The frames tell the events side of a dropped frame through the hook its start-up registers;
// started twice in one machine (frames, then events, as a program's start-up runs them), a
// dropped frame still gives back its areas, key clicks and pending record, once.
TEST_F(ClickAreasTest, AfterASecondStartUpADroppedFrameStillGivesBackWhatTheEventsKeep) {
  for (int start = 0; start < 2; ++start) {
    PaneUnitFramesInit();
    PaneUnitEventsInit();
  }
  InitPaneHeap();  // set up once, from the standard heap
  const uint32_t before = MemAvail();
  ImageStkPtr fs = Frame(10, 10, 200, 150);
  DefineMouseClickArea(fs, 0, 0, 30, 30, true, ProcA, MSClick);
  DefineLocalKeyClickArea(fs, nullptr, 0x3B, false, ProcA);
  SetPendingEvent(fs, ProcC);
  ASSERT_EQ(CaptureKeys(), std::vector<uint16_t>{0x3B});
  Drop(fs);
  EXPECT_EQ(CaptureKeys(), std::vector<uint16_t>{});
  EXPECT_EQ(PendStackPtr, nullptr);
  EXPECT_EQ(MemAvail(), before);
}

TEST_F(ClickAreasTest, KeyClicksKeepDescendingOrderNewestFirstAndHoldTheirCaptureKeys) {
  DefineGlobalKeyClickArea(nullptr, nullptr, 5, false, ProcA);
  DefineGlobalKeyClickArea(nullptr, nullptr, 10, false, ProcB);
  DefineGlobalKeyClickArea(nullptr, nullptr, 5, false, ProcC);
  DefineGlobalKeyClickArea(nullptr, nullptr, 0, false, ProcA);
  DefineGlobalKeyClickArea(nullptr, nullptr, 0x040A, false, ProcC);  // Ctrl+code 10
  EXPECT_EQ(Codes(KeyStackPtr), (std::vector<uint16_t>{0x040A, 10, 5, 5, 0}));
  // Of two records with the same code the newer stands first in the list, so the search stops at
  // ProcC before it comes to ProcA.
  EXPECT_EQ(FindGlobalKeyClick(5)->entrycallproc, &ProcC);
  EXPECT_EQ(FindGlobalKeyClick(10)->entrycallproc, &ProcB);
  EXPECT_EQ(FindGlobalKeyClick(0)->entrycallproc, &ProcA);
  EXPECT_EQ(FindGlobalKeyClick(6), nullptr);
  EXPECT_EQ(CaptureKeys(), (std::vector<uint16_t>{0x040A, 10, 5, 5}));  // code 0 registers none

  // NilUnitProc matches none of the callbacks here, so the code alone decides. The first record of
  // code 5 is ProcC's, and ProcA's stays.
  DropKeyClick(nullptr, 5, &NilUnitProc);
  EXPECT_EQ(Codes(KeyStackPtr), (std::vector<uint16_t>{0x040A, 10, 5, 0}));
  EXPECT_EQ(CaptureKeys(), (std::vector<uint16_t>{0x040A, 10, 5}));  // one registration each
  EXPECT_EQ(FindGlobalKeyClick(5)->entrycallproc, &ProcA);
}

TEST_F(ClickAreasTest, DroppingAKeyClickTakesTheFirstMatchByCodeOrCallback) {
  DefineGlobalKeyClickArea(nullptr, nullptr, 0, false, ProcC);
  DefineGlobalKeyClickArea(nullptr, nullptr, 4, false, ProcA);
  DefineGlobalKeyClickArea(nullptr, nullptr, 9, false, ProcB);
  // The list reads 9 with ProcB, 4 with ProcA, 0 with ProcC. Either a matching code or a matching
  // callback is enough, so the walk stops at 4 although code 0 was asked for.
  DropKeyClick(nullptr, 0, ProcA);  // the callback's record comes before the code's
  EXPECT_EQ(Codes(KeyStackPtr), (std::vector<uint16_t>{9, 0}));
  EXPECT_EQ(CaptureKeys(), std::vector<uint16_t>{9});
  DropKeyClick(nullptr, 0, ProcA);  // now the code 0 record is the first match
  EXPECT_EQ(Codes(KeyStackPtr), std::vector<uint16_t>{9});
  // Neither code 3 nor ProcC matches the one record left, which is 9 with ProcB.
  DropKeyClick(nullptr, 3, ProcC);  // no match: nothing happens
  EXPECT_EQ(Codes(KeyStackPtr), std::vector<uint16_t>{9});
}

TEST_F(ClickAreasTest, AKeyClickOfCodeZeroLeavesOtherRegistrationsOfZeroAlone) {
  AddCaptureKey(0, false, NilKeyCallProc);  // a program's own registration
  ImageStkPtr fs = Frame(0, 0, 50, 50);
  DefineLocalKeyClickArea(fs, nullptr, 0, false, ProcA);
  DefineLocalKeyClickArea(fs, nullptr, 0x1C, false, ProcB);
  DefineGlobalKeyClickArea(nullptr, nullptr, 0, false, ProcA);
  // Two key clicks of code 0 exist by now, yet the chain holds a single 0, the one registered
  // directly.
  EXPECT_EQ(CaptureKeys(), (std::vector<uint16_t>{0x1C, 0}));
  ResetLocalKeyClicks(fs);
  EXPECT_EQ(fs->keyPtr, nullptr);
  DropKeyClick(nullptr, 0, ProcA);
  // If dropping a key click of code 0 also removed a capture key, the program's own registration
  // would be lost here.
  EXPECT_EQ(CaptureKeys(), std::vector<uint16_t>{0});
}

TEST_F(ClickAreasTest, LocalKeyClicksLiveInTheirFrame) {
  ImageStkPtr fs = Frame(0, 0, 50, 50);
  ImageStkPtr other = Frame(60, 0, 90, 50);
  DefineLocalKeyClickArea(fs, nullptr, 0x48, true, ProcA);
  DefineLocalKeyClickArea(other, nullptr, 0x50, false, ProcB);
  EXPECT_EQ(FindLocalKeyClick(fs, 0x48)->fs, fs);
  EXPECT_EQ(FindLocalKeyClick(fs, 0x50), nullptr);
  // A null frame finds nothing and does not abort, unlike CheckMouseClickPos, which ends the
  // program on one.
  EXPECT_EQ(FindLocalKeyClick(nullptr, 0x48), nullptr);
  EXPECT_EQ(FindGlobalKeyClick(0x48), nullptr);
  // The capture keys of both frames share one chain, in descending order of code, so the key of
  // the first frame is the second entry.
  EXPECT_TRUE(KeyCodeChain->NextKeyFlag->Repeatkey);  // 0x50 first, then 0x48 with repeat
  DropKeyClick(other, 0x50, &NilUnitProc);
  EXPECT_EQ(CaptureKeys(), std::vector<uint16_t>{0x48});
}

TEST_F(ClickAreasTest, AKeyClicksKeyIsQueuedForTheToolkitInsteadOfTheBios) {
  SwapPaneIntrOn();
  DefineGlobalKeyClickArea(nullptr, nullptr, 0x3B, false, ProcA);  // F1
  kbd().Tap(KeyId(0x3B));
  // A tap only leaves an interrupt waiting; the key reaches a queue when the interrupt is
  // delivered, so this must come before the checks.
  DeliverPendingInterrupts();
  ASSERT_TRUE(PaneKeyPressed());
  EXPECT_EQ(PaneReadkey(), 0x3B);
  Registers r;
  // Function 1 of interrupt 16h looks for a waiting key without removing it and sets the zero flag
  // when the buffer is empty.
  r.ax = 0x0100;
  Intr(0x16, r);
  EXPECT_TRUE(r.zero());  // nothing reached the BIOS buffer

  // With the key click gone its capture key goes too, and the same key now takes the ordinary way
  // into the BIOS buffer.
  DropKeyClick(nullptr, 0x3B, &NilUnitProc);
  kbd().Tap(KeyId(0x3B));
  DeliverPendingInterrupts();
  EXPECT_FALSE(PaneKeyPressed());
  // The call hands its results back in the same registers, so the function number is loaded again.
  r.ax = 0x0100;
  Intr(0x16, r);
  EXPECT_FALSE(r.zero());
}

TEST_F(ClickAreasTest, MisuseAbortsWithItsCode) {
  struct Case {
    const char* name;
    // A plain function pointer takes only lambdas without captures, so the frame comes in as an
    // argument.
    void (*body)(ImageStkPtr offStack);
    uint16_t code;
  } cases[] = {
      {"DefineMouseClickArea",
       [](ImageStkPtr f) { DefineMouseClickArea(f, 0, 0, 1, 1, true, ProcA, MSClick); },
       abortcode::kClickAreaNoFrame},
      {"GetLastMSPtr", [](ImageStkPtr f) { GetLastMSPtr(f); }, abortcode::kLastMsPtrNoFrame},
      {"CheckMouseClickPos", [](ImageStkPtr f) { CheckMouseClickPos(f, 0, 0); },
       abortcode::kClickPosNoFrame},
      {"CheckMouseClickPos nil", [](ImageStkPtr) { CheckMouseClickPos(nullptr, 0, 0); },
       abortcode::kClickPosNoFrame},
      {"DefineGlobalKeyClickArea suspended",
       [](ImageStkPtr) {
         KeyClickStk put{};
         // A non-null SuspendKeyStk marks the global key clicks as suspended, and defining one in
         // that state must abort.
         SuspendKeyStk = &put;
         DefineGlobalKeyClickArea(nullptr, nullptr, 1, false, ProcA);
       },
       abortcode::kGlobalKeysSuspended},
      {"DefineLocalKeyClickArea",
       [](ImageStkPtr f) { DefineLocalKeyClickArea(f, nullptr, 1, false, ProcA); },
       abortcode::kLocalKeyNoFrame},
  };
  for (const Case& c : cases) {
    // Each case ends its program with an abort, so the next one starts on a new machine that has
    // to be booted again.
    Remake();
    Boot();
    ImageStkPtr offStack = Frame(0, 0, 10, 10);
    // The frame still exists but is no longer on the stack, so the pointer is not null and the
    // abort has to come from looking for the frame there.
    UnLinkFS(offStack);
    // An exit status holds one byte, so just the low byte of the abort code can be compared.
    EXPECT_EQ(Run([&] { c.body(offStack); }), c.code & 0xFF) << c.name;
  }
}

}  // namespace
}  // namespace pane
