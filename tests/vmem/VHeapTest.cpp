// The virtual heap inside a storage file: the file layout, first fit, merging on release,
// growth and shrinking at THeapPtr, range checks, damaged headers and the 999 convention.
#include <gtest/gtest.h>

#include <vector>

#include "VmemFixture.h"

namespace pane {
namespace {

using testing::VmemTest;

std::vector<int32_t> g_codes;
uint16_t g_answer = 0;
uint16_t Capture(int32_t code) {
  g_codes.push_back(code);
  return g_answer;
}

class VHeapTest : public VmemTest {
 protected:
  // Runs body with a fresh heap over an extended-memory file and the capturing error
  // procedure.
  int RunHeap(const std::function<void(VHeapFile)>& body) {
    g_codes.clear();
    g_answer = 0;
    return RunVm([&] {
      VDRVFile f = VDRVOpen(xmstype, 65536, 1 << 20);
      ASSERT_NE(f, nullptr) << VMMStatus;
      setVHeapErrorProc(Capture);
      VHeapFile h = VHeapInitialize(f);
      ASSERT_NE(h, nullptr);
      buf = FarOf(GetMem(4096));
      body(h);
    });
  }
  static VHeapBlk Header(VHeapFile h, int32_t at) {
    VHeapBlk b;
    EXPECT_TRUE(VHeapReadHeader(h, at, b)) << at;
    return b;
  }
  static void ExpectHeader(VHeapFile h, int32_t at, int32_t size, int32_t data, uint16_t kind) {
    const VHeapBlk b = Header(h, at);
    EXPECT_EQ(b.BLKSize, size) << "at " << at;
    EXPECT_EQ(b.BLKData, data) << "at " << at;
    EXPECT_EQ(b.BLKFree, kind) << "at " << at;
  }
  // Raw bytes of the file.
  static void Poke(VHeapFile h, int32_t at, uint8_t v, FarPtr scratch) {
    Mem().WriteB(scratch.Linear(), v);
    VDRVSeek(h->HeapFile, at);
    VDRVBlockWrite(h->HeapFile, scratch, 1);
  }
  FarPtr buf;
};

TEST_F(VHeapTest, EmptyHeapHasTheRootAndGrowsAtTheTop) {
  ASSERT_EQ(RunHeap([](VHeapFile h) {
              EXPECT_EQ(h->THeapPtr, 12);
              ExpectHeader(h, 0, 0, 0, freeblk);
              EXPECT_EQ(VHeapGetMem(h, 1), 12);
              EXPECT_EQ(h->THeapPtr, 44);
              ExpectHeader(h, 12, 32, 1, datablk);
              // Header plus data rounded up to 16 with at least 4 bytes to spare.
              EXPECT_EQ(VHeapGetMem(h, 16), 44);
              EXPECT_EQ(VHeapGetMem(h, 20), 76);
              EXPECT_EQ(h->THeapPtr, 124);
              // The checksum is the sum of bytes 0-9.
              const VHeapBlk b = Header(h, 76);
              EXPECT_EQ(b.Chksum, (48 + 20 + datablk) & 0xFFFF);
              EXPECT_EQ(VHeapChecksum(b), b.Chksum);
            }),
            0);
  EXPECT_TRUE(g_codes.empty());
}

TEST_F(VHeapTest, ReleaseMergesAndGivesBackToTheTop) {
  ASSERT_EQ(RunHeap([](VHeapFile h) {
              const int32_t a = VHeapGetMem(h, 20), b = VHeapGetMem(h, 20), c = VHeapGetMem(h, 20);
              ASSERT_EQ(a, 12);
              ASSERT_EQ(b, 60);
              ASSERT_EQ(c, 108);
              EXPECT_TRUE(VHeapFreeMem(h, b));
              ExpectHeader(h, 0, 0, b, freeblk);
              ExpectHeader(h, b, 48, 0, freeblk);
              EXPECT_TRUE(VHeapFreeMem(h, a));  // runs into b: one block of both sizes
              ExpectHeader(h, 0, 0, a, freeblk);
              ExpectHeader(h, a, 96, 0, freeblk);
              EXPECT_TRUE(VHeapFreeMem(h, c));  // follows the free block that now reaches the top
              EXPECT_EQ(h->THeapPtr, 12);
              ExpectHeader(h, 0, 0, 0, freeblk);
            }),
            0);
  EXPECT_TRUE(g_codes.empty());
}

TEST_F(VHeapTest, MiddleAndTopReleases) {
  ASSERT_EQ(RunHeap([](VHeapFile h) {
              int32_t blk[5];
              for (int32_t& b : blk) b = VHeapGetMem(h, 20);
              VHeapFreeMem(h, blk[1]);
              VHeapFreeMem(h, blk[3]);  // alone between two data blocks
              ExpectHeader(h, 0, 0, blk[1], freeblk);
              ExpectHeader(h, blk[1], 48, blk[3], freeblk);
              ExpectHeader(h, blk[3], 48, 0, freeblk);
              VHeapFreeMem(h, blk[2]);  // joins both neighbours
              ExpectHeader(h, blk[1], 144, 0, freeblk);
              VHeapFreeMem(h, blk[4]);  // the top: the free block before it goes back too
              EXPECT_EQ(h->THeapPtr, blk[1]);
              ExpectHeader(h, 0, 0, 0, freeblk);
              EXPECT_EQ(VHeapGetMem(h, 20), blk[1]);
            }),
            0);
  EXPECT_TRUE(g_codes.empty());
}

TEST_F(VHeapTest, FirstFitTakesExactOrSplits) {
  ASSERT_EQ(RunHeap([](VHeapFile h) {
              const int32_t a = VHeapGetMem(h, 100);  // 128-byte block
              const int32_t b = VHeapGetMem(h, 20);
              VHeapFreeMem(h, a);
              EXPECT_EQ(VHeapGetMem(h, 100), a);  // exact: unlinked
              ExpectHeader(h, 0, 0, 0, freeblk);
              VHeapFreeMem(h, a);
              EXPECT_EQ(VHeapGetMem(h, 20), a);  // smaller: the rest stays free behind it
              ExpectHeader(h, 0, 0, a + 48, freeblk);
              ExpectHeader(h, a + 48, 80, 0, freeblk);
              ExpectHeader(h, a, 48, 20, datablk);
              EXPECT_EQ(VHeapGetMem(h, 200), b + 48);  // too big for the hole: the top
            }),
            0);
}

TEST_F(VHeapTest, DataRangesEndAtTheBlocksRoundedEnd) {
  ASSERT_EQ(RunHeap([this](VHeapFile h) {
              const int32_t a = VHeapGetMem(h, 1);  // 20 data bytes to the block's end
              VHeapGetMem(h, 1);
              for (int i = 0; i < 32; ++i) Mem().WriteB(buf.Linear() + i, uint8_t(i + 1));
              EXPECT_TRUE(VHeapWriteDataOfs(h, buf, a, 0, 20));
              EXPECT_TRUE(g_codes.empty());
              EXPECT_FALSE(VHeapWriteDataOfs(h, buf, a, 0, 21));
              EXPECT_EQ(g_codes, std::vector<int32_t>{6006});
              g_codes.clear();
              Mem().Fill(buf.Linear(), 0xEE, 32);
              EXPECT_TRUE(VHeapReadDataOfs(h, buf, a, 5, 15));
              EXPECT_EQ(Mem().ReadB(buf.Linear()), 6);
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 14), 20);
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 15), 0xEE);
              EXPECT_FALSE(VHeapReadDataOfs(h, buf, a, 5, 16));
              EXPECT_FALSE(VHeapReadDataOfs(h, buf, a, -1, 2));
              EXPECT_EQ(g_codes, (std::vector<int32_t>{10006, 10006}));
              // Answered 999, the read goes on, but only within the block.
              g_codes.clear();
              g_answer = VHeapGoOn;
              Mem().Fill(buf.Linear(), 0xEE, 32);
              EXPECT_TRUE(VHeapReadDataOfs(h, buf, a, 0, 30));
              EXPECT_EQ(g_codes, std::vector<int32_t>{10006});
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 19), 20);
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 20), 0xEE);
              // The whole data of a block is what was asked for.
              Mem().Fill(buf.Linear(), 0xEE, 32);
              g_answer = 0;
              EXPECT_TRUE(VHeapReadData(h, buf, a, 1));
              EXPECT_EQ(Mem().ReadB(buf.Linear()), 1);
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 1), 0xEE);
            }),
            0);
}

