// The Pane heap under a long random churn of small blocks: every request that fits in a hole
// or in the top area is met, no release runs out of free-list room, no block overlaps another,
// and when the last block goes the heap is whole again.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "VmemFixture.h"

namespace pane {
namespace {

using testing::Fill;
using testing::Holds;
using testing::VmemTest;

struct Held {
  FarPtr at;
  int32_t size;
  uint32_t seed;
};

class ChurnTest : public VmemTest {
 protected:
  // Allocates a block of size bytes and fills it with its own pattern.
  Held Take(int32_t size) {
    Held h{NilPtr, size, next++};
    TGetMem(h.at, size);
    Fill(HostPtr(h.at), uint32_t(size), h.seed);
    return h;
  }
  // Checks the block's pattern and gives it back.
  void Give(const Held& h) {
    if (!Holds(HostPtr(h.at), uint32_t(h.size), h.seed)) {
      ADD_FAILURE() << "block " << h.seed << " at " << h.at.Linear() << " was overwritten";
      ++damaged;
    }
    TFreeMem(h.at, h.size);
  }
  // Steps of freeing a random live block and taking a new one of lo..hi bytes.
  void Churn(std::vector<Held>& live, uint32_t steps, std::mt19937& rng, int32_t lo = 16,
             int32_t hi = 75) {
    std::uniform_int_distribution<int32_t> size(lo, hi);
    for (uint32_t s = 0; s < steps && damaged == 0; ++s) {
      const std::size_t i = std::uniform_int_distribution<std::size_t>(0, live.size() - 1)(rng);
      Give(live[i]);
      live[i] = Take(size(rng));
    }
  }
  void GiveAll(std::vector<Held>& live) {
    for (const Held& h : live) Give(h);
    live.clear();
  }

  uint32_t next = 1;
  int damaged = 0;
};

TEST_F(ChurnTest, AMillionStepsAtSeveralLiveCountsEndWithTheHeapWhole) {
  for (const std::size_t count : {64u, 300u, 1000u}) {
    Remake();
    damaged = 0;
    const int status = RunVm([&] {
      const int32_t empty = VMMaxavail();
      const PaneHeapLayout before = InspectPaneHeap();
      std::mt19937 rng{uint32_t(count)};
      std::vector<Held> live;
      std::uniform_int_distribution<int32_t> size(16, 75);
      for (std::size_t i = 0; i < count; ++i) live.push_back(Take(size(rng)));
      Churn(live, 1000000, rng);
      GiveAll(live);
      const PaneHeapLayout after = InspectPaneHeap();
      EXPECT_EQ(after.top, before.top) << count << " live";
      EXPECT_TRUE(after.freeList.empty()) << count << " live";
      EXPECT_EQ(VMMaxavail(), empty) << count << " live";
    });
    EXPECT_EQ(status, 0) << count << " live: " << line2;
  }
}

// A program that churns a few blocks for a long time and then needs many: the holes the
// churn left are used, and the top area is still there for them.
TEST_F(ChurnTest, ManyBlocksFitAfterALongChurnOfFew) {
  const int status = RunVm([&] {
    std::mt19937 rng{7};
    std::vector<Held> live;
    for (int i = 0; i < 64; ++i) live.push_back(Take(16 + i));
    Churn(live, 200000, rng);
    for (int i = 0; i < 3000; ++i) live.push_back(Take(16));
    Churn(live, 20000, rng, 16, 16);
    GiveAll(live);
    EXPECT_TRUE(InspectPaneHeap().freeList.empty());
  });
  EXPECT_EQ(status, 0) << line2;
}

// Random requests of any size, odd ones too, taken while VMMaxavail says they fit and given
// back at random: after every step the free list is sorted, its entries neither touch nor
// reach the top area, each begins with the guard, the list lies above the top area, and
// the blocks and holes below the top area add up to it exactly.
TEST_F(ChurnTest, RandomRequestsKeepTheFreeListInOrder) {
  const int status = RunVm([&] {
    std::mt19937 rng{11};
    std::vector<Held> live;
    VMMaxavail();  // sets the heap up
    const uint32_t org = InspectPaneHeap().org.Linear();
    uint64_t liveBytes = 0;
    for (int step = 0; step < 100000 && damaged == 0; ++step) {
      const int32_t size = std::uniform_int_distribution<int32_t>(1, 3000)(rng);
      if (rng() % 2 == 0 && VMMaxavail() >= size) {
        live.push_back(Take(size));
        liveBytes += uint64_t(size);
      } else if (!live.empty()) {
        const std::size_t i = rng() % live.size();
        Give(live[i]);
        liveBytes -= uint64_t(live[i].size);
        live[i] = live.back();
        live.pop_back();
      }
      const PaneHeapLayout l = InspectPaneHeap();
      const uint32_t top = l.top.Linear();
      uint64_t holes = 0;
      uint32_t last = 0;
      for (const auto& [from, to] : l.freeList) {
        const uint32_t a = from.Linear(), b = to.Linear();
        ASSERT_LT(a, b) << step;
        ASSERT_LT(last, a) << step;  // sorted, and apart from the entry below
        ASSERT_LT(b, top) << step;
        ASSERT_EQ(Mem().ReadB(a), l.guard) << step;
        holes += b - a;
        last = b;
      }
      ASSERT_EQ(Mem().ReadB(top), l.guard) << step;
      if (!l.freeList.empty()) {
        ASSERT_GT((uint32_t(l.freePtr.seg) << 4) + l.freePtr.ofs, top) << step;
      }
      ASSERT_EQ(liveBytes + holes, top - org) << step;
    }
    GiveAll(live);
    EXPECT_EQ(InspectPaneHeap().top.Linear(), org);
  });
  EXPECT_EQ(status, 0) << line2;
}

}  // namespace
}  // namespace pane
