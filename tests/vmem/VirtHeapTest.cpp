// The Pane heap: its set-up from the standard heap, an upper memory block and the EMS page
// frame; allocation and release with the free list at the top of its last region; guards.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "VmemFixture.h"
#include "vmem/VMEMS.h"
#include "vmem/VMXMS.h"

namespace pane {
namespace {

using testing::VmemTest;

uint32_t L(FarPtr p) {
  return p.Linear();
}
using Entries = std::vector<std::pair<uint32_t, uint32_t>>;
Entries LinearEntries() {
  Entries e;
  for (const auto& [s, t] : InspectPaneHeap().freeList) e.emplace_back(L(s), L(t));
  return e;
}

constexpr uint32_t kConvEnd = 0xA0000;  // 640 KB

struct SetupCase {
  const char* name;
  uint32_t umbKB, emsKB;
  uint32_t org, top, end;  // linear
  Entries entries;
  uint32_t heapEnd;  // the standard heap's end afterwards
};

TEST_F(VmemTest, SetupCarvesAndExtendsAsMemoryAllows) {
  const SetupCase cases[] = {
      // Neither upper nor expanded memory: the top 96 KB less 8 bytes.
      {"conventional only",
       0,
       0,
       kConvEnd - 98304 + 8,
       kConvEnd - 98304 + 8,
       kConvEnd,
       {},
       kConvEnd - 98304 + 8},
      // A 48 KB upper block: half is carved and becomes one free-list entry below the UMB.
      {"umb 48",
       48,
       0,
       kConvEnd - 49152 + 8,
       0xC8000,
       0xC8000 + 49152,
       {{kConvEnd - 49152 + 8, kConvEnd}},
       kConvEnd - 49152 + 8},
      // A small upper block (>= 10240) is taken in addition to the full carve.
      {"umb 16",
       16,
       0,
       kConvEnd - 98304 + 8,
       0xC8000,
       0xC8000 + 16384,
       {{kConvEnd - 98304 + 8, kConvEnd}},
       kConvEnd - 98304 + 8},
      // Three EMS pages: half carved, the frame's pages 1..3 become the top region.
      {"ems",
       0,
       1024,
       kConvEnd - 49152 + 8,
       0xE4000,
       0xF0000,
       {{kConvEnd - 49152 + 8, kConvEnd}},
       kConvEnd - 49152 + 8},
      // A small UMB and EMS: half carved, the UMB taken, then the EMS top region; the
      // carved part's entry moves along to the new list and the UMB becomes a second entry.
      {"umb 16 and ems",
       16,
       1024,
       kConvEnd - 49152 + 8,
       0xE4000,
       0xF0000,
       {{kConvEnd - 49152 + 8, kConvEnd}, {0xC8000, 0xC8000 + 16384}},
       kConvEnd - 49152 + 8},
      // Both at least half: nothing carved; the UMB is released into the EMS top region.
      {"umb 48 and ems",
       48,
       1024,
       0xC8000,
       0xE4000,
       0xF0000,
       {{0xC8000, 0xC8000 + 49152}},
       kConvEnd},
      // A UMB as large as the heap: nothing carved, UMB then EMS.
      {"umb 96 and ems", 96, 1024, 0xC8000, 0xE4000, 0xF0000, {{0xC8000, 0xE0000}}, kConvEnd},
      // A UMB as large as the heap and no EMS: the UMB alone.
      {"umb 96", 96, 0, 0xC8000, 0xC8000, 0xE0000, {}, kConvEnd},
  };
  for (const SetupCase& c : cases) {
    SCOPED_TRACE(c.name);
    config.umbKB = c.umbKB;
    config.emsKB = c.emsKB;
    Remake();
    PaneHeapLayout l;
    uint32_t heapEnd = 0;
    ASSERT_EQ(RunVm([&] {
                InitPaneHeap();
                l = InspectPaneHeap();
                heapEnd = L(HeapEnd);
              }),
              0)
        << line2;
    EXPECT_TRUE(l.ready);
    EXPECT_EQ(L(l.org), c.org);
    EXPECT_EQ(L(l.top), c.top);
    EXPECT_EQ(L(l.end), c.end);
    EXPECT_EQ(l.freePtr.seg, uint16_t(l.end.seg - 0x1000));
    EXPECT_LT(l.top.ofs, 16);  // normalized
    Entries got;
    for (const auto& [s, t] : l.freeList) got.emplace_back(L(s), L(t));
    EXPECT_EQ(got, c.entries);
    EXPECT_EQ(heapEnd, c.heapEnd);
    EXPECT_EQ(l.umbSegment != 0, c.umbKB >= 10);
    EXPECT_EQ(l.emsHandle != 0, c.emsKB != 0);
  }
}

TEST_F(VmemTest, UpperBlockAndPagesAreGivenBackAtTheEnd) {
  config.umbKB = 48;
  config.emsKB = 1024;
  Remake();
  uint16_t freeBefore = 0;
  ASSERT_EQ(RunVm([&] {
              uint16_t total;
              EMSPagesAvailable(total, freeBefore);
              InitPaneHeap();
              ASSERT_NE(InspectPaneHeap().umbSegment, 0);
              ASSERT_NE(InspectPaneHeap().emsHandle, 0);
            }),
            0);
  ASSERT_EQ(RunVm([&] {
              int32_t umb = 0;
              EXPECT_EQ(UpperMemoryBytesAvailable(umb), 0);
              EXPECT_EQ(umb, 49152);
              uint16_t total, free;
              EMSPagesAvailable(total, free);
              EXPECT_EQ(free, freeBefore);
            }),
            0);
}

void EarlierExit() {}

// A second start-up in the same machine gives back the records, the carved part of the
// standard heap, the upper block and the pages, and unchains the exit procedure; the heap
// then sets up again as the first time did, and the program ends with everything given back
// once.
TEST_F(VmemTest, StartingUpTwiceInOneMachineGivesBackWhatTheFirstTook) {
  for (const uint32_t umbKB : {0u, 16u}) {
    SCOPED_TRACE(umbKB);
    config.umbKB = umbKB;
    config.emsKB = umbKB != 0 ? 1024 : 0;
    Remake();
    uint16_t pagesBefore = 0, pagesAfter = 0, total = 0;
    ASSERT_EQ(RunVm([&] {
                ExitProc = EarlierExit;
                if (umbKB) EMSPagesAvailable(total, pagesBefore);
                const uint32_t standardFree = MemAvail();
                const FarPtr standardEnd = HeapEnd;
                VirtualPtr a, b;
                VPGetMem(a, 1000);
                VPGetMem(b, 3000);
                const PaneHeapLayout first = InspectPaneHeap();
                EXPECT_NE(HeapEnd, standardEnd);

                Boot();
                EXPECT_FALSE(InspectPaneHeap().ready);
                EXPECT_FALSE(IsVirtual(a));
                EXPECT_EQ(HeapEnd, standardEnd);
                EXPECT_EQ(MemAvail(), standardFree);
                EXPECT_EQ(ExitProc, EarlierExit);
                if (umbKB) {
                  int32_t umb = 0;
                  EXPECT_EQ(UpperMemoryBytesAvailable(umb), 0);
                  EXPECT_EQ(umb, int32_t(umbKB * 1024));
                  uint16_t pages = 0;
                  EMSPagesAvailable(total, pages);
                  EXPECT_EQ(pages, pagesBefore);
                }

                VPGetMem(a, 1000);
                const PaneHeapLayout again = InspectPaneHeap();
                EXPECT_EQ(again.org, first.org);
                EXPECT_EQ(again.end, first.end);
                EXPECT_EQ(again.umbSegment, first.umbSegment);
              }),
              0)
        << line2;
    if (umbKB) {
      ASSERT_EQ(RunVm([&] { EMSPagesAvailable(total, pagesAfter); }), 0);
      EXPECT_EQ(pagesAfter, pagesBefore);
    }
  }
}

TEST_F(VmemTest, KeepOfZeroCarvesNothing) {
  // The whole of the standard heap's largest block is wanted: nothing would stay standard,
  // so nothing is carved, and with no other memory the set-up is refused.
  FarPtr endBefore;
  const int status = RunVm([&] {
    ASSERT_EQ(MaxAvail() % 16, 0u);
    VirtualHeapSize = int32_t(MaxAvail());
    endBefore = HeapEnd;
    InitPaneHeap();
  });
  ExpectAbort(status, 6000);
  EXPECT_EQ(HeapEnd, endBefore);
}

TEST_F(VmemTest, SetupBelowTheAllocationPointerIsRefused) {
  // Only 64 KB of the standard heap are left free: carving 96 KB would reach into blocks in
  // use. The set-up aborts with 6000 and leaves the standard heap as it was.
  FarPtr endBefore;
  const int status = RunVm([&] {
    for (int i = 0; i < 8; ++i) {
      void* block;
      CGetMem(block, 65000);
    }
    ASSERT_LT(MaxAvail(), 98304u);
    endBefore = HeapEnd;
    InitPaneHeap();
  });
  ExpectAbort(status, 6000);
  EXPECT_EQ(HeapEnd, endBefore);
}

TEST_F(VmemTest, TooSmallAHeapIsRefused) {
  ExpectAbort(RunVm([] {
                VirtualHeapSize = 8000;
                InitPaneHeap();
              }),
              6000);
}

TEST_F(VmemTest, SizeIsCutToSixteenAndFirstUseSetsUp) {
  PaneHeapLayout l;
  ASSERT_EQ(RunVm([&] {
              VirtualHeapSize = 40000 + 15;
              EXPECT_GT(VMMaxavail(), 0);  // sets the heap up
              l = InspectPaneHeap();
            }),
            0);
  EXPECT_EQ(VirtualHeapSize, 40000);
  EXPECT_EQ(L(l.end) - L(l.org), 40000u - 8);
}

// ---- Allocation and release ------------------------------------------------------------

TEST_F(VmemTest, ReleaseMergesNeighboursAndGivesBackToTheTop) {
  ASSERT_EQ(RunVm([&] {
              FarPtr a, b, c, d;
              TGetMem(a, 100);
              TGetMem(b, 100);
              TGetMem(c, 100);
              TGetMem(d, 100);
              const uint32_t top = L(InspectPaneHeap().top);
              EXPECT_EQ(L(b), L(a) + 100);
              EXPECT_EQ(top, L(d) + 100);
              EXPECT_LT(a.ofs, 16);
              TFreeMem(a, 100);
              TFreeMem(c, 100);
              EXPECT_EQ(LinearEntries(), (Entries{{L(a), L(b)}, {L(c), L(d)}}));
              // b touches a free block on each side: one entry remains.
              TFreeMem(b, 100);
              EXPECT_EQ(LinearEntries(), (Entries{{L(a), L(d)}}));
              // d ends at the top: the top comes down to the merged start, no entry left.
              TFreeMem(d, 100);
              EXPECT_TRUE(LinearEntries().empty());
              EXPECT_EQ(L(InspectPaneHeap().top), L(a));
              EXPECT_EQ(InspectPaneHeap().freePtr.ofs, 0);
            }),
            0)
      << line2;
}

TEST_F(VmemTest, FreeListIsFirstFitInAddressOrder) {
  ASSERT_EQ(
      RunVm([&] {
        FarPtr blk[6];
        for (FarPtr& p : blk) TGetMem(p, 64);
        TFreeMem(blk[3], 64);
        TFreeMem(blk[1], 64);  // inserted below the entry of blk[3]
        EXPECT_EQ(LinearEntries(), (Entries{{L(blk[1]), L(blk[2])}, {L(blk[3]), L(blk[4])}}));
        const uint8_t guard = InspectPaneHeap().guard;
        // Nothing fits in an entry: the top area is handed out whole. Then the entries are the
        // largest blocks; one smaller than the first is taken from its front, the rest stays
        // free and begins with the guard.
        FarPtr big;
        TGetMem(big, VMMaxavail());
        EXPECT_EQ(L(big), L(blk[5]) + 64);
        EXPECT_EQ(VMMaxavail(), 64);  // now the entries are the largest blocks
        FarPtr p;
        TGetMem(p, 24);
        EXPECT_EQ(L(p), L(blk[1]));
        EXPECT_EQ(LinearEntries(), (Entries{{L(blk[1]) + 24, L(blk[2])}, {L(blk[3]), L(blk[4])}}));
        EXPECT_EQ(Mem().ReadB(L(blk[1]) + 24), guard);
        // An exact fit takes the entry out of the list.
        TGetMem(p, 40);
        EXPECT_EQ(L(p), L(blk[1]) + 24);
        EXPECT_EQ(LinearEntries(), (Entries{{L(blk[3]), L(blk[4])}}));
        TGetMem(p, 64);
        EXPECT_EQ(L(p), L(blk[3]));
        EXPECT_TRUE(LinearEntries().empty());
      }),
      0)
      << line2;
}

TEST_F(VmemTest, OverwrittenFreeBlockIsDetected) {
  ExpectAbort(RunVm([] {
                FarPtr a, b, rest;
                TGetMem(a, 100);
                TGetMem(b, 100);
                TFreeMem(a, 100);
                Mem().WriteB(L(a), uint8_t(InspectPaneHeap().guard ^ 0xFF));
                TGetMem(rest, 100);  // the damaged entry
              }),
              6003);
}

// Holes are reused before the top area is touched, lowest address first.
TEST_F(VmemTest, HolesComeBeforeTheTopArea) {
  ASSERT_EQ(RunVm([&] {
              FarPtr blk[4];
              for (FarPtr& p : blk) TGetMem(p, 64);
              TFreeMem(blk[0], 64);
              TFreeMem(blk[2], 64);
              const uint32_t top = L(InspectPaneHeap().top);
              FarPtr p, q, r;
              TGetMem(p, 40);
              EXPECT_EQ(L(p), L(blk[0]));
              TGetMem(q, 64);  // too large for what is left of the first hole
              EXPECT_EQ(L(q), L(blk[2]));
              TGetMem(r, 100);  // no hole fits: the top area
              EXPECT_EQ(L(r), top);
              EXPECT_EQ(LinearEntries(), (Entries{{L(blk[0]) + 40, L(blk[1])}}));
            }),
            0)
      << line2;
}

// A heap filled to the last block, then every other block given back: each release finds a
// slot for its entry, the top area never reached into the list's room, and the heap is
// whole again at the end. With no reserve and 2-byte blocks the list's 8191 slots are the
// limit.
TEST_F(VmemTest, EveryReleaseOfAFullHeapFindsRoomForItsEntry) {
  struct Case {
    uint16_t reserve;
    int32_t size;
    std::size_t blocks;  // how many the heap holds
  };
  for (const Case& c : {Case{320, 16, 4094}, Case{0, 2, 8189}, Case{0, 64, 1364}}) {
    Remake();
    const int status = RunVm([&] {
      TFreeMin = c.reserve;
      VMMaxavail();  // sets the heap up
      const PaneHeapLayout empty = InspectPaneHeap();
      std::vector<FarPtr> blocks;
      while (VMMaxavail() >= c.size) {
        FarPtr p;
        TGetMem(p, c.size);
        blocks.push_back(p);
      }
      EXPECT_EQ(blocks.size(), c.blocks) << c.size;
      const PaneHeapLayout full = InspectPaneHeap();
      EXPECT_EQ(Mem().ReadB(L(full.top)), full.guard);
      // The list can grow to one entry per block and two more, all above the top area.
      EXPECT_LT(L(full.top), L(full.end) - 8 * (blocks.size() + 2)) << c.size;
      for (std::size_t i = 0; i < blocks.size(); i += 2) TFreeMem(blocks[i], c.size);
      // An entry for each, but the last block's when it ends at the top area.
      EXPECT_EQ(LinearEntries().size(), blocks.size() / 2) << c.size;
      for (std::size_t i = 1; i < blocks.size(); i += 2) TFreeMem(blocks[i], c.size);
      EXPECT_TRUE(LinearEntries().empty()) << c.size;
      EXPECT_EQ(InspectPaneHeap().top, empty.top) << c.size;
    });
    EXPECT_EQ(status, 0) << c.size << ": " << line2;
  }
}

// The list's room is kept for blocks TGetMem handed out. Releasing pieces of one block as if
// they were blocks of their own runs out of it, and the release stops there: the list never
// grows into the block below it.
TEST_F(VmemTest, ReleasesOfPiecesNeverHandedOutStopAtTheList) {
  uint32_t slotFloor = 0, topAfter = 0;
  const int status = RunVm([&] {
    FarPtr whole;
    TGetMem(whole, VMMaxavail());
    topAfter = L(InspectPaneHeap().top);
    for (uint32_t at = L(whole);; at += 4) {
      const PaneHeapLayout l = InspectPaneHeap();
      slotFloor = (uint32_t(l.freePtr.seg) << 4) + l.freePtr.ofs;
      TFreeMem(FarPtr::FromLinear(at), 2);
    }
  });
  ExpectAbort(status, 6007);
  EXPECT_GT(slotFloor, topAfter);
}

// The figure VMMaxavail names is a request that succeeds, whatever lies in the heap and
// whatever memory it was made of: random blocks (odd sizes among them) taken and given back,
// and at every step a block of exactly VMMaxavail bytes taken and given back, from the heap
// itself and as a virtual block (whose size is made even).
TEST_F(VmemTest, TheLargestFigureIsAlwaysGiven) {
  struct Config {
    uint32_t conventionalKB, umbKB, emsKB;
    uint16_t reserve;
  } configs[] = {
      {640, 0, 0, 0},   {640, 0, 0, 320}, {640, 0, 0, 7},  {640, 64, 0, 0},  {640, 0, 64, 1},
      {640, 64, 256, 0}, {640, 32, 64, 320}, {112, 0, 0, 0}, {112, 0, 0, 320}, {200, 64, 64, 0},
  };
  for (const Config& c : configs) {
    config.conventionalKB = c.conventionalKB;
    config.umbKB = c.umbKB;
    config.emsKB = c.emsKB;
    Remake();
    int failedAt = -1;
    int32_t most = 0;
    const int status = RunVm([&] {
      TFreeMin = c.reserve;
      if (c.conventionalKB < 300) VirtualHeapSize = int32_t(MaxAvail() / 2);
      std::mt19937 rng(c.conventionalKB + c.umbKB + c.emsKB + c.reserve);
      std::vector<std::pair<FarPtr, int32_t>> held;
      for (int step = 0; step < 2000; ++step) {
        most = VMMaxavail();
        if (most > 0) {
          failedAt = step;  // until both requests came back
          FarPtr p;
          TGetMem(p, most);
          TFreeMem(p, most);
          VirtualPtr v;
          VPGetMem(v, most);
          VPFreeMem(v);
          failedAt = -1;
        }
        if (held.empty() || rng() % 3 != 0) {
          const int32_t size = int32_t(1 + (rng() % 4 == 0 ? rng() % 30000 : rng() % 40));
          if (VMMaxavail() < size) continue;
          FarPtr p;
          TGetMem(p, size);
          held.emplace_back(p, size);
        } else {
          const std::size_t i = rng() % held.size();
          TFreeMem(held[i].first, held[i].second);
          held.erase(held.begin() + std::ptrdiff_t(i));
        }
      }
    });
    EXPECT_EQ(status, 0) << c.conventionalKB << " KB, upper " << c.umbKB << ", expanded "
                         << c.emsKB << ", reserve " << c.reserve << ": step " << failedAt
                         << ", " << most << " bytes: " << line2;
  }
}

TEST_F(VmemTest, BadRequestsAbortWithTheirCodes) {
  struct Case {
    std::function<void()> body;
    uint16_t code;
  };
  const Case cases[] = {
      {[] {
         FarPtr p;
         TGetMem(p, 0);
       },
       6001},
      {[] {
         FarPtr p;
         TGetMem(p, 8);
         TFreeMem(p, 0);
       },
       6004},
      {[] {
         FarPtr p;
         TGetMem(p, 8);
         TFreeMem(NilPtr, 8);
       },
       6005},
      {[] {
         FarPtr p;
         TGetMem(p, 8);
         TFreeMem(FarPtr(0x1100, 0), 8);
       },
       6006},
      // Reaching into the reserve below the heap's end.
      {[] {
         FarPtr p;
         TGetMem(p, 8);
         TFreeMem(FarPtr::FromLinear(kConvEnd - 16), 8);
       },
       6006},
      // Nothing to page out: the request cannot be met.
      {[] {
         FarPtr p;
         TGetMem(p, VMMaxavail() + 2);
       },
       6011},
  };
  for (const Case& c : cases) {
    Remake();
    ExpectAbort(RunVm(c.body), c.code);
  }
}

}  // namespace
}  // namespace pane
