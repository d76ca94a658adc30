// The XMS driver: detection through 2Fh, extended memory blocks and their accounting, moves
// with every range checked, locks, upper memory blocks, and the driver's teardown.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/devices/Xms.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

class XmsTest : public testing::MachineTest {
 protected:
  XmsTest() { config.umbKB = 64; }

  FarPtr Entry() {
    Registers r;
    r.ax = 0x4310;
    Intr(0x2F, r);
    return FarPtr(r.es, r.bx);
  }
  Registers Call(uint8_t fn, uint16_t dx = 0) {
    Registers r;
    r.set_ah(fn);
    r.dx = dx;
    CallFar(Entry(), r);
    return r;
  }
  uint16_t Alloc(uint16_t kb) {
    const Registers r = Call(0x09, kb);
    EXPECT_EQ(r.ax, 1) << "allocating " << kb << " KB";
    return r.dx;
  }
  // Function 0Bh with the move block at 2000:0000.
  Registers Move(uint32_t length, uint16_t sh, uint32_t so, uint16_t dh, uint32_t dof) {
    const uint32_t at = 0x20000;
    Mem().WriteD(at, length);
    Mem().WriteW(at + 4, sh);
    Mem().WriteD(at + 6, so);
    Mem().WriteW(at + 10, dh);
    Mem().WriteD(at + 12, dof);
    Registers r;
    r.set_ah(0x0B);
    r.ds = 0x2000;
    r.si = 0;
    CallFar(Entry(), r);
    return r;
  }
  XmsDriver& Driver() { return machine->Get<XmsDriver>(); }
};

TEST_F(XmsTest, FoundThroughMultiplexWithItsVersion) {
  Registers r;
  r.ax = 0x4300;
  Intr(0x2F, r);
  EXPECT_EQ(r.al(), 0x80);
  EXPECT_EQ(Entry(), Driver().entry());
  r = Call(0x00);
  EXPECT_EQ(r.ax, 0x0300);
  EXPECT_EQ(r.dx, 0);  // no HMA
  EXPECT_EQ(Call(0x01).bl(), xmserr::kNoHma);
  EXPECT_EQ(Call(0x0F).bl(), xmserr::kNotImplemented);
}

TEST(XmsAbsentTest, NoDriverWithoutExtendedMemory) {
  MachineConfig c;
  c.clock = ClockMode::Virtual;
  c.echoConsole = false;
  c.xmsKB = 0;
  c.umbKB = 64;
  Machine m(c);
  Registers r;
  r.ax = 0x4300;
  Intr(0x2F, r);
  EXPECT_NE(r.al(), 0x80);
  EXPECT_EQ(m.Find<XmsDriver>(), nullptr);
}

TEST_F(XmsTest, BlocksAreTakenAndGivenBackInKB) {
  Registers r = Call(0x08);
  EXPECT_EQ(r.ax, 4096);
  EXPECT_EQ(r.dx, 4096);
  const uint16_t a = Alloc(1000);
  const uint16_t b = Alloc(1000);
  EXPECT_NE(a, 0);
  EXPECT_NE(a, b);
  ASSERT_EQ(Call(0x0A, a).ax, 1);
  r = Call(0x08);
  EXPECT_EQ(r.ax, 2096);  // the gap left by a is smaller than the top
  EXPECT_EQ(r.dx, 3096);
  EXPECT_EQ(Call(0x0A, a).bl(), xmserr::kBadHandle);  // freed twice
  EXPECT_EQ(Call(0x0A, 0x1234).bl(), xmserr::kBadHandle);

  // 0Eh: lock count, free handles, size.
  r = Call(0x0E, b);
  EXPECT_EQ(r.ax, 1);
  EXPECT_EQ(r.bh(), 0);
  EXPECT_EQ(r.bl(), XmsDriver::kHandles - 1);
  EXPECT_EQ(r.dx, 1000);

  // Everything taken: 08h reports A0h, allocation fails with it.
  Alloc(1000);
  Alloc(2096);
  r = Call(0x08);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.dx, 0);
  EXPECT_EQ(r.bl(), xmserr::kNoMemory);
  r = Call(0x09, 1);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), xmserr::kNoMemory);
}

