// Random allocations, releases, accesses and level changes over a Pane heap small enough that
// paging never stops, once for each store: every block carries its own pattern, checked on
// every access, and no byte may change on the way out and back.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

#include "VmemFixture.h"

namespace pane {
namespace {

using testing::Fill;
using testing::Holds;
using testing::VmemTest;

struct Block {
  VirtualPtr vp = nullptr;
  uint32_t seed[3] = {};  // the pattern of each window (one for an ordinary block)
  int32_t window = 0;     // bytes of the resident part
  int slot = 0;           // which window of a huge block is resident
  bool huge = false;
  int heldAt = -1;       // level at which the block is held in use; -1 when not held
  uint8_t* p = nullptr;  // the pointer variable registered while held
};

struct StressCase {
  const char* name;
  uint32_t xmsKB, emsKB;
  bool xms, ems, disk;  // the stores expected to be used
};
void PrintTo(const StressCase& c, std::ostream* os) {
  *os << c.name;
}

class StressTest : public VmemTest, public ::testing::WithParamInterface<StressCase> {
 protected:
  StressTest() {
    config.xmsKB = GetParam().xmsKB;
    config.emsKB = GetParam().emsKB;
  }
};

constexpr int kOps = 4000;
constexpr int kMaxLive = 120;
constexpr int32_t kMaxSize = 5000;
constexpr int32_t kMaxHeldBytes = 8000;  // per level, so that the blocks in use always fit
constexpr int kMaxDepth = 4;

TEST_P(StressTest, NoByteChanges) {
  const StressCase& c = GetParam();
  int checks = 0, pageOuts = 0, cameBack = 0;
  const int status = RunVm([&] {
    VirtualHeapSize = 32768;
    std::mt19937 rng(20240521u);
    auto pick = [&](uint32_t n) { return uint32_t(rng() % n); };
    std::vector<std::unique_ptr<Block>> live;
    std::vector<int32_t> heldBytes(kMaxDepth + 1, 0);
    int depth = 0;
    uint32_t nextSeed = 1;
    const int32_t initial = VMMaxavail();

    auto check = [&](Block& b) {
      ASSERT_NE(b.vp->MemoryPtr, nullptr);
      ASSERT_TRUE(Holds(b.vp->MemoryPtr, uint32_t(b.window), b.seed[b.slot]))
          << "seed " << b.seed[b.slot];
      ++checks;
    };
    auto refill = [&](Block& b) {
      b.seed[b.slot] = nextSeed++;
      Fill(b.vp->MemoryPtr, uint32_t(b.window), b.seed[b.slot]);
    };
    // A block the test may touch now: not held at any level.
    auto freeBlock = [&]() -> Block* {
      if (live.empty()) return nullptr;
      Block* b = live[pick(uint32_t(live.size()))].get();
      return b->heldAt < 0 ? b : nullptr;
    };
    auto heldHere = [&](auto&& f) {
      for (auto& b : live)
        if (b->heldAt == depth) f(*b);
    };

    for (int op = 0; op < kOps && !::testing::Test::HasFatalFailure(); ++op) {
      const uint32_t r = pick(100);
      if (r < 28) {
        if (live.size() >= kMaxLive) continue;
        auto b = std::make_unique<Block>();
        const int32_t size = 1 + int32_t(pick(kMaxSize));
        b->huge = pick(15) == 0;
        if (b->huge) {
          VPGetHugeMem(b->vp, 3 * (size + (size & 1)), size);
        } else {
          VPGetMem(b->vp, size);
        }
        b->window = b->vp->MemorySize;
        VPUse(b->vp);
        refill(*b);  // windows 1 and 2 of a huge block hold nothing known yet (seed 0)
        VPUnUse(b->vp);
        live.push_back(std::move(b));
      } else if (r < 48) {
        // Use and check; sometimes move a huge block's window while it is out.
        Block* b = freeBlock();
        if (!b) continue;
        bool known = true;
        cameBack += b->vp->MemoryPageOut;
        if (b->huge && b->vp->MemoryPageOut) {
          b->slot = int(pick(3));
          b->vp->MemoryOffset = b->slot * b->window;
          known = b->seed[b->slot] != 0;
        }
        VPUse(b->vp);
        if (known)
          check(*b);
        else
          refill(*b);
        VPUnUse(b->vp);
      } else if (r < 58) {
        // Access, check, write a new pattern.
        Block* b = freeBlock();
        if (!b) continue;
        uint8_t* q = nullptr;
        VPAccess(b->vp, q);
        ASSERT_EQ(q, b->vp->MemoryPtr);
        check(*b);
        refill(*b);
        VPUnUse(b->vp);
      } else if (r < 66) {
        // Hold a block in use at this level, through its registered pointer variable.
        Block* b = freeBlock();
        if (!b || heldBytes[depth] + b->window > kMaxHeldBytes) continue;
        VPAccess(b->vp, b->p);
        b->heldAt = depth;
        heldBytes[depth] += b->window;
        check(*b);
      } else if (r < 72) {
        if (depth == kMaxDepth) continue;
        PushVPlevel();
        ++depth;
      } else if (r < 78) {
        if (depth == 0) continue;
        heldHere([&](Block& b) {
          check(b);
          VPUnUse(b.vp);
          b.heldAt = -1;
          b.p = nullptr;
        });
        heldBytes[depth] = 0;
        PopVPlevel();
        --depth;
        // The blocks held at the level now current are back, and their variables with them.
        heldHere([&](Block& b) {
          ASSERT_EQ(b.p, b.vp->MemoryPtr);
          check(b);
        });
      } else if (r < 90) {
        Block* b = freeBlock();
        if (!b) continue;
        VPFreeMem(b->vp);
        for (auto& x : live)
          if (x.get() == b) {
            x = std::move(live.back());
            live.pop_back();
            break;
          }
      } else if (r < 95) {
        VMPageOut(int32_t(pick(20000)) + 1);
        ++pageOuts;
      } else {
        heldHere([&](Block& b) {
          ASSERT_EQ(b.p, b.vp->MemoryPtr);
          check(b);
        });
      }
    }
    if (::testing::Test::HasFatalFailure()) return;

    // Everything back down, checked, and given back.
    while (depth > 0) {
      heldHere([&](Block& b) {
        VPUnUse(b.vp);
        b.heldAt = -1;
      });
      PopVPlevel();
      --depth;
    }
    for (auto& b : live) {
      VPUse(b->vp);
      check(*b);
      VPUnUse(b->vp);
      VPFreeMem(b->vp);
    }
    EXPECT_EQ(VMMaxavail(), initial);
    EXPECT_EQ(VirtualXMSHeap != nullptr, c.xms);
    EXPECT_EQ(VirtualEMSHeap != nullptr, c.ems);
    EXPECT_EQ(VirtualDSKHeap != nullptr, c.disk);
    for (VHeapFile h : {VirtualXMSHeap, VirtualEMSHeap, VirtualDSKHeap}) {
      if (h) {
        EXPECT_EQ(h->THeapPtr, 12);  // every block went back to the top
      }
    }
  });
  EXPECT_EQ(status, 0) << line1 << " / " << line2;
  EXPECT_GT(checks, kOps / 4);
  EXPECT_GT(pageOuts, 0);
  EXPECT_GT(cameBack, kOps / 20);  // paging goes on all the time
}

INSTANTIATE_TEST_SUITE_P(
    Stores, StressTest,
    ::testing::Values(StressCase{"xms", 4096, 0, true, false, false},
                      StressCase{"ems", 0, 4096, false, true, false},
                      StressCase{"disk", 0, 0, false, false, true},
                      // 128 KB of extended and 144 KB of expanded memory for the store fill up.
                      StressCase{"all", 128, 192, true, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pane
