// Host block copies: every byte lands where memmove would put it, for sizes around the
// piece size, odd sizes and offsets, and areas that overlap either way.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/HostCopy.h"

namespace pane {
namespace {

TEST(HostCopyTest, CopiesLikeMemmove) {
  struct Case {
    std::size_t n, from, to;
  } cases[] = {
      {0, 0, 100},          {1, 3, 9000},        {2047, 0, 70000},   {2048, 5, 70005},
      {2049, 8, 70000},     {16384, 24, 65560},  {100001, 7, 131073}, {153606, 1, 200000},
      {50000, 1000, 1008},  // overlapping, the destination just past the source
      {50000, 1008, 1000},  // overlapping, the destination just before it
      {4096, 0, 4096},      // touching, not overlapping
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> got(400000), want;
    for (std::size_t i = 0; i < got.size(); ++i) got[i] = uint8_t(i * 7 + (i >> 11));
    want = got;
    std::memmove(want.data() + c.to, want.data() + c.from, c.n);
    CopyBytes(got.data() + c.to, got.data() + c.from, c.n);
    EXPECT_TRUE(got == want) << c.n << " bytes from " << c.from << " to " << c.to;
  }
}

}  // namespace
}  // namespace pane
