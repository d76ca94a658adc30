// The expanded-memory storage file: opening against the free pages, growth, maxsize, seeks
// that map nothing (the transfer after them maps its page), writes split at page boundaries
// with the window re-mapped between the pieces, reads and writes
// beyond 64 KB, the status codes, an open whose first mapping fails, and the exit procedure.
#include <gtest/gtest.h>

#include <vector>

#include "StoreFixture.h"
#include "platform/devices/Ems.h"
#include "vmem/VMEMS.h"
#include "vmem/vmemsfile.h"
#include "vmem/vmerror.h"

namespace pane {
namespace {

using testing::kBig;
using testing::kGuard;
constexpr int32_t kPage = EMSPageBytes;

class StorageEmsTest : public testing::StorageTest {
 protected:
  StorageEmsTest() { config.emsKB = 1024; }  // 64 pages
  EmsDriver& Driver() { return machine->Get<EmsDriver>(); }
  // Puts a hook in front of the driver (after the driver check has run) that records the
  // logical page of every mapping and may refuse mappings.
  void Hook() {
    ASSERT_TRUE(EmmInstalled());
    testing::Tap(0x67, [this](Registers& r) {
      if (r.ah() != 0x44) return false;
      mapped.push_back(r.bx);
      if (refuseMaps) r.set_ah(0x80);
      return refuseMaps;
    });
  }
  std::vector<uint16_t> mapped;
  bool refuseMaps = false;
};

class StorageEmsAbsentTest : public testing::StorageTest {
 protected:
  StorageEmsAbsentTest() { config.emsKB = 0; }
};

uint8_t Pat(uint32_t i) {
  // i * 13 alone repeats every 256 bytes, which would make all 16 KB pages look alike. The shifted
  // term adds 16 from one page to the next, so data landing in the wrong page is noticed.
  return uint8_t(i * 13 + (i >> 10) + 5);
}

TEST_F(StorageEmsTest, OpenTakesAtMostTheFreePages) {
  EMSFile f = EMSOpen(1, kBig);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->TotalPages, 1);
  EXPECT_EQ(f->BaseAddress, memmap::kEmsFrameSeg);
  EXPECT_EQ(Driver().MappedPage(0), 0);
  EXPECT_EQ(Driver().MappedHandle(0), f->RootBlkPtr->Handle);
  EMSFile g = EMSOpen(100 * kPage, kBig);  // more than the 63 left
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->TotalPages, 63);
  EXPECT_EQ(Driver().FreePages(), 0);
  EXPECT_EQ(EMSOpen(kPage, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_EMS_FULL);
  // The newest file heads the list, and the failed open before this line has not changed that.
  EXPECT_EQ(EMSFileList, g);
  EXPECT_EQ(EMSOpen(0, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_EMS_FULL);
}

TEST_F(StorageEmsAbsentTest, NoDriverGives9000AndIsCheckedOnce) {
  EXPECT_FALSE(EmmInstalled());
  EXPECT_EQ(VDRVOpen(emstype, kPage, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_EMS);
  // A vector that now looks like a driver is not looked at again.
  SetIntVec(0x67, InstallRoutine(CodeArea::Program, [](Registers& r) { r.set_ah(0); }));
  uint16_t seg = 0;
  EXPECT_EQ(GetPageFrameBaseAddress(seg), VMM_EMS);
  EXPECT_EQ(seg, 0);
}

TEST_F(StorageEmsTest, WrappersAnswerTheDriversStatus) {
  PString<3> v;
  EXPECT_EQ(GetEMSVersionNumber(v), 0);
  EXPECT_EQ(v, "4.0");
  uint16_t total = 0, free = 0;
  EXPECT_EQ(EMSPagesAvailable(total, free), 0);
  EXPECT_EQ(total, 64);
  EXPECT_EQ(free, 64);
  uint16_t h = 0, n = 0;
  EXPECT_EQ(AllocateExpandedMemoryPages(65, h), VMM_EMS_TOOMANY);
  EXPECT_EQ(AllocateExpandedMemoryPages(3, h), 0);
  EXPECT_EQ(GetHandleCountUsed(n), 0);
  // One handle is already in use before anything is allocated, hence 2 here and 1 wherever a test
  // expects all files gone.
  EXPECT_EQ(n, 2);
  // Three pages are numbered 0 to 2, so logical page 3 is the first one outside the handle. Driver
  // errors come back as VMM_EMS plus the driver's code.
  EXPECT_EQ(MapExpandedMemoryPages(h, 3, 1), VMM_EMS + 0x8A);
  EXPECT_EQ(MapExpandedMemoryPages(h, 2, 1), 0);
  EXPECT_EQ(DeallocateExpandedMemoryPages(h), 0);
  EXPECT_EQ(DeallocateExpandedMemoryPages(h), VMM_EMS + 0x83);
}

TEST_F(StorageEmsTest, WriteAcrossAPageIsSplitAndRemapped) {
  EMSFile f = EMSOpen(2 * kPage, kBig);
  ASSERT_NE(f, nullptr);
  const FarPtr src = Buffer(1000);
  for (uint32_t i = 0; i < 1000; ++i) HostPtr(src)[i] = Pat(i);
  EMSSeek(f, 16000);
  Hook();
  EMSBlockWrite(f, src, 1000);
  ASSERT_EQ(VMMStatus, 0);
  // The last two mappings are the two pieces: 384 bytes in page 0, 616 in page 1.
  ASSERT_GE(mapped.size(), 2u);
  EXPECT_EQ(mapped[mapped.size() - 2], 0);
  EXPECT_EQ(mapped.back(), 1);
  EXPECT_EQ(f->EMSPosition, 17000);
  EXPECT_EQ(f->PageOffset, 17000 - kPage);
  EXPECT_EQ(EMSFileSize(f), 17000);
  std::vector<uint8_t> page(kPage);
  // ReadPage takes the bytes from the driver's page and not through the window, so a wrong mapping
  // cannot hide itself. The zeros at 15999 and 616 show that the write stayed within its 1000
  // bytes.
  ASSERT_TRUE(Driver().ReadPage(f->RootBlkPtr->Handle, 0, page.data()));
  EXPECT_EQ(page[15999], 0);
  for (uint32_t i = 0; i < 384; ++i) ASSERT_EQ(page[16000 + i], Pat(i));
  ASSERT_TRUE(Driver().ReadPage(f->RootBlkPtr->Handle, 1, page.data()));
  for (uint32_t i = 384; i < 1000; ++i) ASSERT_EQ(page[i - 384], Pat(i));
  EXPECT_EQ(page[616], 0);
}

TEST_F(StorageEmsTest, ASeekMapsNothingTheTransferAfterItMapsItsPage) {
  EMSFile f = EMSOpen(3 * kPage, kBig);
  ASSERT_NE(f, nullptr);
  const FarPtr buf = Buffer(12);
  Hook();
  EMSSeek(f, 2 * kPage + 100);
  EMSSeek(f, kPage + 5);
  EXPECT_TRUE(mapped.empty());
  EXPECT_EQ(f->EMSPosition, kPage + 5);
  EXPECT_EQ(f->PageOffset, 5);
  for (uint32_t i = 0; i < 12; ++i) HostPtr(buf)[i] = Pat(i);
  EMSBlockWrite(f, buf, 12);
  ASSERT_EQ(VMMStatus, 0);
  EXPECT_EQ(mapped, std::vector<uint16_t>{1});
  EXPECT_EQ(Driver().MappedPage(0), 1);
  std::vector<uint8_t> page(kPage);
  ASSERT_TRUE(Driver().ReadPage(f->RootBlkPtr->Handle, 1, page.data()));
  for (uint32_t i = 0; i < 12; ++i) EXPECT_EQ(page[5 + i], Pat(i));
}

TEST_F(StorageEmsTest, GrowthByTheStepOrWhatIsLeft) {
  config.emsKB = 20 * 16;  // 20 pages
  Remake();
  vmdriveInit();
  EMSFile f = EMSOpen(kPage, kBig);
  ASSERT_NE(f, nullptr);
  // Position 16384 is the first byte of page 1, so even a seek to the exact end of the allocated
  // pages needs another page: 1 + 16 = 17.
  EMSSeek(f, kPage);  // one page more is needed: the step of 16 is taken
  EXPECT_EQ(VMMStatus, 0);
  EXPECT_EQ(f->TotalPages, 17);
  EMSSeek(f, 17 * kPage);  // 3 left, fewer than a step: all of them
  EXPECT_EQ(f->TotalPages, 20);
  EXPECT_EQ(Driver().FreePages(), 0);
  const int32_t pos = f->EMSPosition;
  // Page 20 would be needed and none is free. The failed seek must leave both position and page
  // count as they were.
  EMSSeek(f, 20 * kPage);
  EXPECT_EQ(VMMStatus, VMM_EMS + 0x88);
  EXPECT_EQ(f->EMSPosition, pos);
  EXPECT_EQ(f->TotalPages, 20);
}

TEST_F(StorageEmsTest, MaxsizeBoundsSeeksAndWrites) {
  EMSFile f = EMSOpen(kPage, 20000);
  ASSERT_NE(f, nullptr);
  EMSSeek(f, 20001);
  EXPECT_EQ(VMMStatus, VMM_EMS_MAXSIZE);
  EMSSeek(f, -5);
  EXPECT_EQ(VMMStatus, VMM_EMS_MAXSIZE);
  EMSSeek(f, 19000);
  const FarPtr buf = Buffer(1001);
  // 19000 + 1001 is one byte over 20000, and the write is refused whole instead of being cut
  // short. The size is still 0 because seeking alone does not raise it.
  EMSBlockWrite(f, buf, 1001);
  EXPECT_EQ(VMMStatus, VMM_EMS_MAXSIZE);
  EXPECT_EQ(f->EMSPosition, 19000);
  EXPECT_EQ(EMSFileSize(f), 0);
  EMSBlockWrite(f, buf, 1000);
  EXPECT_EQ(VMMStatus, 0);
  EXPECT_EQ(EMSFileSize(f), 20000);
}

TEST_F(StorageEmsTest, LargeTransfersRoundTripThroughTheWindow) {
  EMSFile f = EMSOpen(kPage, kBig);
  ASSERT_NE(f, nullptr);
  const uint32_t n = 150'001;  // more than 64 KB, an odd count
  const FarPtr src = Buffer(n);
  for (uint32_t i = 0; i < n; ++i) HostPtr(src)[i] = Pat(i);
  EMSSeek(f, 7);
  EMSBlockWrite(f, src, int32_t(n));
  ASSERT_EQ(VMMStatus, 0);
  EXPECT_EQ(f->TotalPages, 17);
  const FarPtr dst = Buffer(n);
  EMSSeek(f, 7);
  EMSBlockRead(f, dst, int32_t(n));
  ASSERT_EQ(VMMStatus, 0);
  EXPECT_EQ(f->EMSPosition, int32_t(7 + n));
  for (uint32_t i = 0; i < n; ++i) ASSERT_EQ(HostPtr(dst)[i], Pat(i)) << i;
  EXPECT_EQ(HostPtr(dst)[-1], kGuard);
  EXPECT_EQ(HostPtr(dst)[n], kGuard);

  // Reading past the file's pages stops at their end.
  EMSSeek(f, 17 * kPage - 10);
  EMSBlockRead(f, dst, 100);
  EXPECT_EQ(VMMStatus, VMM_EMS + 0x8A);
  EXPECT_EQ(f->EMSPosition, 17 * kPage);
  EMSBlockWrite(f, FarPtr(0xFFFF, 0xFFF0), 100);
  EXPECT_EQ(VMMStatus, VMM_EMS + VMM_BADBUFFER);
}

TEST_F(StorageEmsTest, OpenWhoseFirstMappingFailsLeavesNothing) {
  Hook();
  refuseMaps = true;
  EXPECT_EQ(EMSOpen(4 * kPage, kBig), nullptr);
  EXPECT_EQ(VMMStatus, VMM_EMS + 0x80);
  EXPECT_EQ(EMSFileList, nullptr);
  // The open fails only at its mapping, so pages and handle taken up to then must be returned, and
  // the file must not stay in the list.
  EXPECT_EQ(Driver().FreePages(), 64);
  EXPECT_EQ(Driver().HandlesInUse(), 1);
}

TEST_F(StorageEmsTest, ExitProcedureGivesEveryPageBack) {
  // The three ways out are a normal return, Halt and abortpgm. The body closes neither file, so
  // the pages can only come back through the exit path.
  for (int way = 0; way < 3; ++way) {
    const int status = Run([way] {
      ErrorlogInit();
      vmdriveInit();
      VDRVFile a = VDRVOpen(emstype, kPage, kBig);
      VDRVFile b = VDRVOpen(emstype, kPage, kBig);
      ASSERT_NE(a, nullptr);
      ASSERT_NE(b, nullptr);
      // Page 5 is beyond the single page b was opened with, so b grows to 17 and the exit also has
      // grown pages to release.
      VDRVSeek(b, 5 * kPage);
      ASSERT_EQ(b->VEMSFile->TotalPages, 17);
      if (way == 1) Halt(4);
      if (way == 2) abortpgm(9136);
    });
    // An exit status keeps just the low byte: 9136 & 255 is 176.
    EXPECT_EQ(status, way == 0 ? 0 : way == 1 ? 4 : 9136 & 255);
    EXPECT_EQ(Driver().FreePages(), 64) << way;
    EXPECT_EQ(Driver().HandlesInUse(), 1) << way;
    EXPECT_EQ(EMSFileList, nullptr);
  }
}

}  // namespace
}  // namespace pane