TEST_F(XmsTest, HandlesRunOut) {
  for (int i = 0; i < XmsDriver::kHandles; ++i) Alloc(1);
  const Registers r = Call(0x09, 1);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), xmserr::kNoHandles);
}

TEST_F(XmsTest, LockedBlockCannotBeFreed) {
  const uint16_t h = Alloc(4);
  EXPECT_EQ(Call(0x0D, h).bl(), xmserr::kNotLocked);
  EXPECT_EQ(Call(0x0C, h).ax, 1);
  EXPECT_EQ(Call(0x0E, h).bh(), 1);
  EXPECT_EQ(Call(0x0A, h).bl(), xmserr::kLocked);
  EXPECT_EQ(Call(0x0D, h).ax, 1);
  EXPECT_EQ(Call(0x0A, h).ax, 1);
}

TEST_F(XmsTest, MovesBetweenConventionalMemoryAndBlocks) {
  const uint16_t h = Alloc(2);
  uint32_t size = 0;
  uint8_t* block = Driver().BlockData(h, size);
  ASSERT_EQ(size, 2048u);
  for (int i = 0; i < 64; ++i) Mem().WriteB(0x30000 + i, uint8_t(i + 1));

  // Conventional 3000:0000 to the block at offset 1001 (odd offsets are fine).
  Registers r = Move(64, 0, FarPtr(0x3000, 0).Packed(), h, 1001);
  ASSERT_EQ(r.ax, 1);
  EXPECT_EQ(block[1000], 0);
  EXPECT_EQ(block[1001], 1);
  EXPECT_EQ(block[1064], 64);
  EXPECT_EQ(block[1065], 0);
  // Back to 4000:0003, and within the block.
  ASSERT_EQ(Move(64, h, 1001, 0, FarPtr(0x4000, 3).Packed()).ax, 1);
  EXPECT_EQ(Mem().ReadB(0x40003), 1);
  EXPECT_EQ(Mem().ReadB(0x40042), 64);
  ASSERT_EQ(Move(2, h, 1001, h, 0).ax, 1);
  EXPECT_EQ(block[0], 1);
  EXPECT_EQ(block[1], 2);
  ASSERT_EQ(Move(0, h, 2048, h, 2048).ax, 1);  // nothing to move at the very end
}

// The screen's change count sees a move into the video window as it sees any write there.
TEST_F(XmsTest, AMoveIntoVideoMemoryMovesTheVideoWriteCount) {
  const uint16_t h = Alloc(1);
  uint64_t count = Mem().VideoWindowWrites();
  ASSERT_EQ(Move(16, h, 0, 0, FarPtr(0x3000, 0).Packed()).ax, 1);
  ASSERT_EQ(Move(16, 0, FarPtr(0xB800, 0).Packed(), h, 0).ax, 1);  // out of it: a read
  EXPECT_EQ(Mem().VideoWindowWrites(), count);
  ASSERT_EQ(Move(16, h, 0, 0, FarPtr(0x9FFF, 0x000E).Packed()).ax, 1);  // from below into it
  EXPECT_NE(Mem().VideoWindowWrites(), count);
  count = Mem().VideoWindowWrites();
  ASSERT_EQ(Move(16, h, 0, 0, FarPtr(0xB800, 0).Packed()).ax, 1);
  EXPECT_NE(Mem().VideoWindowWrites(), count);
}

