// The machine's core: memory and far pointers, the vector table and interrupts, the
// interrupt controller's delivery rule, the runtime heap, exit procedures and Halt.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

TEST(FarPtrTest, LinearAndNormalized) {
  EXPECT_EQ(FarPtr(0x1234, 0x0010).Linear(), 0x12350u);
  EXPECT_EQ(FarPtr(0xFFFF, 0xFFFF).Linear(), 0x10FFEFu);
  const FarPtr n = FarPtr(0x1000, 0x1234).Normalized();
  EXPECT_EQ(n.seg, 0x1123);
  EXPECT_EQ(n.ofs, 0x4);
  EXPECT_EQ(FarPtr::Unpack(FarPtr(0xB800, 0x0002).Packed()), FarPtr(0xB800, 0x0002));
}

TEST_F(MachineTest, MemoryAccessIsBoundedAndHostPointersRoundTrip) {
  PokeW(0xFFFF, 0xFFFE, 0xBEEF);  // the last word the segment arithmetic can reach
  EXPECT_EQ(PeekW(0xFFFF, 0xFFFE), 0xBEEF);
  Mem().WriteB(memmap::kSize, 1);  // beyond the space: refused, no host write
  EXPECT_EQ(Mem().ReadB(memmap::kSize), 0);
  EXPECT_EQ(HostPtr(memmap::kSize), nullptr);
  uint8_t* p = HostPtr(FarPtr(0x2000, 0x0013));
  EXPECT_EQ(FarOf(p), FarPtr(0x2001, 0x0003));
  EXPECT_EQ(FarOf(nullptr), NilPtr);
}

// A byte, word or double word moves the video window's write count exactly when one of its
// bytes lies in A0000h..BFFFFh; a word or double word is stored little-endian, and the part
// of one that reaches past the address space is refused.
TEST_F(MachineTest, WritesCountWhereAByteOfThemLiesInTheVideoWindow) {
  struct Case {
    uint32_t at;
    int width;
    bool counts;
  };
  const Case cases[] = {
      {0x9FFFF, 1, false}, {0xA0000, 1, true},  {0xBFFFF, 1, true},  {0xC0000, 1, false},
      {0x9FFFE, 2, false}, {0x9FFFF, 2, true},  {0xBFFFF, 2, true},  {0xC0000, 2, false},
      {0x9FFFC, 4, false}, {0x9FFFD, 4, true},  {0xBFFFF, 4, true},  {0xC0000, 4, false},
      {0xB0000, 4, true},  {memmap::kSize - 2, 4, false},
  };
  Memory& m = Mem();
  for (const Case& c : cases) {
    const uint64_t before = m.VideoWindowWrites();
    if (c.width == 1) m.WriteB(c.at, 0x11);
    if (c.width == 2) m.WriteW(c.at, 0x2211);
    if (c.width == 4) m.WriteD(c.at, 0x44332211);
    EXPECT_EQ(m.VideoWindowWrites() != before, c.counts) << std::hex << c.at << " width " << c.width;
    for (int i = 0; i < c.width && c.at + i < memmap::kSize; ++i)
      EXPECT_EQ(m.ReadB(c.at + i), 0x11 * (i + 1)) << std::hex << c.at << " byte " << i;
  }
  EXPECT_EQ(m.ReadB(memmap::kSize), 0);
}

