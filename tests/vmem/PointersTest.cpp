// Linear addresses of far pointers: linear values, normalized pointers and distances.
#include <gtest/gtest.h>

#include "vmem/pointers.h"

namespace pane {
namespace {

TEST(PointersTest, LinearValuesAndTheirPointers) {
  struct Case {
    int32_t linear;
    FarPtr pointer;
  };
  const Case cases[] = {
      {0, FarPtr(0, 0)},
      {0x12345, FarPtr(0x1234, 5)},
      {0xFFFFF, FarPtr(0xFFFF, 0xF)},
      // Above 1 MB only the highest segment reaches.
      {0x100000, FarPtr(0xFFFF, 0x10)},
      {0x10FFEF, FarPtr(0xFFFF, 0xFFFF)},
      {0x10FFF0, NilPtr},
      {-1, NilPtr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.linear);
    EXPECT_EQ(LinearToPointer(c.linear), c.pointer);
    if (!c.pointer.IsNil()) {
      EXPECT_EQ(Linear(c.pointer), c.linear);
    }
  }
  EXPECT_EQ(Linear(FarPtr(0x1000, 0x0123)), 0x10123);
  EXPECT_EQ(PtrDiff(FarPtr(0x1000, 0), FarPtr(0x0FFF, 0x20)), 0x10);
  EXPECT_EQ(PtrDiff(FarPtr(0x0FFF, 0x20), FarPtr(0x1000, 0)), 0x10);
}

}  // namespace
}  // namespace pane
