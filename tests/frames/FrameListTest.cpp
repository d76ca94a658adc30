// The frame list: linking frames with their slices in the order of both stacks, the
// lookups, messages, the keyed user data with its terminate routines and their aborts, and
// the check of a frame's rectangle.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FramesFixture.h"
#include "diag/AbortCodes.h"

namespace pane {
namespace {

using testing::FramesTest;

// Checks the list operations on frame records built by hand, without PushImage, so that linking,
// lookup, messages and user data are tested apart from saving and drawing images. A frame is made
// with its slices first and put on the stack by LinkFS afterwards; several tests use the time
// between to show what happens to a frame that is not linked. The receivers and terminate routines
// are plain functions, so they report through variables at namespace level, which the tests reset
// before use. Cases that end in an abort run through RunToAbort, which yields a status to compare.
constexpr const char* kMode = "VGA640x480x16";

// A frame record over the rectangle with `bands` slices of equal height, not yet linked.
ImageStkPtr MakeFrame(const Rect& r, int bands = 1) {
  ImageStkPtr fs = nullptr;
  CGetMem(fs);
  // Zeroing leaves every link null, so the slice chain ends properly and the frame starts without
  // user data or a chained frame. It must come before the fields are set.
  std::memset(static_cast<void*>(fs), 0, sizeof(ImageStack));
  SetFrameCoords(fs, r.x, r.y, r.x1, r.y1);
  fs->ImageActive = true;
  fs->RedrawCallProc = NilUnitProc;
  fs->MSGCallProc = NilUnitProc;
  // The division rounds down and the last band takes the rest. Rows 20 to 99 in 3 bands give 80 /
  // 3 = 26: bands 20-45, 46-71 and 72-99, the last with 28 rows. bands must not exceed the number
  // of rows, or rows would be 0.
  const int rows = (r.y1 - r.y + 1) / bands;
  ImagePartial* link = &fs->IPPtr;
  for (int b = 0; b < bands; ++b) {
    const uint16_t y = uint16_t(r.y + b * rows);
    const uint16_t y1 = b == bands - 1 ? r.y1 : uint16_t(y + rows - 1);
    IPCreatePartial(*link, r.x, y, r.x1, y1);
    // link points to the slot that the next slice goes into: first the frame's IPPtr, then the
    // nxtIP of the slice just made.
    link = &(*link)->nxtIP;
  }
  return fs;
}

// The owner frame of every partial from the top of the partial stack down, by index.
std::vector<int> PartialOwners(const std::vector<ImageStkPtr>& frames) {
  std::vector<int> v;
  // A partial that belongs to none of the given frames adds nothing, so a stray one shows only as
  // a missing place in the result.
  for (ImagePartial p = IPStack; p != nullptr; p = p->lstptr)
    for (std::size_t i = 0; i < frames.size(); ++i)
      for (ImagePartial s = frames[i]->IPPtr; s != nullptr; s = s->nxtIP)
        if (s == p) v.push_back(int(i));
  return v;
}
std::vector<int> FrameOrder(const std::vector<ImageStkPtr>& frames) {
  std::vector<int> v;
  // Lists the frames from the top down, to match PartialOwners.
  for (ImageStkPtr f = StackPtr; f != nullptr; f = f->lstptr)
    for (std::size_t i = 0; i < frames.size(); ++i)
      if (frames[i] == f) v.push_back(int(i));
  return v;
}

class FrameListTest : public FramesTest {};

TEST_F(FrameListTest, FramesAndTheirSlicesStayInTheSameOrderOnBothStacks) {
  RunFrames(kMode, [] {
    std::vector<ImageStkPtr> f{MakeFrame({0, 0, 99, 99}, 2), MakeFrame({10, 10, 59, 59}, 1),
                               MakeFrame({20, 20, 79, 99}, 3), MakeFrame({5, 5, 30, 30}, 2)};
    LinkFS(f[0], StackPtr);
    LinkFS(f[1], StackPtr);
    EXPECT_EQ(StackPtr, f[1]);
    // The second argument is the frame to link above, so f[2] lands between f[0] and f[1], and its
    // three slices must land between theirs.
    LinkFS(f[2], f[0]);  // in the middle
    EXPECT_EQ(FrameOrder(f), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(PartialOwners(f), (std::vector<int>{1, 2, 2, 2, 0, 0}));
    EXPECT_EQ(f[2]->IPTop, f[2]->IPPtr->nxtIP->nxtIP);
    // Linked at the bottom of a stack that has frames.
    LinkFS(f[3], nullptr);
    EXPECT_EQ(FrameOrder(f), (std::vector<int>{1, 2, 0, 3}));
    EXPECT_EQ(PartialOwners(f), (std::vector<int>{1, 2, 2, 2, 0, 0, 3, 3}));
    // Its first slice lowest: top band first along nxtIP, each just above the one before.
    EXPECT_EQ(f[3]->IPPtr->nxtptr, f[3]->IPTop);
    UnLinkFS(f[2]);
    // Unlinking clears IPTop and takes the slices off the partial stack, but the record itself
    // stays allocated, so the test may still pass f[2] and f[1] around.
    EXPECT_EQ(f[2]->IPTop, nullptr);
    EXPECT_EQ(FrameOrder(f), (std::vector<int>{1, 0, 3}));
    EXPECT_EQ(PartialOwners(f), (std::vector<int>{1, 0, 0, 3, 3}));
    UnLinkFS(f[1]);
    EXPECT_EQ(StackPtr, f[0]);
    EXPECT_FALSE(FrameExist(f[1]));
    EXPECT_TRUE(FrameExist(f[3]));
    EXPECT_FALSE(FrameExist(nullptr));
  });
}

TEST_F(FrameListTest, FindFrameTakesTheUpperShownFrame) {
  RunFrames(kMode, [] {
    ImageStkPtr a = MakeFrame({0, 0, 99, 99}), b = MakeFrame({50, 50, 149, 149});
    LinkFS(a, StackPtr);
    LinkFS(b, StackPtr);
    EXPECT_EQ(FindFrame(60, 60), b);
    EXPECT_EQ(FindFrame(10, 10), a);
    // The right and bottom edges belong to the frame: 149 is inside and 150 is not.
    EXPECT_EQ(FindFrame(149, 149), b);
    EXPECT_EQ(FindFrame(150, 150), nullptr);
    b->ImageActive = false;
    // A hidden frame is passed over although it is still linked above, so the point falls through
    // to a.
    EXPECT_EQ(FindFrame(60, 60), a);
  });
}

int messages = 0;
ImageStkPtr messaged = nullptr;
uint16_t CountMessage(ImageStkPtr fs, MsClickPtr ms) {
  ++messages;
  messaged = fs;
  EXPECT_EQ(ms, nullptr);
  return 0;
}

TEST_F(FrameListTest, MessagesReachOnlyFramesOnTheStackWithAReceiver) {
  RunFrames(kMode, [] {
    messages = 0;
    ImageStkPtr a = MakeFrame({0, 0, 9, 9});
    a->MSGCallProc = CountMessage;
    sendmessage(a, MSG_MOVESTART);  // not on the stack yet
    EXPECT_EQ(messages, 0);
    // FrameMessage is set even when the message is not delivered, so it alone does not show that a
    // frame received anything.
    EXPECT_EQ(FrameMessage, MSG_MOVESTART);
    LinkFS(a, StackPtr);
    sendmessage(a, MSG_ROTATINGTOP);
    EXPECT_EQ(messages, 1);
    EXPECT_EQ(messaged, a);
    EXPECT_EQ(FrameMessage, MSG_ROTATINGTOP);
    a->MSGCallProc = NilUnitProc;
    sendmessage(a, MSG_ROTATINGDOWN);
    EXPECT_EQ(messages, 1);
  });
}

std::vector<int> terminated;
uint16_t Terminate(ImageStkPtr, uint16_t key, void*& data) {
  // Puts key and value in one number, so the order of the calls can be compared as well: key 7
  // with the value 2 gives 702.
  terminated.push_back(key * 100 + *static_cast<int*>(data));
  return 0;
}
// A result other than 0 refuses the drop, and the caller then aborts.
uint16_t Refuse(ImageStkPtr, uint16_t, void*&) { return 1; }

TEST_F(FrameListTest, UserDataIsFoundNewestFirstAndAlongTheChainedFrames) {
  RunFrames(kMode, [] {
    terminated.clear();
    // Static, so the pointers kept in the user data records stay valid after the body returns with
    // the frames still linked.
    static int d1 = 1, d2 = 2, d3 = 3;
    ImageStkPtr a = MakeFrame({0, 0, 9, 9}), b = MakeFrame({0, 0, 9, 9}), c = MakeFrame({0, 0, 9, 9});
    LinkFS(a, StackPtr);
    LinkFS(b, StackPtr);
    LinkFS(c, StackPtr);
    void* p = &d1;
    SetUserDataArea(a, 7, p, Terminate);
    p = &d2;
    // A second record under the same key hides the older one but does not replace it; d1 turns up
    // again once the newer record is dropped.
    SetUserDataArea(a, 7, p, Terminate);
    p = &d3;
    SetUserDataArea(b, 9, p, NilDataProc);
    void* got = nullptr;
    GetUserDataArea(a, 7, got);
    EXPECT_EQ(got, &d2);
    // c has none of key 9; its chained frame b has.
    c->chainedstack = b;
    GetUserDataArea(c, 9, got);
    EXPECT_EQ(got, &d3);
    GetUserDataArea(c, 5, got);
    EXPECT_EQ(got, nullptr);
    // A chain through a frame that is no longer on the stack stops there.
    b->chainedstack = a;
    UnLinkFS(b);
    GetUserDataArea(c, 7, got);
    EXPECT_EQ(got, nullptr);
    // With b back on the stack the search goes from c through b to a and finds key 7 there.
    LinkFS(b, a);
    GetUserDataArea(c, 7, got);
    EXPECT_EQ(got, &d2);
    // A chain that comes back round ends.
    a->chainedstack = c;
    // The chain now runs c, b, a and back to c. Key 5 is in none of them, so the search has to
    // notice the return to end at all.
    GetUserDataArea(c, 5, got);
    EXPECT_EQ(got, nullptr);
    // By terminate routine, in list order.
    UserRecPtr r = GetfirstUserDataArea(a, Terminate, got);
    EXPECT_EQ(got, &d2);
    r = GetnextUserDataArea(r, got);
    EXPECT_EQ(got, &d1);
    // At the end of the list both the record and the data come back null, so the old pointer does
    // not stay in got.
    EXPECT_EQ(GetnextUserDataArea(r, got), nullptr);
    EXPECT_EQ(got, nullptr);
    EXPECT_EQ(GetfirstUserDataArea(b, Terminate, got), nullptr);
    // Dropping by key drops the newer record, through its terminate routine.
    DropUserDatabykey(a, 7);
    EXPECT_EQ(terminated, std::vector<int>{702});
    GetUserDataArea(a, 7, got);
    EXPECT_EQ(got, &d1);
    DropUserDataArea(b, b->UserDataPtr);  // NilDataProc: nothing called
    EXPECT_EQ(b->UserDataPtr, nullptr);
    p = &d3;
    SetUserDataArea(a, 8, p, Terminate);
    DropAllUserData(a);
    // DropAllUserData also goes newest first: key 8 with d3 gives 803, then the remaining key 7
    // with d1 gives 701. No entry for key 9 appears, since its record had NilDataProc.
    EXPECT_EQ(terminated, (std::vector<int>{702, 803, 701}));
    EXPECT_EQ(a->UserDataPtr, nullptr);
  });
}

TEST_F(FrameListTest, UserDataAbortsByTable) {
  const struct {
    const char* name;
    void (*body)(ImageStkPtr);
    uint16_t code;
  } cases[] = {
      {"drop an absent key", [](ImageStkPtr fs) { DropUserDatabykey(fs, 3); },
       abortcode::kUserDataNotFound},
      {"drop a record of another frame",
       [](ImageStkPtr fs) {
         ImageStkPtr other = MakeFrame({0, 0, 9, 9});
         void* p = nullptr;
         SetUserDataArea(other, 1, p, NilDataProc);
         // The record exists, but in the list of `other`, and that is enough for the abort: the
         // search covers only the list of fs.
         DropUserDataArea(fs, other->UserDataPtr);
       },
       abortcode::kUserDataNotFound},
      {"one record refused",
       [](ImageStkPtr fs) {
         void* p = nullptr;
         SetUserDataArea(fs, 1, p, Refuse);
         DropUserDatabykey(fs, 1);
       },
       abortcode::kUserDataRefused},
      {"all records, one refused",
       [](ImageStkPtr fs) {
         void* p = nullptr;
         SetUserDataArea(fs, 1, p, Refuse);
         // This newer record has no routine to refuse it; the older one with Refuse causes the
         // abort. The code differs from that of a single refused record.
         SetUserDataArea(fs, 2, p, NilDataProc);
         DropAllUserData(fs);
       },
       abortcode::kUserDataDropRefused},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case here ends in an abort, so each gets a fresh start.
    Remake();
    const int status = RunToAbort(kMode, [&] {
      ImageStkPtr fs = MakeFrame({0, 0, 9, 9});
      LinkFS(fs, StackPtr);
      c.body(fs);
    });
    ExpectAbortpgm(status, c.code);
  }
}

TEST_F(FrameListTest, FrameRectanglesOutOfOrderOrPastTheScreenAbortWith5000) {
  // The mode has 640 by 480 pixels, so 639 and 479 are the last valid coordinates. A frame of one
  // pixel in the far corner is accepted; {10, 0, 9, 5} is reversed by one column, and {640, 0,
  // 640, 0} is in order but off the screen.
  const struct {
    Rect r;
    bool ok;
  } cases[] = {
      {{0, 0, 639, 479}, true},  {{639, 479, 639, 479}, true}, {{10, 0, 9, 5}, false},
      {{0, 10, 5, 9}, false},    {{0, 0, 640, 10}, false},     {{0, 0, 10, 480}, false},
      {{640, 0, 640, 0}, false}, {{0, 480, 0, 480}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(std::vector<int>{c.r.x, c.r.y, c.r.x1, c.r.y1}));
    Remake();
    // Assigned only if SetFrameCoords returns, so an accepted case that stopped early would leave
    // it false.
    bool stored = false;
    const int status = RunToAbort(kMode, [&] {
      ImageStkPtr fs = nullptr;
      CGetMem(fs);
      SetFrameCoords(fs, c.r.x, c.r.y, c.r.x1, c.r.y1);
      stored = fs->x == c.r.x && fs->y1 == c.r.y1;
    });
    if (c.ok) {
      EXPECT_EQ(status, 0);
      EXPECT_TRUE(stored);
    } else {
      ExpectAbortpgm(status, abortcode::kFrameCoordinates);
    }
  }
}

}  // namespace
}  // namespace pane