TEST_F(VHeapTest, EveryStoreReadsToTheTopBlocksRoundedEnd) {
  config.emsKB = 1024;
  Remake();
  for (uint16_t type : {xmstype, emstype, dsktype}) {
    g_codes.clear();
    ASSERT_EQ(RunVm([type] {
                VDRVFile f = VDRVOpen(type, 65536, 1 << 20);
                ASSERT_NE(f, nullptr) << VMMStatus;
                setVHeapErrorProc(Capture);
                VHeapFile h = VHeapInitialize(f);
                ASSERT_NE(h, nullptr);
                const FarPtr buf = FarOf(GetMem(64));
                const int32_t a = VHeapGetMem(h, 1);  // the top block: 20 bytes to its end
                Mem().Fill(buf.Linear(), 0x5C, 1);
                ASSERT_TRUE(VHeapWriteDataOfs(h, buf, a, 0, 1));
                Mem().Fill(buf.Linear(), 0xEE, 64);
                EXPECT_TRUE(VHeapReadDataOfs(h, buf, a, 0, 20)) << type;
                EXPECT_EQ(Mem().ReadB(buf.Linear()), 0x5C) << type;
                EXPECT_EQ(Mem().ReadB(buf.Linear() + 20), 0xEE) << type;
                if (type == dsktype) {  // never written: zeros
                  for (uint32_t i = 1; i < 20; ++i) EXPECT_EQ(Mem().ReadB(buf.Linear() + i), 0);
                }
                EXPECT_TRUE(VHeapReadDataOfs(h, buf, a, 19, 1)) << type;
                // The file itself still refuses a read past its end.
                VMMStatus = 0;
                VDRVSeek(f, VDRVFileSize(f));
                VDRVBlockRead(f, buf, 1);
                if (type == dsktype) {
                  EXPECT_EQ(VMMStatus, VMM_DSK + ioDiskRead);
                }
              }),
              0)
        << type;
    EXPECT_TRUE(g_codes.empty()) << type;
  }
}