TEST_F(XmsTest, MovesAreRefusedBeforeAnyByteMoves) {
  const uint16_t h = Alloc(1);
  uint32_t size = 0;
  uint8_t* block = Driver().BlockData(h, size);
  Mem().Fill(0x30000, 0x5A, 1024);
  const uint32_t conv = FarPtr(0x3000, 0).Packed();
  const uint32_t top = FarPtr(0xFFFF, 0xFFF8).Packed();  // 24 bytes below the end
  struct Case {
    uint32_t length;
    uint16_t sh;
    uint32_t so;
    uint16_t dh;
    uint32_t dof;
    uint8_t error;
  } cases[] = {
      {63, 0, conv, h, 0, xmserr::kBadLength},  // odd length
      {2, 0x7777, 0, h, 0, xmserr::kBadSourceHandle},
      {2, 0, conv, 0x7777, 0, xmserr::kBadDestHandle},
      {2, h, 1025, 0, conv, xmserr::kBadSourceOffset},  // offset beyond the block
      {2, 0, conv, h, 1025, xmserr::kBadDestOffset},
      {1026, 0, conv, h, 0, xmserr::kBadLength},  // runs past the block's end
      {4, 0, conv, h, 1022, xmserr::kBadLength},
      {32, 0, top, h, 0, xmserr::kBadSourceOffset},  // runs past the address space
      {32, h, 0, 0, top, xmserr::kBadDestOffset},
  };
  for (const Case& c : cases) {
    const Registers r = Move(c.length, c.sh, c.so, c.dh, c.dof);
    EXPECT_EQ(r.ax, 0) << "length " << c.length;
    EXPECT_EQ(r.bl(), c.error) << "length " << c.length;
  }
  for (uint32_t i = 0; i < size; ++i) ASSERT_EQ(block[i], 0) << i;
}

TEST_F(XmsTest, UpperMemoryBlocks) {
  // F000h paragraphs cannot be had: B0h with the largest block in DX.
  Registers r = Call(0x10, 0xF000);
  EXPECT_EQ(r.ax, 0);
  EXPECT_EQ(r.bl(), xmserr::kSmallerUmb);
  EXPECT_EQ(r.dx, 64 * 64);
  r = Call(0x10, 1000);
  ASSERT_EQ(r.ax, 1);
  EXPECT_EQ(r.bx, memmap::kUmbSeg);
  EXPECT_EQ(r.dx, 1000);
  r = Call(0x10, 3096);
  ASSERT_EQ(r.ax, 1);
  EXPECT_EQ(r.bx, memmap::kUmbSeg + 1000);
  r = Call(0x10, 1);
  EXPECT_EQ(r.bl(), xmserr::kNoUmb);  // all taken
  EXPECT_EQ(Call(0x11, memmap::kUmbSeg + 1).bl(), xmserr::kBadUmb);
  EXPECT_EQ(Call(0x11, memmap::kUmbSeg).ax, 1);
  r = Call(0x10, 0xF000);
  EXPECT_EQ(r.dx, 1000);
  EXPECT_EQ(Call(0x11, memmap::kUmbSeg).bl(), xmserr::kBadUmb);  // released twice
}

TEST_F(XmsTest, UpperMemoryStopsBelowThePageFrame) {
  config.umbKB = 200;
  Remake();
  EXPECT_EQ(Driver().UmbParagraphs(), uint32_t(memmap::kUmbEndSeg - memmap::kUmbSeg));
  config.umbKB = 0;
  Remake();
  EXPECT_EQ(Call(0x10, 0xF000).bl(), xmserr::kNoUmb);
}

TEST_F(XmsTest, TeardownPutsTheVectorBackAndRemovesTheEntry) {
  const FarPtr before = GetIntVec(0x2F);
  FarPtr entry;
  {
    XmsDriver second(config);
    entry = second.entry();
    EXPECT_NE(GetIntVec(0x2F), before);
    EXPECT_TRUE(HasRoutine(entry));
  }
  EXPECT_EQ(GetIntVec(0x2F), before);
  EXPECT_FALSE(HasRoutine(entry));
  EXPECT_EQ(Entry(), Driver().entry());  // the machine's own driver answers again
}

}  // namespace
}  // namespace pane
