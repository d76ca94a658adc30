// The extended-memory storage file: opening against the free memory, the growth rules,
// maxsize, reads and writes across blocks with odd lengths and offsets (no byte beyond the
// caller's range touched), the status codes, and the exit procedure giving memory back.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "StoreFixture.h"
#include "platform/core/Runtime.h"
#include "platform/devices/Xms.h"
#include "vmem/VMXMS.h"
#include "vmem/vmerror.h"
#include "vmem/vmxmsfile.h"

namespace pane {
namespace {

using testing::kBig;
using testing::kGuard;

class StorageXmsTest : public testing::StorageTest {
 protected:
  StorageXmsTest() { config.xmsKB = 4096; }
  XmsDriver& Driver() { return machine->Get<XmsDriver>(); }
  static uint8_t* Host(FarPtr p) { return HostPtr(p); }
  static int Blocks(XMSFile f) {
    int n = 0;
    for (XMSBlockPtr b = f->RootBlkPtr; b; b = b->nextblockptr) ++n;
    return n;
  }
};

class StorageXmsAbsentTest : public testing::StorageTest {
 protected:
  StorageXmsAbsentTest() { config.xmsKB = 0; }
};

uint8_t Pat(uint32_t i) {
  return uint8_t(i * 7 + (i >> 9) + 1);
}

TEST_F(StorageXmsTest, OpenTakesAtMostTheFreeMemoryInWholeKB) {
  uint16_t other = 0;
  ASSERT_EQ(AllocateExtendedMemoryBytes(1000 * 1024, other), 0);
  XMSFile f = XMSOpen(10'000'000, kBig);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(VMMStatus, 0);
  EXPECT_EQ(f->TotalBytes, 3096 * 1024);
  EXPECT_EQ(Driver().FreeKB(), 0u);
  EXPECT_EQ(XMSOpen(1, kBig), nullptr);  // none left
  EXPECT_EQ(VMMStatus, VMM_XMS_FULL);

  XMSClose(f);
  XMSFile g = XMSOpen(1, 1000);  // rounded up to a KB, and so is maxsize
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->TotalBytes, 1024);
  EXPECT_EQ(g->maxsize, 1024);
  EXPECT_EQ(g->Maxposition, 0);
  EXPECT_EQ(XMSFileSize(g), 0);
  EXPECT_EQ(XMSOpen(0, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_XMS_FULL);
}

TEST_F(StorageXmsAbsentTest, NoDriverGives7000) {
  EXPECT_FALSE(XMMInstalled());
  EXPECT_EQ(XMSOpen(1024, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_XMS);
  EXPECT_EQ(VDRVOpen(xmstype, 1024, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_XMS);
  uint16_t h = 0;
  EXPECT_EQ(AllocateExtendedMemoryBytes(1024, h), VMM_XMS);
  int32_t bytes = 1;
  EXPECT_EQ(UpperMemoryBytesAvailable(bytes), VMM_XMS);
  EXPECT_EQ(bytes, 0);
}

TEST_F(StorageXmsTest, WrappersReportTheDriverAndItsCodes) {
  PString<4> v;
  EXPECT_EQ(GetXMSVersionNumber(v), 0);
  EXPECT_EQ(v, "3.00");
  int32_t largest = 0, total = 0;
  EXPECT_EQ(XMSBytesAvailable(largest, total), 0);
  EXPECT_EQ(total, 4096 * 1024);
  uint16_t h = 0;
  EXPECT_EQ(AllocateExtendedMemoryBytes(1025, h), 0);  // two KB
  uint32_t size = 0;
  Driver().BlockData(h, size);
  EXPECT_EQ(size, 2048u);
  EXPECT_EQ(DeallocateExtendedMemoryBytes(h), 0);
  EXPECT_EQ(DeallocateExtendedMemoryBytes(h), VMM_XMS + 0xA2);
  ExtMemMoveStruct odd;
  odd.Length = 3;
  EXPECT_EQ(MoveExtMemBlockXMS(odd), VMM_XMS + 0xA7);
}

TEST_F(StorageXmsTest, UpperMemoryWrappers) {
  config.umbKB = 48;
  Remake();
  vmdriveInit();
  ASSERT_TRUE(XMMInstalled());
  int32_t bytes = 0;
  EXPECT_EQ(UpperMemoryBytesAvailable(bytes), 0);  // B0h counts as success
  EXPECT_EQ(bytes, 49152);
  uint16_t seg = 0;
  int32_t size = 0;
  EXPECT_EQ(AllocateUpperMemoryBlocks(10001, seg, size), 0);
  EXPECT_EQ(seg, memmap::kUmbSeg);
  EXPECT_EQ(size, 10016);  // whole paragraphs
  EXPECT_EQ(UpperMemoryBytesAvailable(bytes), 0);
  EXPECT_EQ(bytes, 49152 - 10016);
  EXPECT_EQ(DeallocateUpperMemoryBlocks(seg), 0);
  EXPECT_EQ(DeallocateUpperMemoryBlocks(seg), VMM_XMS + 0xB2);
  config.umbKB = 0;
  Remake();
  vmdriveInit();
  EXPECT_EQ(UpperMemoryBytesAvailable(bytes), VMM_XMS + 0xB1);
  EXPECT_EQ(bytes, 0);
}

TEST_F(StorageXmsTest, SeekingToTotalBytesGrowsBySectorSize) {
  XMSFile f = XMSOpen(4096, kBig);
  ASSERT_NE(f, nullptr);
  XMSSeek(f, 4095);  // inside: no growth
  EXPECT_EQ(f->TotalBytes, 4096);
  XMSSeek(f, 4096);
  EXPECT_EQ(VMMStatus, 0);
  EXPECT_EQ(f->TotalBytes, 4096 + XMSsectorsize);
  EXPECT_EQ(Blocks(f), 2);
  EXPECT_EQ(f->XMSCurrent, f->RootBlkPtr->nextblockptr);
  EXPECT_EQ(f->byteOffset, 0);
  EXPECT_EQ(f->XMSPosition, 4096);
  // A need of a sector or more is taken as it is, in whole KB.
  const int32_t before = f->TotalBytes;
  XMSSeek(f, before + 300'000);
  EXPECT_EQ(f->TotalBytes, before + 293 * 1024);
  EXPECT_EQ(f->byteOffset, 300'000);
}

TEST_F(StorageXmsTest, GrowthTakesWhatIsLeftBelowASector) {
  config.xmsKB = 300;
  Remake();
  vmdriveInit();
  XMSFile f = XMSOpen(4096, kBig);
  ASSERT_NE(f, nullptr);
  XMSSeek(f, 4096);
  EXPECT_EQ(f->TotalBytes, 4096 + 262144);  // 296 KB free: a whole sector
  XMSSeek(f, f->TotalBytes);
  EXPECT_EQ(f->TotalBytes, 300 * 1024);  // 40 KB free: all of it
  const int32_t pos = f->XMSPosition;
  XMSSeek(f, f->TotalBytes);  // nothing left
  EXPECT_EQ(VMMStatus, VMM_XMS_FULL);
  EXPECT_EQ(f->XMSPosition, pos);
  EXPECT_EQ(Blocks(f), 3);
}

TEST_F(StorageXmsTest, MaxsizeBoundsSeeksAndWrites) {
  XMSFile f = XMSOpen(1024, 8192);
  ASSERT_NE(f, nullptr);
  XMSSeek(f, 8193);
  EXPECT_EQ(VMMStatus, VMM_XMS_MAXSIZE);
  XMSSeek(f, -1);
  EXPECT_EQ(VMMStatus, VMM_XMS_MAXSIZE);
  XMSSeek(f, 8192);
  EXPECT_EQ(VMMStatus, 0);
  XMSSeek(f, 8000);
  const FarPtr buf = Buffer(300);
  XMSBlockWrite(f, buf, 300);
  EXPECT_EQ(VMMStatus, VMM_XMS_MAXSIZE);
  EXPECT_EQ(f->XMSPosition, 8000);
  EXPECT_EQ(XMSFileSize(f), 0);
  XMSBlockWrite(f, buf, 192);
  EXPECT_EQ(VMMStatus, 0);
  EXPECT_EQ(XMSFileSize(f), 8192);
}

TEST_F(StorageXmsTest, OddPiecesAcrossBlocksRoundTrip) {
  XMSsectorsize = 1024;  // many small blocks
  XMSFile f = XMSOpen(1024, kBig);
  ASSERT_NE(f, nullptr);
  const uint32_t n = 10'001;
  const FarPtr src = Buffer(n);
  for (uint32_t i = 0; i < n; ++i) Host(src)[i] = Pat(i);
  // Written in odd pieces, each growing the file by a small block.
  XMSSeek(f, 3);
  for (uint32_t done = 0; done < n; done += 997) {
    const uint32_t piece = std::min<uint32_t>(997, n - done);
    XMSBlockWrite(f, FarPtr::FromLinear(src.Linear() + done), int32_t(piece));
    ASSERT_EQ(VMMStatus, 0);
  }
  EXPECT_EQ(f->XMSPosition, int32_t(3 + n));
  EXPECT_EQ(XMSFileSize(f), int32_t(3 + n));
  EXPECT_GE(Blocks(f), 10);

  // Reads of odd lengths at odd and even places, each into a guarded buffer.
  for (const auto& [pos, len] : std::vector<std::pair<int32_t, int32_t>>{
           {3, 10'001}, {4, 1}, {1026, 1023}, {1027, 2048}, {5000, 5}}) {
    const FarPtr dst = Buffer(uint32_t(len));
    XMSSeek(f, pos);
    XMSBlockRead(f, dst, len);
    ASSERT_EQ(VMMStatus, 0) << pos;
    EXPECT_EQ(f->XMSPosition, pos + len);
    for (int32_t i = 0; i < len; ++i)
      ASSERT_EQ(Host(dst)[i], Pat(uint32_t(pos - 3 + i))) << pos << "+" << i;
    EXPECT_EQ(Host(dst)[-1], kGuard) << pos;
    EXPECT_EQ(Host(dst)[len], kGuard) << pos;
  }
}

TEST_F(StorageXmsTest, OddWriteLeavesTheNextByteOfTheFile) {
  XMSFile f = XMSOpen(1024, kBig);
  ASSERT_NE(f, nullptr);
  const FarPtr ones = Buffer(8);
  for (int i = 0; i < 8; ++i) Host(ones)[i] = 0x11;
  XMSBlockWrite(f, ones, 8);
  // Five bytes at 1, then three at 1020 (the block's last bytes): the bytes around stay.
  const FarPtr twos = Buffer(5);
  for (int i = 0; i < 5; ++i) Host(twos)[i] = 0x22;
  XMSSeek(f, 1);
  XMSBlockWrite(f, twos, 5);
  XMSSeek(f, 1021);
  XMSBlockWrite(f, twos, 3);
  ASSERT_EQ(VMMStatus, 0);
  uint32_t size = 0;
  const uint8_t* block = Driver().BlockData(f->RootBlkPtr->Handle, size);
  const uint8_t expect[8] = {0x11, 0x22, 0x22, 0x22, 0x22, 0x22, 0x11, 0x11};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(block[i], expect[i]) << i;
  EXPECT_EQ(block[1020], 0);
  EXPECT_EQ(block[1021], 0x22);
  EXPECT_EQ(block[1023], 0x22);
  EXPECT_EQ(Host(twos)[5], kGuard);  // the byte behind the source was only read, never moved
}

TEST_F(StorageXmsTest, ReadPastTheAllocatedBytesStopsThere) {
  XMSFile f = XMSOpen(1024, kBig);
  ASSERT_NE(f, nullptr);
  const FarPtr dst = Buffer(100);
  XMSSeek(f, 1000);
  XMSBlockRead(f, dst, 100);
  EXPECT_EQ(VMMStatus, VMM_XMS + 0xA4);
  EXPECT_EQ(f->XMSPosition, 1024);  // where the last good piece ended
  EXPECT_EQ(Host(dst)[100], kGuard);
  XMSBlockRead(f, FarPtr(0xFFFF, 0xFFF0), 100);  // a buffer running off the address space
  EXPECT_EQ(VMMStatus, VMM_XMS + VMM_BADBUFFER);
}

TEST_F(StorageXmsTest, ExitProcedureGivesEveryBlockBack) {
  for (int way = 0; way < 3; ++way) {
    const int status = Run([way] {
      ErrorlogInit();
      vmdriveInit();
      XMSFile a = XMSOpen(1024, kBig);
      XMSFile b = XMSOpen(5000, kBig);
      XMSSeek(b, 200'000);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      if (way == 1) Halt(3);
      if (way == 2) abortpgm(7777);
    });
    EXPECT_EQ(status, way == 0 ? 0 : way == 1 ? 3 : 7777 & 255);
    EXPECT_EQ(Driver().HandlesInUse(), 0) << way;
    EXPECT_EQ(Driver().FreeKB(), 4096u) << way;
    EXPECT_EQ(XMSFileList, nullptr);
  }
}

// The move block and the odd byte's bounce buffer live in the program's static data: a second
// start-up in the same machine finds them again, and takes no more of it.
TEST_F(StorageXmsTest, ASecondStartUpTakesNoMoreStaticData) {
  const FarPtr odd = Buffer(3);
  const auto startAndMoveAnOddPiece = [&] {
    vmdriveInit();
    XMSFile f = XMSOpen(1024, kBig);
    ASSERT_NE(f, nullptr);
    XMSBlockWrite(f, odd, 3);  // the even part through the move block, the last byte bounced
    ASSERT_EQ(VMMStatus, 0);
    XMSClose(f);
  };
  startAndMoveAnOddPiece();
  const FarPtr first = AllocStatic(2, 2);
  startAndMoveAnOddPiece();
  startAndMoveAnOddPiece();
  const FarPtr second = AllocStatic(2, 2);
  EXPECT_EQ(second.Linear(), first.Linear() + 2);
}

TEST_F(StorageXmsTest, CloseOfAFileNotOpenTouchesNothing) {
  XMSFile f = XMSOpen(1024, kBig);
  ASSERT_NE(f, nullptr);
  XMSClose(f);
  EXPECT_EQ(Driver().HandlesInUse(), 0);
  XMSFile g = XMSOpen(2048, kBig);  // may reuse f's record
  XMSClose(f == g ? nullptr : f);
  EXPECT_EQ(Driver().HandlesInUse(), 1);
  EXPECT_EQ(XMSFileList, g);
}

}  // namespace
}  // namespace pane