TEST_F(VHeapTest, WholeDataNeverPassesTheCallersBuffer) {
  ASSERT_EQ(RunHeap([this](VHeapFile h) {
              const int32_t a = VHeapGetMem(h, 40);
              Mem().Fill(buf.Linear(), 0x11, 64);
              EXPECT_TRUE(VHeapWriteData(h, buf, a, 40));
              Mem().Fill(buf.Linear(), 0xEE, 64);
              EXPECT_FALSE(VHeapReadData(h, buf, a, 39));  // the data would not fit
              EXPECT_EQ(g_codes, std::vector<int32_t>{10006});
              EXPECT_EQ(Mem().ReadB(buf.Linear()), 0xEE);
              g_answer = VHeapGoOn;
              EXPECT_TRUE(VHeapReadData(h, buf, a, 39));
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 38), 0x11);
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 39), 0xEE);
            }),
            0);
}

TEST_F(VHeapTest, DamagedHeadersAreReported) {
  ASSERT_EQ(RunHeap([this](VHeapFile h) {
              const int32_t a = VHeapGetMem(h, 100);
              const int32_t b = VHeapGetMem(h, 100);
              VHeapGetMem(h, 100);
              Mem().Fill(buf.Linear(), 0x33, 100);
              VHeapWriteData(h, buf, a, 100);
              // A changed size byte no longer matches the checksum.
              Poke(h, a + 1, 0x7F, FarOf(HostPtr(buf.Linear() + 200)));
              EXPECT_FALSE(VHeapReadData(h, buf, a, 100));
              EXPECT_EQ(g_codes, std::vector<int32_t>{10000});
              // Going on with the damaged size (32 KB) is stopped at the heap's data.
              g_codes.clear();
              g_answer = VHeapGoOn;
              EXPECT_FALSE(VHeapReadDataOfs(h, buf, a, 0, 100));
              EXPECT_EQ(g_codes, (std::vector<int32_t>{10000, 10000}));
              // A block freed twice is not taken into the free list again.
              g_codes.clear();
              g_answer = 0;
              EXPECT_TRUE(VHeapFreeMem(h, b));
              EXPECT_FALSE(VHeapFreeMem(h, b));
              EXPECT_EQ(g_codes, std::vector<int32_t>{10000});
              ExpectHeader(h, 0, 0, b, freeblk);
              ExpectHeader(h, b, 128, 0, freeblk);
            }),
            0);
}

TEST_F(VHeapTest, ExistingContentsAreKept) {
  ASSERT_EQ(RunHeap([this](VHeapFile h) {
              const int32_t a = VHeapGetMem(h, 20);
              Mem().Fill(buf.Linear(), 0x42, 36);
              VHeapWriteDataOfs(h, buf, a, 0, 36);  // the block's bytes up to its end
              EXPECT_EQ(VDRVFileSize(h->HeapFile), 60);
              VHeapFile again = VHeapInitialize(h->HeapFile);
              ASSERT_NE(again, nullptr);
              EXPECT_EQ(again->THeapPtr, 60);
              Mem().Fill(buf.Linear(), 0, 36);
              EXPECT_TRUE(VHeapReadData(again, buf, a, 20));
              EXPECT_EQ(Mem().ReadB(buf.Linear() + 19), 0x42);
              EXPECT_EQ(VHeapGetMem(again, 1), 60);
            }),
            0);
  EXPECT_TRUE(g_codes.empty());
}

TEST_F(VHeapTest, StorageLimitEndsGrowth) {
  ASSERT_EQ(RunVm([] {
              g_codes.clear();
              g_answer = 0;
              VDRVFile f = VDRVOpen(xmstype, 4096, 8192);
              ASSERT_NE(f, nullptr);
              setVHeapErrorProc(Capture);
              VHeapFile h = VHeapInitialize(f);
              EXPECT_NE(VHeapGetMem(h, 4000), 0);
              EXPECT_EQ(VHeapGetMem(h, 8000), 0);
              EXPECT_EQ(g_codes, std::vector<int32_t>{VMM_XMS_MAXSIZE});
              EXPECT_EQ(h->THeapPtr, 12 + 4016);
            }),
            0);
}

}  // namespace
}  // namespace pane