TEST_F(MachineTest, VectorsNameRoutinesIretOrNothing) {
  int calls = 0;
  const FarPtr h = InstallRoutine(CodeArea::Program, [&](Registers& r) {
    ++calls;
    r.bx = 0x1234;
  });
  EXPECT_NE(PeekB(h.seg, h.ofs), kIretOpcode);
  SetIntVec(0x60, h);
  EXPECT_EQ(PeekD(0, 0x60 * 4), h.Packed());  // stored in the table itself
  Registers r;
  Intr(0x60, r);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(r.bx, 0x1234);

  // An empty vector and one at a bare IRET both return with the registers unchanged.
  SetIntVec(0x61, NilPtr);
  SetIntVec(0x62, IretAddress());
  EXPECT_EQ(PeekB(IretAddress().seg, IretAddress().ofs), kIretOpcode);
  Registers q;
  q.ax = 7;
  Intr(0x61, q);
  Intr(0x62, q);
  EXPECT_EQ(q.ax, 7);

  // The DOS services get and set vectors too.
  Registers s;
  s.ax = 0x2563;
  s.ds = h.seg;
  s.dx = h.ofs;
  Intr(0x21, s);
  EXPECT_EQ(GetIntVec(0x63), h);
  s = {};
  s.ax = 0x3563;
  Intr(0x21, s);
  EXPECT_EQ(FarPtr(s.es, s.bx), h);
}

