// DOS reads and writes as an open file keeps them: the position moves with every transfer
// and seek, the size is shared by every handle open on one file (so a drive's free space is
// counted once), and the bytes arrive whole whatever the buffer's place against the file's
// position.
#include <vector>

#include "DosTestSupport.h"

namespace pane {
namespace {

using testing::DosTest;

class DosTransferTest : public DosTest {
 protected:
  DosTransferTest() { config.diskFreeKB = 100; }
  int64_t Free() {
    Registers r;
    r.ax = 0x3600;
    Intr(0x21, r);
    return int64_t(r.ax) * r.bx * r.cx;
  }
};

TEST_F(DosTransferTest, TheSizeIsSharedByEveryHandleOnTheFile) {
  uint16_t a = 0, b = 0;
  ASSERT_EQ(Create("SHARED.DAT", a), 0);
  ASSERT_EQ(Open("SHARED.DAT", 2, b), 0);
  const FarPtr buf = Buffer(60000);
  EXPECT_EQ(Dos(0x4000, a, 60000, buf).ax, 60000);
  // b overwrites what a wrote: no new room is taken, so all of it fits.
  EXPECT_EQ(Dos(0x4000, b, 60000, buf).ax, 60000);
  EXPECT_EQ(Free(), (100 * 1024 - 60000) / 512 * 512);
  EXPECT_EQ(SeekTo(b, 2, 0), 60000);
  // b cuts the file; a, writing past the cut, takes room for its gap and its bytes.
  SeekTo(b, 0, 1000);
  Dos(0x4000, b, 0, buf);
  EXPECT_EQ(Free(), (100 * 1024 - 1000) / 512 * 512);
  SeekTo(a, 0, 2000);
  EXPECT_EQ(Dos(0x4000, a, 100, buf).ax, 100);
  EXPECT_EQ(Free(), (100 * 1024 - 2100) / 512 * 512);
  EXPECT_EQ(SeekTo(b, 2, 0), 2100);
  // Emptied by a second creation, the file is empty for the handles already open on it.
  uint16_t c = 0;
  ASSERT_EQ(Create("SHARED.DAT", c), 0);
  EXPECT_EQ(SeekTo(a, 1, 0), 2100);  // each handle keeps its own position
  EXPECT_EQ(Dos(0x4000, a, 100, buf).ax, 100);
  EXPECT_EQ(Free(), (100 * 1024 - 2200) / 512 * 512);
}

TEST_F(DosTransferTest, PositionsMoveWithReadsWritesAndSeeks) {
  uint16_t h = 0;
  ASSERT_EQ(Create("POS.DAT", h), 0);
  EXPECT_EQ(WriteBytes(h, "abcdef").ax, 6);
  EXPECT_EQ(SeekTo(h, 1, 0), 6);
  EXPECT_EQ(SeekTo(h, 1, -4), 2);
  EXPECT_EQ(ReadBytes(h, 2), "cd");
  EXPECT_EQ(WriteBytes(h, "XY").ax, 2);  // continues where the read ended
  EXPECT_EQ(SeekTo(h, 0, 0), 0);
  EXPECT_EQ(ReadBytes(h, 10), "abcdXY");
  EXPECT_EQ(SeekTo(h, 1, 0), 6);
  EXPECT_EQ(ReadBytes(h, 10), "");  // at the end
  EXPECT_EQ(SeekTo(h, 1, -100), -1);
  EXPECT_EQ(SeekTo(h, 1, 0), 6);  // a refused seek leaves the position
}

TEST_F(DosTransferTest, BytesArriveWholeWhereverTheBufferLies) {
  uint16_t h = 0;
  ASSERT_EQ(Create("SKEW.DAT", h), 0);
  uint8_t* area = static_cast<uint8_t*>(GetMem(65535 + 8192));
  const uint32_t sizes[] = {1, 12, 4096, 32768, 65535};
  for (uint32_t n : sizes)
    for (uint32_t pos : {0u, 24u, 4090u})
      for (uint32_t skew : {0u, 8u, 16u, 24u, 40u, 4072u, 4088u}) {
        // The buffer lies skew bytes past the file position, modulo 4 KB.
        const uintptr_t base = reinterpret_cast<uintptr_t>(area);
        uint8_t* buf = area + ((pos + skew - base) & 4095);
        for (uint32_t i = 0; i < n; ++i) buf[i] = uint8_t(i * 13 + n + skew);
        SeekTo(h, 0, int32_t(pos));
        ASSERT_EQ(Dos(0x4000, h, uint16_t(n), FarOf(buf)).ax, n) << n << " " << pos << " " << skew;
        std::vector<uint8_t> want(buf, buf + n);
        std::memset(buf, 0, n);
        SeekTo(h, 0, int32_t(pos));
        ASSERT_EQ(Dos(0x3F00, h, uint16_t(n), FarOf(buf)).ax, n);
        EXPECT_TRUE(std::equal(want.begin(), want.end(), buf)) << n << " " << pos << " " << skew;
        EXPECT_EQ(SeekTo(h, 1, 0), pos + n);
      }
}

}  // namespace
}  // namespace pane
