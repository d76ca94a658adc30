#include "vmem/VMXMS.h"

#include <algorithm>

#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "vmem/vmerror.h"

namespace pane {
namespace {

FarPtr g_entry;      // the driver's entry point; NilPtr until found
FarPtr g_moveBlock;  // 16 bytes of the unit's data: the move block handed to the driver
uint32_t g_moveBlockMachine = 0;  // the machine whose static data holds it

// The move block, placed once per machine: a second start-up in the same machine finds it
// again instead of taking another 16 bytes of the program's data.
FarPtr MoveBlock() {
  if (g_moveBlock.IsNil() || g_moveBlockMachine != MachineSerial()) {
    g_moveBlock = AllocStatic(16, 2);
    g_moveBlockMachine = MachineSerial();
  }
  return g_moveBlock;
}

bool HaveEntry() {
  return !g_entry.IsNil() || XMMInstalled();
}

// Calls the driver with r; 0 when it answers AX 1, else 7000 + BL.
uint16_t CallXms(Registers& r) {
  if (!HaveEntry()) return VMM_XMS;
  CallFar(g_entry, r);
  return r.ax == 1 ? 0 : uint16_t(VMM_XMS + r.bl());
}

uint8_t Bcd(uint8_t v, int shift) {
  return uint8_t('0' + ((v >> shift) & 0x0F));
}

}  // namespace

bool XMMInstalled() {
  Registers r;
  r.ax = 0x4300;
  Intr(0x2F, r);
  g_entry = NilPtr;
  if (r.al() != 0x80) return false;
  r = Registers{};
  r.ax = 0x4310;
  Intr(0x2F, r);
  g_entry = FarPtr(r.es, r.bx);
  return !g_entry.IsNil();
}

uint16_t GetXMSVersionNumber(PString<4>& s) {
  if (!HaveEntry()) return VMM_XMS;
  Registers r;
  r.set_ah(0x00);
  CallFar(g_entry, r);
  const char text[4] = {char(Bcd(r.ah(), 0)), '.', char(Bcd(r.al(), 4)), char(Bcd(r.al(), 0))};
  s = std::string_view(text, 4);
  return 0;
}

uint16_t XMSBytesAvailable(int32_t& largest, int32_t& total) {
  largest = 0;
  total = 0;
  if (!HaveEntry()) return VMM_XMS;
  Registers r;
  r.set_ah(0x08);
  r.set_bl(0);
  CallFar(g_entry, r);
  largest = int32_t(r.ax) * 1024;
  total = int32_t(r.dx) * 1024;
  return r.bl() ? uint16_t(VMM_XMS + r.bl()) : 0;
}

uint16_t AllocateExtendedMemoryBytes(int32_t bytes, uint16_t& handle) {
  const int64_t kb = (std::max<int64_t>(bytes, 0) + 1023) / 1024;
  if (kb > 0xFFFF) return HaveEntry() ? uint16_t(VMM_XMS + 0xA0) : VMM_XMS;  // never that much
  Registers r;
  r.set_ah(0x09);
  r.dx = uint16_t(kb);
  const uint16_t status = CallXms(r);
  if (status == 0) handle = r.dx;
  return status;
}

uint16_t DeallocateExtendedMemoryBytes(uint16_t handle) {
  Registers r;
  r.set_ah(0x0A);
  r.dx = handle;
  return CallXms(r);
}

uint16_t MoveExtMemBlockXMS(const ExtMemMoveStruct& move) {
  if (!HaveEntry()) return VMM_XMS;
  const FarPtr block = MoveBlock();
  // The driver reads the block from conventional memory, byte by byte as laid out there.
  const uint32_t at = block.Linear();
  Memory& mem = Mem();
  mem.WriteD(at, uint32_t(move.Length));
  mem.WriteW(at + 4, move.SourceHandle);
  mem.WriteD(at + 6, uint32_t(move.SourceOffset));
  mem.WriteW(at + 10, move.DestHandle);
  mem.WriteD(at + 12, uint32_t(move.DestOffset));
  Registers r;
  r.set_ah(0x0B);
  r.ds = block.seg;
  r.si = block.ofs;
  return CallXms(r);
}

uint16_t AllocateUpperMemoryBlocks(int32_t bytes, uint16_t& segment, int32_t& size) {
  const int64_t paras = (std::max<int64_t>(bytes, 0) + 15) / 16;
  Registers r;
  r.set_ah(0x10);
  r.dx = uint16_t(std::min<int64_t>(paras, 0xFFFF));
  const uint16_t status = CallXms(r);
  if (status == 0) {
    segment = r.bx;
    size = int32_t(r.dx) * 16;
  }
  return status;
}

uint16_t UpperMemoryBytesAvailable(int32_t& bytes) {
  bytes = 0;
  Registers r;
  r.set_ah(0x10);
  r.dx = 0xF000;
  const uint16_t status = CallXms(r);
  if (status == 0) {  // granted after all: give it back, its size is the answer
    bytes = int32_t(r.dx) * 16;
    DeallocateUpperMemoryBlocks(r.bx);
    return 0;
  }
  if (status == VMM_XMS + 0xB0) {  // a smaller block is available: DX paragraphs
    bytes = int32_t(r.dx) * 16;
    return 0;
  }
  return status;
}

uint16_t DeallocateUpperMemoryBlocks(uint16_t segment) {
  Registers r;
  r.set_ah(0x11);
  r.dx = segment;
  return CallXms(r);
}

void VMXMSInit() {
  g_entry = NilPtr;
}

}  // namespace pane
