// The EMS driver: detection by its device name, the page counts, allocation with its
// status codes, mapping through the page frame (what the frame shows is always the mapped
// page), deallocation, and the driver's teardown.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/devices/Ems.h"
#include "platform/core/Machine.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

constexpr uint32_t kFrame = uint32_t(memmap::kEmsFrameSeg) << 4;
constexpr uint32_t kPage = EmsDriver::kPageBytes;

class EmsTest : public testing::MachineTest {
 protected:
  EmsTest() { config.emsKB = 1024; }  // 64 pages

  Registers Call(uint8_t fn, uint16_t bx = 0, uint16_t dx = 0, uint8_t al = 0) {
    Registers r;
    r.set_ah(fn);
    r.set_al(al);
    r.bx = bx;
    r.dx = dx;
    Intr(0x67, r);
    return r;
  }
  uint16_t Alloc(uint16_t pages) {
    const Registers r = Call(0x43, pages);
    EXPECT_EQ(r.ah(), 0) << "allocating " << pages;
    return r.dx;
  }
  uint8_t Map(uint16_t h, uint16_t logical, uint8_t physical) {
    return Call(0x44, logical, h, physical).ah();
  }
  EmsDriver& Driver() { return machine->Get<EmsDriver>(); }
};

TEST_F(EmsTest, DeviceNameAtOffset0AhOfTheVectorSegment) {
  Registers r;
  r.ax = 0x3567;
  Intr(0x21, r);
  char name[8];
  Mem().Read(FarPtr(r.es, 0x000A).Linear(), name, 8);
  EXPECT_EQ(std::string(name, 8), "EMMXXXX0");
  EXPECT_EQ(FarPtr(r.es, r.bx), Driver().vector());
  EXPECT_EQ(Call(0x40).ah(), 0);
  r = Call(0x41);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(r.bx, memmap::kEmsFrameSeg);
  r = Call(0x46);
  EXPECT_EQ(r.ah(), 0);
  EXPECT_EQ(r.al(), 0x40);
  EXPECT_EQ(Call(0x4B).bx, 1);  // the system handle
  EXPECT_EQ(Call(0x3F).ah(), emserr::kBadFunction);
}

TEST(EmsAbsentTest, NoDriverWithoutExpandedMemory) {
  MachineConfig c;
  c.clock = ClockMode::Virtual;
  c.echoConsole = false;
  c.emsKB = 0;
  Machine m(c);
  EXPECT_TRUE(GetIntVec(0x67).IsNil());
  EXPECT_EQ(m.Find<EmsDriver>(), nullptr);
}

TEST_F(EmsTest, AllocationCountsAndStatusCodes) {
  Registers r = Call(0x42);
  EXPECT_EQ(r.bx, 64);
  EXPECT_EQ(r.dx, 64);
  const uint16_t a = Alloc(10);
  EXPECT_NE(a, 0);
  r = Call(0x42);
  EXPECT_EQ(r.bx, 54);
  EXPECT_EQ(r.dx, 64);
  EXPECT_EQ(Call(0x4B).bx, 2);
  EXPECT_EQ(Call(0x4C, 0, a).bx, 10);
  EXPECT_EQ(Call(0x43, 0).ah(), emserr::kZeroPages);
  EXPECT_EQ(Call(0x43, 65).ah(), emserr::kTooManyPages);
  EXPECT_EQ(Call(0x43, 55).ah(), emserr::kNotEnoughPages);
  EXPECT_EQ(Call(0x45, 0, a).ah(), 0);
  EXPECT_EQ(Call(0x45, 0, a).ah(), emserr::kBadHandle);  // freed twice
  EXPECT_EQ(Call(0x42).bx, 64);
  EXPECT_EQ(Call(0x4B).bx, 1);
}

TEST_F(EmsTest, HandlesRunOut) {
  config.emsKB = 4096;
  Remake();
  for (int i = 1; i < EmsDriver::kHandles; ++i) Alloc(1);
  EXPECT_EQ(Call(0x43, 1).ah(), emserr::kNoHandles);
}

