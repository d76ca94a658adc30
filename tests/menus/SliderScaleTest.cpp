// The slider's scaling between the caller's values and pixel offsets: the worked cases, the
// limits, and the properties it keeps over every small range and span.
#include <gtest/gtest.h>

#include <cstdint>

#include "menus/PaneSpec.h"

namespace pane {
namespace {

TEST(SliderScaleTest, WorkedCases) {
  struct Case {
    int32_t range, span, value, offset, readBack;
  };
  const Case cases[] = {
      {10, 120, 5, 60, 5},    // t = 3072
      {100, 10, 50, 5, 50},   // t = 2560: (2560 * 5 + 255) shr 8
      {10, 120, 10, 120, 10},
      {10, 120, 0, 0, 0},
      {59, 111, 59, 110, 58},  // the 66-item list: t = 481 stops one pixel short
      {100, 10, 100, 10, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaleAbsolute(c.range, c.span, c.value), c.offset) << c.range << "/" << c.span;
    EXPECT_EQ(ScaleRelative(c.range, c.span, c.offset), c.readBack) << c.range << "/" << c.span;
  }
  EXPECT_EQ(ScaleRelative(59, 111, 111), 59);  // the bar dragged to the end reads the range
}

TEST(SliderScaleTest, NoRangeOrNoSpanIsZero) {
  const int32_t cases[][3] = {{0, 120, 5}, {0, 0, 0}, {10, 0, 5}, {10, -4, 5}, {0, -1, 7}};
  for (const auto& c : cases) {
    EXPECT_EQ(ScaleAbsolute(c[0], c[1], c[2]), 0) << c[0] << "/" << c[1];
    EXPECT_EQ(ScaleRelative(c[0], c[1], c[2]), 0) << c[0] << "/" << c[1];
  }
}

TEST(SliderScaleTest, ExtremeArgumentsNeitherTrapNorOverflow) {
  // Quotients and products past 32 bits wrap as the 32-bit arithmetic does.
  // (2^23 shl 8) div -1 is 2^31, which wraps to -2^31; times 1, shr 8 (logical): 2^23.
  EXPECT_EQ(ScaleAbsolute(-1, 0x00800000, 1), 0x00800000);
  // The rest must only come back (a trap or undefined arithmetic fails the sanitizer run).
  ScaleAbsolute(1, 0x7FFFFFFF, 0x7FFFFFFF);
  ScaleRelative(1, 0x7FFFFFFF, 0x7FFFFFFF);
  ScaleAbsolute(0x7FFFFFFF, 1, 0x7FFFFFFF);
  ScaleRelative(0x7FFFFFFF, 1, 0x7FFFFFFF);
  ScaleRelative(-256, 1, 5);
  ScaleRelative(-1, 1, 5);
}

// Over every range and span up to 200: offsets grow with the value and stay inside the span;
// with fewer pixels than values every offset reads back as a value that maps to it again.
TEST(SliderScaleTest, PropertiesOverSmallRangesAndSpans) {
  for (int32_t range = 1; range <= 200; ++range)
    for (int32_t span = 1; span <= 200; ++span) {
      int32_t last = 0;
      for (int32_t v = 0; v <= range; ++v) {
        const int32_t o = ScaleAbsolute(range, span, v);
        ASSERT_GE(o, last) << range << "/" << span << " v " << v;
        ASSERT_LE(o, span) << range << "/" << span << " v " << v;
        last = o;
      }
      if (span < range) {
        for (int32_t p = 0; p <= span; ++p)
          ASSERT_EQ(ScaleAbsolute(range, span, ScaleRelative(range, span, p)), p)
              << range << "/" << span << " p " << p;
      }
    }
}

}  // namespace
}  // namespace pane
