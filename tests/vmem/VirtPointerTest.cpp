// Virtual pointers: blocks paged out of the Pane heap and back, use levels, the registered
// pointer variable, huge blocks, and the misuses that abort.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "StoreFixture.h"
#include "VmemFixture.h"

namespace pane {
namespace {

using testing::Fill;
using testing::Holds;
using testing::VmemTest;

constexpr int32_t kSmallHeap = 32768;  // a Pane heap of 32760 bytes

class PointerTest : public VmemTest {
 protected:
  int RunSmall(const std::function<void()>& body) {
    return RunVm([&] {
      VirtualHeapSize = kSmallHeap;
      body();
    });
  }
};

TEST_F(PointerTest, OddSizesRoundUpToEven) {
  ASSERT_EQ(RunSmall([] {
              VirtualPtr vp;
              VPGetMem(vp, 101);
              EXPECT_EQ(vp->MemorySize, 102);
              EXPECT_EQ(vp->MemoryHugeSize, 102);
              EXPECT_EQ(vp->MemoryOffset, 0);
              EXPECT_FALSE(vp->MemoryPageOut);
              EXPECT_NE(vp->MemoryPtr, nullptr);
              EXPECT_EQ(vp->MemoryPagePtr, 0);
              EXPECT_TRUE(IsVirtual(vp));
              const int32_t before = VMMaxavail();
              VPFreeMem(vp);
              EXPECT_FALSE(IsVirtual(vp));
              EXPECT_EQ(VMMaxavail(), before + 102);
            }),
            0)
      << line2;
}

TEST_F(PointerTest, InUseBlocksSurvivePassOneUntilTheLevelRises) {
  ASSERT_EQ(RunSmall([] {
              VirtualPtr a, b;
              VPGetMem(a, 10000);
              VPGetMem(b, 10000);
              VPUse(a);
              Fill(a->MemoryPtr, 10000, 1);
              Fill(b->MemoryPtr, 10000, 2);
              VPUnUse(b);
              // Pass 1 takes b (not in use) and leaves a (in use at this level).
              EXPECT_TRUE(VMPageOut(15000));
              EXPECT_FALSE(a->MemoryPageOut);
              EXPECT_TRUE(b->MemoryPageOut);
              EXPECT_EQ(b->MemoryPtr, nullptr);
              EXPECT_NE(b->MemoryPagePtr, 0);
              // One level up, a may go.
              PushVPlevel();
              EXPECT_TRUE(VMPageOut(25000));
              EXPECT_TRUE(a->MemoryPageOut);
              EXPECT_EQ(InspectPaneHeap().pagedInUse, 1);
              // Back down: a is resident again with its bytes; b stays out until used.
              PopVPlevel();
              EXPECT_FALSE(a->MemoryPageOut);
              EXPECT_EQ(InspectPaneHeap().pagedInUse, 0);
              EXPECT_TRUE(Holds(a->MemoryPtr, 10000, 1));
              EXPECT_TRUE(b->MemoryPageOut);
              VPUse(b);
              EXPECT_TRUE(Holds(b->MemoryPtr, 10000, 2));
              EXPECT_EQ(b->MemoryPagePtr, 0);  // the store copy is given up
            }),
            0)
      << line2;
}

TEST_F(PointerTest, LevelsDecideWhatGoesAndWhatComesBack) {
  ASSERT_EQ(RunSmall([] {
              VirtualPtr a, f, c;
              VPGetMem(a, 10000);
              Fill(a->MemoryPtr, 10000, 6);
              VPUse(a);
              VPGetMem(f, 20000);
              PushVPlevel();
              VPGetMem(c, 2000);
              Fill(c->MemoryPtr, 2000, 7);
              VPUse(c);
              // Pass 1 goes oldest first: a, in use one level down, is taken before f, and
              // that is enough.
              EXPECT_TRUE(VMPageOut(10000));
              EXPECT_TRUE(a->MemoryPageOut);
              EXPECT_FALSE(f->MemoryPageOut);
              EXPECT_FALSE(c->MemoryPageOut);
              PushVPlevel();
              VMPageOut(268435455);
              EXPECT_TRUE(f->MemoryPageOut);
              EXPECT_TRUE(c->MemoryPageOut);
              // Each drop of the level brings back the blocks in use at the level now
              // current, and only those.
              PopVPlevel();
              EXPECT_FALSE(c->MemoryPageOut);
              EXPECT_TRUE(a->MemoryPageOut);
              EXPECT_TRUE(Holds(c->MemoryPtr, 2000, 7));
              PopVPlevel();
              EXPECT_FALSE(a->MemoryPageOut);
              EXPECT_TRUE(f->MemoryPageOut);
              EXPECT_TRUE(Holds(a->MemoryPtr, 10000, 6));
            }),
            0)
      << line2;
}

TEST_F(PointerTest, RegisteredPointerFollowsTheBlock) {
  ASSERT_EQ(RunSmall([] {
              VirtualPtr a, c;
              VPGetMem(a, 8000);
              uint8_t* p = nullptr;
              VPAccess(a, p);
              EXPECT_EQ(p, a->MemoryPtr);
              Fill(p, 8000, 3);
              uint8_t* const old = p;
              PushVPlevel();
              EXPECT_TRUE(VMPageOut(VMMaxavail() + 8000));
              EXPECT_TRUE(a->MemoryPageOut);
              VPGetMem(c, 8000);  // takes a's old place
              EXPECT_EQ(c->MemoryPtr, old);
              PopVPlevel();  // a comes back elsewhere, and p with it
              EXPECT_FALSE(a->MemoryPageOut);
              EXPECT_NE(a->MemoryPtr, old);
              EXPECT_EQ(p, a->MemoryPtr);
              EXPECT_TRUE(Holds(p, 8000, 3));
              VPUnUse(a);
              EXPECT_EQ(a->VPReferBack, nullptr);
            }),
            0)
      << line2;
}

TEST_F(PointerTest, PassTwoPacksTheBlocksInUse) {
  // Blocks in use at the current level are paged out in pass 2 and come back packed at the
  // bottom, so that a request larger than any gap can be met.
  ASSERT_EQ(RunSmall([] {
              VirtualPtr blk[6];
              for (int i = 0; i < 6; ++i) {
                VPGetMem(blk[i], 4000);
                Fill(blk[i]->MemoryPtr, 4000, 10 + i);
                VPUse(blk[i]);
              }
              for (int i = 0; i < 6; i += 2) VPUnUse(blk[i]);  // 0, 2, 4 free to go
              VirtualPtr big;
              VPGetMem(big, 20000);  // more than the top and the gaps pass 1 leaves
              for (int i = 0; i < 6; ++i) {
                VPUse(blk[i]);
                EXPECT_TRUE(Holds(blk[i]->MemoryPtr, 4000, 10 + i)) << i;
              }
            }),
            0)
      << line2;
}

TEST_F(PointerTest, PageOutOfEverythingThatMayGo) {
  ASSERT_EQ(RunSmall([] {
              VirtualPtr a, b, locked;
              VPGetMem(a, 6000);
              VPGetMem(b, 6000);
              VPGetMem(locked, 6000);
              locked->MemoryLock = true;
              VPUse(b);
              EXPECT_FALSE(VMPageOut(268435455));
              EXPECT_TRUE(a->MemoryPageOut);
              EXPECT_FALSE(b->MemoryPageOut);  // paged out and back: in use at this level
              EXPECT_FALSE(locked->MemoryPageOut);
              VPFreeMem(a);
              VPFreeMem(b);
              VPFreeMem(locked);
            }),
            0)
      << line2;
}

// When no store can take a block (each at its limit, and an error procedure that lets the
// program go on), the page-out fails and the block stays where it was with its bytes: a saved
// image is never dropped without a copy.
int g_storeErrors = 0;
uint16_t GoOn(int32_t) {
  ++g_storeErrors;
  return 0;
}

TEST_F(PointerTest, APageOutNoStoreCanTakeLeavesTheBlockWithItsBytes) {
  config.xmsKB = 64;
  config.emsKB = 64;
  Remake();
  ASSERT_EQ(RunSmall([] {
              g_storeErrors = 0;
              SetVirtualErrorProc(GoOn);
              XMSMaxSize = EMSMaxSize = DSKMaxSize = 4096;  // each far below the block
              VirtualPtr a, b;
              VPGetMem(a, 10000);
              VPGetMem(b, 10000);
              Fill(a->MemoryPtr, 10000, 3);
              Fill(b->MemoryPtr, 10000, 4);
              VPUse(b);
              PushVPlevel();  // b may go too now
              void* const at = a->MemoryPtr;
              EXPECT_FALSE(VMPageOut(30000));
              EXPECT_GT(g_storeErrors, 0);
              for (VirtualPtr vp : {a, b}) {
                EXPECT_FALSE(vp->MemoryPageOut);
                EXPECT_NE(vp->MemoryPtr, nullptr);
                EXPECT_EQ(vp->MemoryPagePtr, 0);
              }
              EXPECT_EQ(a->MemoryPtr, at);
              EXPECT_TRUE(Holds(a->MemoryPtr, 10000, 3));
              EXPECT_TRUE(Holds(b->MemoryPtr, 10000, 4));
              PopVPlevel();
              VPUse(a);
              EXPECT_TRUE(Holds(a->MemoryPtr, 10000, 3));
              VPFreeMem(a);
              VPFreeMem(b);
            }),
            0)
      << line2;
}

TEST_F(PointerTest, AfterPagingAllOutTheWholeRoomCanBeTaken) {
  // What frame start-up does to learn the largest window: page out all it may, take a block
  // of VMMaxavail bytes. With the reserve and without it (where the top area must stop
  // short of the heap's end).
  for (const uint16_t reserve : {uint16_t(320), uint16_t(0)}) {
    SCOPED_TRACE(reserve);
    Remake();
    ASSERT_EQ(RunSmall([reserve] {
                TFreeMin = reserve;
                VirtualPtr a, big;
                VPGetMem(a, 6000);
                Fill(a->MemoryPtr, 6000, 5);
                VPUse(a);
                PushVPlevel();
                VMPageOut(268435455);
                const int32_t m1 = VMMaxavail();
                EXPECT_EQ(m1 % 2, 0);
                VPGetMem(big, m1);
                VPUse(big);
                EXPECT_EQ(big->MemorySize, m1);
                VPFreeMem(big);
                PopVPlevel();
                EXPECT_TRUE(Holds(a->MemoryPtr, 6000, 5));
              }),
              0)
        << line2;
  }
}

TEST_F(PointerTest, HugeBlockKeepsItsWholeInTheStore) {
  // In extended memory and in a swap file, where windows never written lie beyond the end
  // of what was written so far.
  for (const uint32_t xmsKB : {4096u, 0u}) {
    SCOPED_TRACE(xmsKB);
    config.xmsKB = xmsKB;
    Remake();
    ASSERT_EQ(RunSmall([] {
                VirtualPtr h;
                VPGetHugeMem(h, 153606, 4001);
                EXPECT_EQ(h->MemorySize, 4002);
                EXPECT_EQ(h->MemoryHugeSize, 153606);
                EXPECT_NE(h->MemoryPagePtr, 0);
                // Three windows written one after the other, the last one at the very end.
                const int32_t offsets[3] = {0, 50000, 153606 - 4002};
                for (int w = 0; w < 3; ++w) {
                  h->MemoryOffset = offsets[w];
                  VPUse(h);
                  Fill(h->MemoryPtr, 4002, 20 + w);
                  VPUnUse(h);
                  EXPECT_TRUE(VMPageOut(VMMaxavail() + 2));
                  EXPECT_TRUE(h->MemoryPageOut);
                  EXPECT_NE(h->MemoryPagePtr, 0);  // a huge block keeps its store block
                }
                for (int w = 2; w >= 0; --w) {
                  h->MemoryOffset = offsets[w];
                  VPUse(h);
                  EXPECT_TRUE(Holds(h->MemoryPtr, 4002, 20 + w)) << w;
                  VPUnUse(h);
                  EXPECT_TRUE(VMPageOut(VMMaxavail() + 2));
                }
                VPFreeMem(h);
              }),
              0)
        << line2;
  }
}

TEST_F(PointerTest, FreeingAnInUseBlockKeepsTheOthersReturning) {
  // a is in use at level 0 and paged out one level up; b is in use at level 1 and freed
  // while resident. a must still come back when the level drops.
  ASSERT_EQ(RunSmall([] {
              VirtualPtr a, b;
              VPGetMem(a, 8000);
              Fill(a->MemoryPtr, 8000, 4);
              VPUse(a);
              PushVPlevel();
              EXPECT_TRUE(VMPageOut(VMMaxavail() + 8000));
              ASSERT_TRUE(a->MemoryPageOut);
              VPGetMem(b, 100);
              VPUse(b);
              VPFreeMem(b);
              PopVPlevel();
              EXPECT_FALSE(a->MemoryPageOut);
              EXPECT_TRUE(Holds(a->MemoryPtr, 8000, 4));
            }),
            0)
      << line2;
}

TEST_F(PointerTest, PageInThatMakingRoomAlreadyDid) {
  // a is in use at level 0 and out; a locked block fills its place. Back at level 0, the
  // room for a is found only by pass 2, which pages the blocks in use at level 0 back in,
  // a among them, before a's own page-in goes on.
  ASSERT_EQ(RunSmall([] {
              VirtualPtr z, a, gap[4], b[4], fill;
              VPGetMem(z, 100);
              z->MemoryLock = true;
              VPGetMem(a, 6000);
              Fill(a->MemoryPtr, 6000, 1);
              VPUse(a);
              for (int i = 0; i < 4; ++i) {
                VPGetMem(gap[i], 5000);
                VPGetMem(b[i], 100);
                Fill(b[i]->MemoryPtr, 100, 10 + i);
                VPUse(b[i]);
              }
              PushVPlevel();
              ASSERT_TRUE(VMPageOut(VMMaxavail() + 1));
              ASSERT_TRUE(a->MemoryPageOut);
              VPGetMem(fill, 6000);
              fill->MemoryLock = true;
              const int32_t before = VMMaxavail();
              PopVPlevel();
              ASSERT_FALSE(a->MemoryPageOut);
              EXPECT_TRUE(Holds(a->MemoryPtr, 6000, 1));
              for (int i = 0; i < 4; ++i) EXPECT_TRUE(Holds(b[i]->MemoryPtr, 100, 10 + i)) << i;
              // The gaps went out and a came back once: the place first found for it went
              // back to the heap.
              EXPECT_EQ(VMMaxavail(), before + 4 * 5000 - 6000);
            }),
            0)
      << line2;
}

// On the swap file, whose reads can be counted: a block that comes back to the place it left
// with nothing written there since is not read again; one whose place another block took
// in between, or one that a guard or another block's release reached, is read back whole.
class PageInTest : public PointerTest {
 protected:
  PageInTest() { config.xmsKB = 0; }
};

TEST_F(PageInTest, ABlockBackAtAnUntouchedPlaceIsNotReadAgain) {
  ASSERT_EQ(RunSmall([] {
              int reads = 0;
              testing::Tap(0x21, [&](Registers& r) {
                if (r.ah() == 0x3F) ++reads;
                return false;
              });
              struct Case {
                const char* name;
                bool touched;  // something takes the block's place while it is out
                bool read;
              } cases[] = {{"untouched", false, false}, {"its place taken", true, true}};
              for (const Case& c : cases) {
                VirtualPtr vp;
                VPGetMem(vp, 20000);
                Fill(vp->MemoryPtr, 20000, 7);
                uint8_t* const was = vp->MemoryPtr;
                ASSERT_TRUE(VMPageOut(VMMaxavail() + 2)) << c.name;
                ASSERT_TRUE(vp->MemoryPageOut) << c.name;
                VirtualPtr other = nullptr;
                if (c.touched) {
                  // Takes the place and fills it, then leaves, so vp can come back there.
                  VPGetMem(other, 20000);
                  Fill(other->MemoryPtr, 20000, 9);
                  EXPECT_EQ(other->MemoryPtr, was) << c.name;
                  VPFreeMem(other);
                }
                reads = 0;
                VPUse(vp);
                EXPECT_EQ(vp->MemoryPtr, was) << c.name;
                EXPECT_EQ(reads > 0, c.read) << c.name;
                EXPECT_TRUE(Holds(vp->MemoryPtr, 20000, 7)) << c.name;
                VPUnUse(vp);
                VPFreeMem(vp);
              }
            }),
            0)
      << line2;
}

TEST_F(PageInTest, BlocksPagedOutAndInAmongOthersKeepTheirBytes) {
  // Blocks of many sizes going out and in while others are made and freed: every byte of
  // every block must stay as written, whether its place was reached meanwhile or not.
  ASSERT_EQ(RunSmall([] {
              std::mt19937 rng(5);
              auto below = [&](uint32_t n) { return uint32_t(rng() % n); };
              struct Live {
                VirtualPtr vp;
                uint32_t n, seed;
              };
              std::vector<Live> live;
              for (uint32_t step = 0; step < 600; ++step) {
                const uint32_t what = below(4);
                if (what == 0 || live.size() < 3) {
                  VirtualPtr vp;
                  const uint32_t n = 2 + below(6000);
                  VPGetMem(vp, int32_t(n));
                  Fill(vp->MemoryPtr, n, step);
                  live.push_back({vp, n, step});
                } else if (what == 1) {
                  const std::size_t i = below(uint32_t(live.size()));
                  VPFreeMem(live[i].vp);
                  live.erase(live.begin() + std::ptrdiff_t(i));
                } else if (what == 2) {
                  VMPageOut(int32_t(100 + below(30000)));
                } else {
                  const Live& b = live[below(uint32_t(live.size()))];
                  VPUse(b.vp);
                  ASSERT_TRUE(Holds(b.vp->MemoryPtr, b.n, b.seed)) << "step " << step;
                  VPUnUse(b.vp);
                }
              }
              for (const Live& b : live) {
                VPUse(b.vp);
                EXPECT_TRUE(Holds(b.vp->MemoryPtr, b.n, b.seed));
                VPUnUse(b.vp);
              }
            }),
            0)
      << line2;
}

TEST_F(PointerTest, MisusesAbort) {
  struct Case {
    const char* name;
    std::function<void()> body;
    uint16_t code;
  };
  const Case cases[] = {
      {"pointer variable overwritten while paged out",
       [] {
         VirtualPtr a;
         VPGetMem(a, 8000);
         uint8_t* p;
         VPAccess(a, p);
         PushVPlevel();
         VMPageOut(VMMaxavail() + 8000);
         p = nullptr;
         PopVPlevel();
       },
       6008},
      {"VPAccess twice",
       [] {
         VirtualPtr a;
         VPGetMem(a, 100);
         uint8_t *p, *q;
         VPAccess(a, p);
         VPAccess(a, q);
       },
       6009},
      {"VPFreeMem twice",
       [] {
         VirtualPtr a, b;
         VPGetMem(a, 100);
         VPGetMem(b, 100);
         VPFreeMem(a);
         VPFreeMem(a);
       },
       6012},
      {"VPUse of a freed block",
       [] {
         VirtualPtr a;
         VPGetMem(a, 100);
         VPFreeMem(a);
         VPUse(a);
       },
       6012},
      {"VPUse of nil", [] { VPUse(nullptr); }, 6012},
      {"size 0",
       [] {
         VirtualPtr a;
         VPGetMem(a, 0);
       },
       6001},
      {"larger than the heap",
       [] {
         VirtualPtr a;
         VPGetMem(a, kSmallHeap);
       },
       6011},
      // A locked block splits the heap. Paging in use at this level goes out and comes back
      // oldest first: the small block takes the front of the hole the large one left, and
      // the large one no longer fits while another request waits.
      {"in-use blocks cannot be packed back",
       [] {
         VirtualPtr first, locked, small, large, more;
         VPGetMem(first, 20000);
         VPGetMem(locked, 2000);
         locked->MemoryLock = true;
         VPGetMem(small, 4000);
         VPUse(small);
         VPFreeMem(first);
         VPGetMem(large, 20000);
         VPUse(large);
         VPGetMem(more, 7000);
       },
       6002},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Remake();
    ExpectAbort(RunSmall(c.body), c.code);
  }
}

}  // namespace
}  // namespace pane
