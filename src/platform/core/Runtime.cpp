#include "platform/core/Runtime.h"

#include <algorithm>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Pit.h"

namespace pane {

ExitProcedure ExitProc = nullptr;
int ExitCode = 0;
int g_runError = 0;

FarPtr HeapOrg, HeapPtr, HeapEnd, FreeList;
HeapErrorFunc HeapError = nullptr;
uint32_t RandSeed = 0;

namespace {

constexpr uint32_t kStaticStart = (uint32_t(memmap::kProgramSeg) << 4) + 0x1000;
constexpr uint32_t kStaticEnd = uint32_t(memmap::kHeapSeg) << 4;
uint32_t g_staticNext = kStaticStart;
uint32_t g_consoleBuffer = 0;
constexpr uint32_t kConsoleBufferSize = 256;
uint32_t g_machinesMade = 0;

constexpr uint32_t kGrain = 8;
// A size of 13 becomes 16. The smallest block is 8 bytes, just enough for the node it must hold
// once freed.
uint32_t RoundUp(uint32_t size) { return (size + kGrain - 1) & ~(kGrain - 1); }

// A free block keeps its next link (far pointer) and its size in its first 8 bytes. A node
// wholly inside the address space is read and written with one bounds check; one reaching
// past its end (a damaged link) goes through the checked accesses, as every access did.
struct Node {
  FarPtr next;
  uint32_t size;
};
Node NodeAt(const Memory& m, uint32_t block) {
  if (block <= memmap::kSize - 8) [[likely]] {
    const uint8_t* b = m.Data() + block;
    const auto d = [b](int i) {
      return uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 | uint32_t(b[i + 3]) << 24;
    };
    return {FarPtr::Unpack(d(0)), d(4)};
  }
  return {FarPtr::Unpack(m.ReadD(block)), m.ReadD(block + 4)};
}
void SetNode(Memory& m, uint32_t block, FarPtr next, uint32_t size) {
  m.WriteD(block, next.Packed());
  m.WriteD(block + 4, size);
}
void SetNext(Memory& m, uint32_t block, FarPtr next) { m.WriteD(block, next.Packed()); }

// Takes n bytes (a multiple of 8) from the free list or the top area; 0 when none fits.
uint32_t TakeBlock(uint32_t n) {
  Memory& m = Mem();
  FarPtr prev = NilPtr;
  for (FarPtr cur = FreeList; !cur.IsNil();) {
    const uint32_t at = cur.Linear();
    const Node node = NodeAt(m, at);
    if (node.size < n) {
      prev = cur;
      cur = node.next;
      continue;
    }
    FarPtr next = node.next;
    if (node.size > n) {
      const FarPtr rest = FarPtr::FromLinear(at + n);
      SetNode(m, rest.Linear(), next, node.size - n);
      next = rest;
    }
    if (prev.IsNil()) FreeList = next;
    else SetNext(m, prev.Linear(), next);
    return at;
  }
  const uint32_t top = HeapPtr.Linear();
  const uint32_t end = HeapEnd.Linear();
  if (end >= top && end - top >= n) {
    HeapPtr = FarPtr::FromLinear(top + n);
    return top;
  }
  return 0;
}

}  // namespace

void ResetRuntime() {
  detail::g_machineSerial = ++g_machinesMade;
  ExitProc = nullptr;
  ExitCode = 0;
  g_runError = 0;
  HeapError = nullptr;
  RandSeed = 0;
  g_staticNext = kStaticStart;
  g_consoleBuffer = 0;
  const uint32_t conv = std::clamp<uint32_t>(TheMachine().config().conventionalKB, 64, 640) * 1024;
  HeapOrg = FarPtr(memmap::kHeapSeg, 0);
  HeapPtr = HeapOrg;
  HeapEnd = FarPtr::FromLinear(std::max(conv, HeapOrg.Linear()));
  FreeList = NilPtr;
}

void RuntimeStart() { g_runError = 0; }

void Halt(int code) {
  ExitCode = code;
  // The exception must travel through the program's own frames, so a catch-all handler there that
  // does not rethrow would cancel the halt.
  throw HaltSignal{code};
}

void RunError(int code) {
  g_runError = code;
  Halt(code);
}

void* GetMem(uint32_t size) {
  // Nothing is reserved for size 0, and FreeMem ignores such a block in turn.
  if (size == 0) return HostPtr(HeapPtr);
  const uint32_t n = RoundUp(size);
  for (;;) {
    if (const uint32_t at = TakeBlock(n)) return HostPtr(at);
    // The handler sees the unrounded size. A retry searches again from the list head, so a handler
    // that keeps answering retry without freeing memory keeps this loop going.
    const int answer = HeapError ? HeapError(size) : kHeapErrorFail;
    if (answer == kHeapErrorRetry) continue;
    if (answer == kHeapErrorNil) return nullptr;
    RunError(203);  // heap overflow
  }
}

void FreeMem(void* p, uint32_t size) {
  if (size == 0 || !p) return;
  const uint32_t n = RoundUp(size);
  Memory& m = Mem();
  const auto* host = static_cast<const uint8_t*>(p);
  if (host < m.Data() || host >= m.Data() + memmap::kSize) RunError(204);
  uint32_t start = uint32_t(host - m.Data());
  uint32_t end = start + n;
  const uint32_t org = HeapOrg.Linear();
  if (start < org || end > HeapPtr.Linear() || (start - org) % kGrain) RunError(204);
  // Find the free blocks around it, refusing a block that overlaps one (freed twice).
  FarPtr prev = NilPtr, prevPrev = NilPtr, next = FreeList;
  uint32_t prevSize = 0;
  Node nextNode{};
  if (!next.IsNil()) nextNode = NodeAt(m, next.Linear());
  while (!next.IsNil() && next.Linear() < start) {
    prevPrev = prev;
    prev = next;
    prevSize = nextNode.size;
    next = nextNode.next;
    if (!next.IsNil()) nextNode = NodeAt(m, next.Linear());
  }
  if (!prev.IsNil() && prev.Linear() + prevSize > start) RunError(204);
  if (!next.IsNil() && next.Linear() < end) RunError(204);
  // Merge with the following free block, then with the preceding one.
  FarPtr after = next;
  if (!next.IsNil() && next.Linear() == end) {
    end += nextNode.size;
    after = nextNode.next;
  }
  if (!prev.IsNil() && prev.Linear() + prevSize == start) {
    // prev is replaced by the merged block: its predecessor is relinked.
    start = prev.Linear();
    prev = prevPrev;
  }
  if (end == HeapPtr.Linear()) {
    // The block reaches the top area: the top area grows down instead.
    HeapPtr = FarPtr::FromLinear(start);
    if (prev.IsNil()) FreeList = NilPtr;  // after is nil: nothing lies above the top
    else SetNext(m, prev.Linear(), NilPtr);
    return;
  }
  const FarPtr block = FarPtr::FromLinear(start);
  SetNode(m, start, after, end - start);
  if (prev.IsNil()) FreeList = block;
  else SetNext(m, prev.Linear(), block);
}

uint32_t MaxAvail() {
  const uint32_t top = HeapPtr.Linear(), end = HeapEnd.Linear();
  uint32_t best = end > top ? end - top : 0;
  const Memory& m = Mem();
  for (FarPtr c = FreeList; !c.IsNil();) {
    const Node node = NodeAt(m, c.Linear());
    best = std::max(best, node.size);
    c = node.next;
  }
  return best;
}

uint32_t MemAvail() {
  const uint32_t top = HeapPtr.Linear(), end = HeapEnd.Linear();
  uint32_t total = end > top ? end - top : 0;
  const Memory& m = Mem();
  for (FarPtr c = FreeList; !c.IsNil();) {
    const Node node = NodeAt(m, c.Linear());
    total += node.size;
    c = node.next;
  }
  return total;
}

FarPtr AllocStatic(uint32_t size, uint32_t align) {
  if (align == 0) align = 1;
  // Division lets align be other than a power of two; 0x2105 aligned to 16 gives 0x2110.
  const uint32_t at = (g_staticNext + align - 1) / align * align;
  // The second comparison catches a size so large that the sum wraps.
  if (at + size > kStaticEnd || at + size < at) MachineFault("the program's static data does not fit its segment");
  g_staticNext = at + size;
  return FarPtr::FromLinear(at);
}

namespace detail {
uint32_t g_machineSerial = 0;
}

uint8_t* PlaceStatic(const void* bytes, uint32_t size, uint32_t align) {
  const FarPtr at = AllocStatic(size, align);
  Mem().Write(at.Linear(), bytes, size);
  return HostPtr(at);
}

void Write(std::string_view s) {
  if (!g_consoleBuffer) g_consoleBuffer = AllocStatic(kConsoleBufferSize).Linear();
  while (!s.empty()) {
    // DOS reads the text from DS:DX, so it passes through a buffer in simulated memory; 600 bytes
    // go out as 256, 256 and 88.
    const uint32_t n = uint32_t(std::min<std::size_t>(s.size(), kConsoleBufferSize));
    Mem().Write(g_consoleBuffer, s.data(), n);
    Registers r;
    r.ax = 0x4000;
    r.bx = 1;
    r.cx = uint16_t(n);
    const FarPtr buf = FarPtr::FromLinear(g_consoleBuffer);
    r.ds = buf.seg;
    r.dx = buf.ofs;
    Intr(0x21, r);
    s.remove_prefix(n);
  }
}

void WriteLn(std::string_view s) {
  Write(s);
  Write("\r\n");
}

void Randomize() {
  Registers r;
  r.ax = 0x2C00;  // DOS get time: CH hour, CL minute, DH second, DL hundredths
  Intr(0x21, r);
  // 13:45:30.25 gives the seed 0x0D2D1E19. Exactly midnight gives 0, and the BIOS tick count is
  // used then.
  RandSeed = (uint32_t(r.cx) << 16) | r.dx;
  if (RandSeed == 0) RandSeed = PeekD(memmap::kBiosDataSeg, 0x6C);
}

uint32_t Random(uint32_t range) {
  RandSeed = RandSeed * 134775813u + 1;
  // The seed acts as a fraction of 2^32: 0x80000000 with range 6 gives 3, and the result stays
  // below a nonzero range.
  return uint32_t((uint64_t(RandSeed) * range) >> 32);
}

void Delay(uint32_t ms) {
  Pit& pit = TheMachine().pit();
  // The deadline is in machine time. The virtual clock moves in whole ticks, so there even 10 ms
  // lasts until the next tick.
  const double until = pit.Elapsed() + ms / 1000.0;
  while (pit.Elapsed() < until) WaitForInterrupt();
}

void Sound(uint32_t hz) {
  // The divisor must fit 16 bits: 18 Hz would need 66287, while 19 Hz needs 62799.
  if (hz < 19) hz = 19;
  const uint32_t divisor = 1193182u / hz;
  OutPort(0x43, 0xB6);  // channel 2, square wave, low then high byte
  OutPort(0x42, uint8_t(divisor));
  OutPort(0x42, uint8_t(divisor >> 8));
  // Reading the port first keeps its other bits; NoSound clears just these two.
  OutPort(0x61, uint8_t(InPort(0x61) | 0x03));  // gate the channel to the speaker
}

void NoSound() { OutPort(0x61, uint8_t(InPort(0x61) & ~0x03)); }

}  // namespace pane