TEST_F(MachineTest, HookChainsToThePreviousHandler) {
  std::vector<int> order;
  SetIntVec(0x60, InstallRoutine(CodeArea::Bios, [&](Registers&) { order.push_back(1); }));
  const FarPtr old = GetIntVec(0x60);
  SetIntVec(0x60, InstallRoutine(CodeArea::Program, [&, old](Registers& r) {
    order.push_back(2);
    CallInterrupt(old, r);
  }));
  Registers r;
  Intr(0x60, r);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(MachineTest, IrqWaitsForTheInterruptFlagAndEndOfInterrupt) {
  std::vector<int> seen;
  bool ack = false;
  SetIntVec(0x09, InstallRoutine(CodeArea::Bios, [&](Registers&) {
    seen.push_back(1);
    EXPECT_FALSE(InterruptsEnabled());  // a hardware interrupt runs with IF clear
    if (ack) OutPort(0x20, 0x20);
  }));
  SetIntVec(0x08, InstallRoutine(CodeArea::Bios, [&](Registers&) {
    seen.push_back(0);
    OutPort(0x20, 0x20);
  }));
  DisableInterrupts();
  RaiseIrq(1);
  EXPECT_FALSE(DeliverPendingInterrupts());
  EnableInterrupts();
  EXPECT_TRUE(DeliverPendingInterrupts());
  EXPECT_EQ(seen, std::vector<int>{1});
  // No EOI: line 1 stays in service and blocks itself and the lower lines, not the timer.
  EXPECT_TRUE(IrqInService(1));
  RaiseIrq(1);
  RaiseIrq(0);
  DeliverPendingInterrupts();
  EXPECT_EQ(seen, (std::vector<int>{1, 0}));
  EXPECT_TRUE(IrqPending(1));
  OutPort(0x20, 0x20);  // the late EOI lets it through
  ack = true;
  DeliverPendingInterrupts();
  EXPECT_EQ(seen, (std::vector<int>{1, 0, 1}));
  EXPECT_FALSE(IrqInService(1));
}

TEST_F(MachineTest, WaitForInterruptAdvancesTheVirtualClockOneTick) {
  int ticks = 0;
  SetIntVec(0x08, InstallRoutine(CodeArea::Bios, [&](Registers&) {
    ++ticks;
    OutPort(0x20, 0x20);
  }));
  for (int i = 0; i < 5; ++i) WaitForInterrupt();
  EXPECT_EQ(ticks, 5);
  EXPECT_EQ(machine->pit().RaisedTicks(), 5u);
}

TEST_F(MachineTest, HeapHandsOutFirstFitAndMergesOnRelease) {
  const uint32_t before = MemAvail();
  EXPECT_EQ(MaxAvail(), before);
  void* a = GetMem(100);
  void* b = GetMem(30);
  void* c = GetMem(8);
  EXPECT_EQ(LinearOf(b) - LinearOf(a), 104u);  // 8-byte grain
  EXPECT_EQ(MemAvail(), before - 104 - 32 - 8);
  FreeMem(b, 30);
  FreeMem(a, 100);  // merges with b's block: one free block of 136 bytes
  EXPECT_EQ(FreeList, FarOf(a));
  EXPECT_EQ(PeekD(FreeList.seg, FreeList.ofs + 4), 136u);
  void* d = GetMem(136);  // exact fit takes the merged block
  EXPECT_EQ(d, a);
  FreeMem(d, 136);
  FreeMem(c, 8);  // everything ends at the top: the top area takes it all back
  EXPECT_TRUE(FreeList.IsNil());
  EXPECT_EQ(HeapPtr, HeapOrg);
  EXPECT_EQ(MemAvail(), before);
}

// A release between two free blocks, the lower one not first in the list: the three become one
// entry, linked from the entry before them, and the list in memory keeps its order and ends.
TEST_F(MachineTest, HeapReleaseMergesWithBothNeighboursDeepInTheList) {
  void* b[6];
  for (void*& p : b) p = GetMem(16);
  FreeMem(b[0], 16);
  FreeMem(b[2], 16);
  FreeMem(b[4], 16);
  FreeMem(b[3], 16);
  ASSERT_EQ(FreeList, FarOf(b[0]));
  EXPECT_EQ(PeekD(FreeList.seg, FreeList.ofs + 4), 16u);
  const FarPtr second = FarPtr::Unpack(PeekD(FreeList.seg, FreeList.ofs));
  ASSERT_EQ(second, FarOf(b[2]));
  EXPECT_EQ(PeekD(second.seg, second.ofs + 4), 48u);
  EXPECT_TRUE(FarPtr::Unpack(PeekD(second.seg, second.ofs)).IsNil());
  EXPECT_EQ(Run([&] { FreeMem(b[3], 16); }), 204);  // lies inside the merged block
}

TEST_F(MachineTest, HeapExhaustionFollowsTheHeapErrorAnswer) {
  static int answer;
  static int calls;
  HeapError = [](uint32_t) {
    ++calls;
    if (answer == kHeapErrorRetry && calls == 1) {
      HeapEnd = FarPtr::FromLinear(HeapEnd.Linear() + 0);  // nothing freed: ask again
    }
    return calls > 1 && answer == kHeapErrorRetry ? kHeapErrorNil : answer;
  };
  answer = kHeapErrorNil;
  calls = 0;
  EXPECT_EQ(GetMem(MaxAvail() + 8), nullptr);
  answer = kHeapErrorRetry;
  calls = 0;
  EXPECT_EQ(GetMem(MaxAvail() + 8), nullptr);
  EXPECT_EQ(calls, 2);  // asked again after the retry answer
  answer = kHeapErrorFail;
  const uint32_t size = MaxAvail() + 8;
  EXPECT_EQ(Run([&] { GetMem(size); }), 203);
  EXPECT_NE(Console().find("Runtime error 203."), std::string::npos);
}

TEST_F(MachineTest, FreeingABadPointerIsARunTimeError) {
  void* a = GetMem(16);
  GetMem(16);
  FreeMem(a, 16);
  EXPECT_EQ(Run([&] { FreeMem(a, 16); }), 204);  // freed twice
}

TEST_F(MachineTest, ConventionalMemorySizeBoundsTheHeap) {
  config.conventionalKB = 256;
  Remake();
  EXPECT_EQ(HeapEnd.Linear(), 256u * 1024);
}

std::vector<int>* g_order;
ExitProcedure g_saveA, g_saveB;
void ExitA() {
  ExitProc = g_saveA;
  g_order->push_back(1);
}
void ExitB() {
  ExitProc = g_saveB;
  g_order->push_back(2);
  WriteLn("exit B");
}

TEST_F(MachineTest, HaltRunsExitProceduresLatestFirstAndKeepsTheLowByte) {
  std::vector<int> order;
  g_order = &order;
  const int status = Run([] {
    g_saveA = ExitProc;
    ExitProc = ExitA;
    g_saveB = ExitProc;
    ExitProc = ExitB;
    Halt(2500);
  });
  EXPECT_EQ(status, 2500 & 0xFF);
  EXPECT_EQ(status, 196);
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
  EXPECT_EQ(Console(), "exit B\r\n");
  EXPECT_EQ(Run([] {}), 0);  // returning from the program is a normal end
}

TEST_F(MachineTest, MachineFaultEndsTheRunWith255) {
  SetIntVec(0x60, FarPtr(0x3000, 0));  // no code there
  EXPECT_EQ(Run([] {
              Registers r;
              Intr(0x60, r);
            }),
            255);
}

// Whatever ends the program, the exit procedures run and the machine stops running; a fault
// that is not a Halt ends the run with 255.
TEST_F(MachineTest, AnyExceptionEndsTheRunThroughTheExitProcedures) {
  static int exits;
  static ExitProcedure saved;
  struct Case {
    const char* name;
    void (*body)();
    int status;
  };
  const Case cases[] = {
      {"runtime_error", [] { throw std::runtime_error("lost"); }, 255},
      {"not an exception class", [] { throw 7; }, 255},
      {"Halt", [] { Halt(9); }, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exits = 0;
    const int status = Run([&] {
      saved = ExitProc;
      ExitProc = [] {
        ExitProc = saved;
        ++exits;
      };
      c.body();
    });
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(machine->running());
  }
  // An exit procedure that fails ends itself; the ones installed before it still run.
  exits = 0;
  static ExitProcedure counting;
  EXPECT_EQ(Run([] {
              saved = ExitProc;
              ExitProc = [] {
                ExitProc = saved;
                ++exits;
              };
              counting = ExitProc;
              ExitProc = [] {
                ExitProc = counting;
                throw std::logic_error("exit failed");
              };
            }),
            255);
  EXPECT_EQ(exits, 1);
}

// The port table: a port nobody answers reads FFh and takes writes silently; a device gets
// the reads and writes of the ports it is attached to, and a later attach replaces it there.
TEST_F(MachineTest, PortsGoToTheDeviceAttachedToThem) {
  struct Probe : PortHandler {
    uint8_t In(uint16_t port) override { return uint8_t(port + tag); }
    void Out(uint16_t port, uint8_t v) override { writes.push_back((port << 8) | v); }
    uint8_t tag = 0;
    std::vector<int> writes;
  } a, b;
  a.tag = 1;
  b.tag = 2;
  EXPECT_EQ(InPort(0x300), 0xFF);
  OutPort(0x300, 1);
  AttachPort(0x300, a);
  AttachPort(0xFFFF, a);
  EXPECT_EQ(InPort(0x300), 0x01);
  EXPECT_EQ(InPort(0xFFFF), 0x00);
  EXPECT_EQ(InPortW(0x300), 0xFF01);  // 301h answers nothing
  OutPortW(0x2FF, 0x1234);
  EXPECT_EQ(a.writes, std::vector<int>{0x30012});
  AttachPort(0x300, b);
  EXPECT_EQ(InPort(0x300), 0x02);
  EXPECT_EQ(InPort(0xFFFF), 0x00);  // still a's
  EXPECT_EQ(InPort(0x21), 0x00);    // the interrupt controller's mask, all lines open
}

TEST_F(MachineTest, RandomIsDeterministicForASeed) {
  RandSeed = 42;
  const uint32_t a = Random(1000);
  RandSeed = 42;
  EXPECT_EQ(Random(1000), a);
  EXPECT_LT(a, 1000u);
  EXPECT_EQ(Random(0), 0u);
}

}  // namespace
}  // namespace pane

namespace pane {
namespace {

TEST_F(MachineTest, AHandlerThatEndsTheProgramLeavesTheInterruptFlagAsItWas) {
  SetIntVec(0x60, InstallRoutine(CodeArea::Program, [](Registers&) { Halt(3); }));
  bool flagInExit = false;
  static bool* seen;
  seen = &flagInExit;
  static ExitProcedure saved;
  EXPECT_EQ(Run([] {
              saved = ExitProc;
              ExitProc = [] {
                ExitProc = saved;
                *seen = InterruptsEnabled();
              };
              Registers r;
              Intr(0x60, r);
            }),
            3);
  EXPECT_TRUE(flagInExit);
}

}  // namespace
}  // namespace pane