TEST_F(EmsTest, TheFrameShowsTheMappedPage) {
  const uint16_t h = Alloc(3);
  ASSERT_EQ(Map(h, 0, 0), 0);
  Mem().Fill(kFrame, 0xA0, kPage);
  ASSERT_EQ(Map(h, 1, 0), 0);  // page 0's bytes go out, page 1's come in
  EXPECT_EQ(Mem().ReadB(kFrame), 0);
  Mem().Fill(kFrame + 100, 0xA1, 10);
  ASSERT_EQ(Map(h, 0, 2), 0);  // page 0 in physical page 2
  EXPECT_EQ(Mem().ReadB(kFrame + 2 * kPage), 0xA0);
  EXPECT_EQ(Mem().ReadB(kFrame + 3 * kPage - 1), 0xA0);
  ASSERT_EQ(Map(h, 1, 3), 0);  // page 1, still mapped in 0 as well: its latest bytes
  EXPECT_EQ(Mem().ReadB(kFrame + 3 * kPage + 100), 0xA1);

  std::vector<uint8_t> page(kPage);
  ASSERT_TRUE(Driver().ReadPage(h, 0, page.data()));
  EXPECT_EQ(page[kPage - 1], 0xA0);
  ASSERT_TRUE(Driver().ReadPage(h, 2, page.data()));
  EXPECT_EQ(page[0], 0);

  // Unmapping keeps what was written.
  ASSERT_EQ(Map(h, 0xFFFF, 2), 0);
  EXPECT_EQ(Driver().MappedHandle(2), EmsDriver::kUnmapped);
  ASSERT_EQ(Map(h, 0, 1), 0);
  EXPECT_EQ(Mem().ReadB(kFrame + kPage + 5), 0xA0);

  EXPECT_EQ(Map(h, 3, 0), emserr::kBadLogicalPage);
  EXPECT_EQ(Map(h, 0, 4), emserr::kBadPhysicalPage);
  EXPECT_EQ(Map(99, 0, 0), emserr::kBadHandle);
}

TEST_F(EmsTest, MappingThePageAlreadyThereKeepsItsLatestBytes) {
  const uint16_t h = Alloc(2);
  ASSERT_EQ(Map(h, 0, 0), 0);
  Mem().Fill(kFrame, 0xB1, kPage);
  ASSERT_EQ(Map(h, 0, 0), 0);  // the page already there
  EXPECT_EQ(Mem().ReadB(kFrame + kPage - 1), 0xB1);
  ASSERT_EQ(Map(h, 1, 0), 0);
  ASSERT_EQ(Map(h, 0, 0), 0);
  EXPECT_EQ(Mem().ReadB(kFrame + 7), 0xB1);

  // The page also in physical page 2, written there: mapping it again into page 0 shows
  // those latest bytes, not the older ones page 0 still holds.
  ASSERT_EQ(Map(h, 0, 2), 0);
  Mem().Fill(kFrame + 2 * kPage, 0xB2, 16);
  ASSERT_EQ(Map(h, 0, 0), 0);
  EXPECT_EQ(Mem().ReadB(kFrame), 0xB2);
  EXPECT_EQ(Mem().ReadB(kFrame + 16), 0xB1);
  std::vector<uint8_t> page(kPage);
  ASSERT_TRUE(Driver().ReadPage(h, 0, page.data()));
  EXPECT_EQ(page[15], 0xB2);
  EXPECT_EQ(page[16], 0xB1);
}

TEST_F(EmsTest, FreedPagesAreNotWrittenThroughAStaleMapping) {
  const uint16_t a = Alloc(1);
  ASSERT_EQ(Map(a, 0, 0), 0);
  Mem().Fill(kFrame, 0xEE, kPage);
  ASSERT_EQ(Call(0x45, 0, a).ah(), 0);
  EXPECT_EQ(Driver().MappedHandle(0), EmsDriver::kUnmapped);
  // The page goes to a new handle; mapping something else into physical page 0 must not
  // carry the dead handle's frame bytes into it.
  const uint16_t b = Alloc(2);
  ASSERT_EQ(Map(b, 1, 0), 0);
  ASSERT_EQ(Map(b, 0, 0), 0);
  EXPECT_EQ(Mem().ReadB(kFrame), 0);
}

TEST_F(EmsTest, TeardownPutsTheVectorBackAndClearsTheName) {
  const FarPtr before = GetIntVec(0x67);
  uint32_t header = 0;
  {
    EmsDriver second(config);
    header = uint32_t(second.vector().seg) << 4;
    EXPECT_EQ(GetIntVec(0x67), second.vector());
  }
  EXPECT_EQ(GetIntVec(0x67), before);
  EXPECT_EQ(Mem().ReadB(header + 10), 0);
  EXPECT_EQ(Call(0x40).ah(), 0);  // the machine's own driver answers again
}

}  // namespace
}  // namespace pane
