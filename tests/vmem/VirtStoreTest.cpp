// Virtual blocks over the three stores: the order extended, expanded, disk; the address tags;
// full stores passed over; a full disk ending the program through the toolkit's handler
// without leaving a swap file; damaged headers and ranges outside a block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "VmemFixture.h"

namespace pane {
namespace {

using testing::VmemTest;

std::vector<int32_t> g_calls;
uint16_t Record(int32_t code) {
  g_calls.push_back(code);
  return 0;
}

// What the toolkit's start-up installs as the store's error procedure.
uint16_t ToolkitVirtualError(int32_t) {
  AbortError("VIRTUAL DISK MEMORY ERROR", 2500);
}

class StoreTest : public VmemTest {
 protected:
  StoreTest() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pane-vstore-XXXXXX").string();
    if (mkdtemp(tmpl.data())) dir = tmpl;
    config.drives = {{'C', dir}};
  }
  ~StoreTest() override {
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  // Swap files left in the drive's directory tree.
  std::vector<std::string> SwapFiles() const {
    std::vector<std::string> found;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
      if (e.path().filename().string().rfind('~', 0) == 0) found.push_back(e.path().string());
    return found;
  }
  std::string dir;
};

struct OrderCase {
  const char* name;
  uint32_t xmsKB, emsKB;
  uint32_t tag;
};

TEST_F(StoreTest, FirstBlockGoesToTheFirstStorePresent) {
  const OrderCase cases[] = {
      {"extended", 4096, 4096, VirtXMSType},
      {"expanded", 0, 4096, VirtEMSType},
      {"disk", 0, 0, VirtDSKType},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.name);
    config.xmsKB = c.xmsKB;
    config.emsKB = c.emsKB;
    Remake();
    ASSERT_EQ(RunVm([&] {
                const int32_t addr = VirtualGetmem(100);
                EXPECT_EQ(uint32_t(addr), c.tag | 12u);  // the first block of an empty heap
                EXPECT_TRUE(TriedXMS);
                EXPECT_EQ(TriedEMS, c.tag != VirtXMSType);
                EXPECT_EQ(TriedDSK, c.tag == VirtDSKType);
                EXPECT_EQ(VirtualDSKHeap != nullptr, c.tag == VirtDSKType);
                FreeVirtual(addr);
              }),
              0)
        << line2;
  }
  EXPECT_TRUE(SwapFiles().empty());
}

TEST_F(StoreTest, FullStoresArePassedOverSilently) {
  config.xmsKB = 64;
  config.emsKB = 64;
  Remake();
  ASSERT_EQ(RunVm([] {
              g_calls.clear();
              SetVirtualErrorProc(Record);
              const FarPtr buf = FarOf(GetMem(40000));
              std::vector<int32_t> addrs;
              for (int i = 0; i < 5; ++i) {
                Mem().Fill(buf.Linear(), uint8_t(i + 1), 40000);
                addrs.push_back(MoveToVirtual(buf, 40000));
              }
              // 64 KB of each takes one block; the rest go to the disk.
              EXPECT_EQ(uint32_t(addrs[0]) & VirtXXXType, VirtXMSType);
              EXPECT_EQ(uint32_t(addrs[1]) & VirtXXXType, VirtEMSType);
              EXPECT_EQ(uint32_t(addrs[2]), 12u);
              EXPECT_EQ(uint32_t(addrs[3]) & VirtXXXType, VirtDSKType);
              EXPECT_EQ(uint32_t(addrs[4]) & VirtXXXType, VirtDSKType);
              EXPECT_TRUE(g_calls.empty());
              for (int i = 4; i >= 0; --i) {
                Mem().Fill(buf.Linear(), 0, 40000);
                EXPECT_TRUE(MoveFromVirtual(buf, addrs[i], 40000));
                EXPECT_EQ(Mem().ReadB(buf.Linear()), i + 1);
                EXPECT_EQ(Mem().ReadB(buf.Linear() + 39999), i + 1);
                FreeVirtual(addrs[i]);
              }
              EXPECT_TRUE(g_calls.empty());
            }),
            0)
      << line2;
}

TEST_F(StoreTest, StoresAtTheirLimitArePassedOverSilently) {
  constexpr int32_t kMax = 268435455;
  struct Case {
    const char* name;
    uint32_t xmsKB, emsKB;
    int32_t xmsMax, emsMax;
    int32_t size1, size2;  // the first block fits the store, the second does not
    uint32_t firstTag;     // where the first block goes; the second goes to the disk
  };
  const Case cases[] = {
      {"extended memory at its maxsize (7500)", 4096, 0, 65536, kMax, 40000, 40000, VirtXMSType},
      {"expanded memory at its maxsize (9500)", 0, 1024, kMax, 65536, 40000, 40000, VirtEMSType},
      // Four pages in all: a block needing more than the machine has (9135).
      {"more expanded pages than there are", 0, 64, kMax, kMax, 30000, 140000, VirtEMSType},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    config.xmsKB = c.xmsKB;
    config.emsKB = c.emsKB;
    Remake();
    ASSERT_EQ(RunVm([&] {
                g_calls.clear();
                SetVirtualErrorProc(Record);
                XMSMaxSize = c.xmsMax;
                EMSMaxSize = c.emsMax;
                const int32_t first = VirtualGetmem(c.size1);
                const int32_t second = VirtualGetmem(c.size2);
                EXPECT_EQ(uint32_t(first) & VirtXXXType, c.firstTag);
                EXPECT_EQ(uint32_t(second), 12u);  // the disk heap's first block
                EXPECT_TRUE(g_calls.empty());
                FreeVirtual(second);
                FreeVirtual(first);
              }),
              0)
        << line2;
  }
  EXPECT_TRUE(SwapFiles().empty());
}

TEST_F(StoreTest, NoRoomOnDiskEndsTheProgramWithTheToolkitsMessage) {
  config.xmsKB = 0;
  config.emsKB = 0;
  config.diskFreeKB = 100;  // less than the swap file needs to be placed
  Remake();
  const int status = RunVm([] {
    SetVirtualErrorProc(ToolkitVirtualError);
    VirtualGetmem(100);
  });
  EXPECT_EQ(status, 2500 & 255);
  EXPECT_EQ(line1, "Program aborted. VIRTUAL DISK MEMORY ERROR");
  EXPECT_EQ(line2, "  Return Error code [09C4-2500]");
  EXPECT_TRUE(SwapFiles().empty());
}

TEST_F(StoreTest, DiskFillingUpEndsTheProgramAndTheSwapFileGoes) {
  config.xmsKB = 0;
  config.emsKB = 0;
  config.diskFreeKB = 600;
  Remake();
  bool sawFile = false;
  const int status = RunVm([&] {
    SetVirtualErrorProc(ToolkitVirtualError);
    const FarPtr buf = FarOf(GetMem(60000));
    for (int i = 0; i < 20; ++i) {
      MoveToVirtual(buf, 60000);
      sawFile = sawFile || !SwapFiles().empty();
    }
  });
  EXPECT_TRUE(sawFile);
  EXPECT_EQ(status, 2500 & 255);
  EXPECT_EQ(line1, "Program aborted. VIRTUAL DISK MEMORY ERROR");
  EXPECT_TRUE(SwapFiles().empty());
}

TEST_F(StoreTest, DamagedHeaderInTheStoreAborts) {
  const int status = RunVm([] {
    const FarPtr buf = FarOf(GetMem(256));
    const int32_t addr = MoveToVirtual(buf, 200);
    ASSERT_EQ(uint32_t(addr), VirtXMSType | 12u);
    // One byte of the block's header changes in the store.
    Mem().WriteB(buf.Linear(), 0x99);
    VDRVSeek(VirtualXMSHeap->HeapFile, 12 + 5);
    VDRVBlockWrite(VirtualXMSHeap->HeapFile, buf, 1);
    MoveFromVirtual(buf, addr, 256);
  });
  ExpectAbort(status, 10000);
}

TEST_F(StoreTest, PageInWithoutItsBytesEndsTheProgram) {
  // The store's error procedure gives up instead of aborting: the block cannot come back,
  // and the program ends rather than hand out a block without its bytes.
  const int status = RunVm([] {
    g_calls.clear();
    SetVirtualErrorProc(Record);
    VirtualHeapSize = 32768;
    VirtualPtr vp;
    VPGetMem(vp, 1000);
    EXPECT_TRUE(VMPageOut(VMMaxavail() + 2));
    ASSERT_TRUE(vp->MemoryPageOut);
    const FarPtr buf = FarOf(GetMem(16));
    Mem().WriteB(buf.Linear(), 0x99);
    VDRVSeek(VirtualXMSHeap->HeapFile, (vp->MemoryPagePtr & 0x3FFFFFFF) + 4);
    VDRVBlockWrite(VirtualXMSHeap->HeapFile, buf, 1);
    VPUse(vp);
  });
  EXPECT_EQ(g_calls, std::vector<int32_t>{10000});
  ExpectAbort(status, 10000);
}

TEST_F(StoreTest, ReadsMayEndInTheRoundingButNotBeyond) {
  int32_t addr = 0;
  const int status = RunVm([&] {
    const FarPtr buf = FarOf(GetMem(256));
    addr = VirtualGetmem(100);  // a 128-byte block: 116 data bytes
    EXPECT_TRUE(VirtualWrite(buf, addr, 0, 116));
    EXPECT_TRUE(VirtualRead(buf, addr, 16, 100));
    VirtualRead(buf, addr, 16, 101);
  });
  EXPECT_NE(addr, 0);
  ExpectAbort(status, 10006);
}

TEST_F(StoreTest, AddressOfAStoreNeverOpenedIsRefused) {
  ASSERT_EQ(RunVm([] {
              g_calls.clear();
              SetVirtualErrorProc(Record);
              const FarPtr buf = FarOf(GetMem(16));
              EXPECT_FALSE(MoveFromVirtual(buf, int32_t(VirtEMSType | 12u), 16));
              EXPECT_EQ(g_calls, std::vector<int32_t>{10000});
            }),
            0);
}

}  // namespace
}  // namespace pane
