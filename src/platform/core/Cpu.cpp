/*
 * Keeps the processor and interrupt controller state of the machine and runs host routines where a
 * real machine would run code bytes. Installing a routine picks a free address in a code area and
 * files the routine under its linear address, where far calls and interrupts look it up. Port
 * access goes through a table from port number to device. Raising an IRQ only sets a bit; delivery
 * later picks a line that may run, marks it in service and calls through its vector. The handler
 * must end the interrupt itself, or that line and those of lower priority stay blocked.
 */
#include "platform/core/Cpu.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <vector>

#include "platform/core/Devices.h"
#include "platform/core/Machine.h"

namespace pane {

// The processor and interrupt controller state of the machine. The interrupt controllers
// answer their own ports (20h/21h master, A0h/A1h slave).
class Cpu : public Device, public PortHandler {
 public:
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  std::unordered_map<uint32_t, Routine> routines;
  // The port table: each port's slot in `portHandlers` (0: no device).
  std::array<uint8_t, 65536> portSlot{};
  // Entry 0 stays null, so a port nobody attached finds no device without a separate test.
  std::vector<PortHandler*> portHandlers{nullptr};
  // The next free offset in each area, indexed by the CodeArea value; kAreaSeg and kAreaEnd must
  // keep the same order.
  uint16_t nextOfs[3] = {0xE000, 0x0000, 0x0000};
  bool interruptFlag = true;
  uint16_t pending = 0;  // IRQ lines 0..15 raised and not yet delivered
  uint8_t masterIsr = 0, slaveIsr = 0;
  uint8_t masterImr = 0, slaveImr = 0;
};

namespace {

Cpu& TheCpu() { return *TheMachine().Find<Cpu>(); }

// Clears the in-service bit of the highest priority (lowest number) line, or line n.
void EndOfInterrupt(uint8_t& isr, int specific) {
  if (specific >= 0) {
    isr = uint8_t(isr & ~(1u << specific));
    return;
  }
  for (int i = 0; i < 8; ++i)
    if (isr & (1u << i)) {
      isr = uint8_t(isr & ~(1u << i));
      return;
    }
}

void PicCommand(uint8_t& isr, uint8_t v) {
  if (v == 0x20) EndOfInterrupt(isr, -1);                 // non-specific EOI
  else if ((v & 0xF8) == 0x60) EndOfInterrupt(isr, v & 7);  // specific EOI
}

constexpr uint16_t kAreaSeg[3] = {memmap::kBiosSeg, memmap::kDosCodeSeg, memmap::kProgramSeg};
constexpr uint16_t kAreaEnd[3] = {0xFF00, memmap::kDosCodeEnd - (memmap::kDosCodeSeg << 4), 0x1000};
constexpr uint16_t kStubSize = 4;

bool Deliverable(const Cpu& c, int line) {
  if (line < 8) {
    if (c.masterImr & (1u << line)) return false;
    return (c.masterIsr & ((2u << line) - 1)) == 0;  // nothing of equal or higher priority
  }
  const int s = line - 8;
  if (c.masterImr & 0x04) return false;
  if (c.slaveImr & (1u << s)) return false;
  if (c.masterIsr & 0x07) return false;  // lines 0, 1 or the cascade in service
  return (c.slaveIsr & ((2u << s) - 1)) == 0;
}

uint8_t VectorOf(int line) { return uint8_t(line < 8 ? 0x08 + line : 0x70 + line - 8); }

// Lines in priority order: 0, 1, then the slave's 8..15 on the cascade, then 3..7.
constexpr int kPriority[15] = {0, 1, 8, 9, 10, 11, 12, 13, 14, 15, 3, 4, 5, 6, 7};

}  // namespace

uint8_t Cpu::In(uint16_t port) {
  switch (port) {
    case 0x20:
      return masterIsr;
    case 0x21:
      return masterImr;
    case 0xA0:
      return slaveIsr;
    case 0xA1:
      return slaveImr;
  }
  return 0xFF;
}

void Cpu::Out(uint16_t port, uint8_t v) {
  switch (port) {
    case 0x20:
      PicCommand(masterIsr, v);
      break;
    case 0x21:
      masterImr = v;
      break;
    case 0xA0:
      PicCommand(slaveIsr, v);
      break;
    case 0xA1:
      slaveImr = v;
      break;
  }
}

// The Cpu must be added before the ports are attached, because AttachPort looks it up in the
// machine.
void InstallCpu(Machine& m) {
  Cpu& c = m.Add(std::make_unique<Cpu>());
  for (uint16_t port : {0x20, 0x21, 0xA0, 0xA1}) AttachPort(port, c);
}

FarPtr InstallRoutine(CodeArea area, Routine routine) {
  Cpu& c = TheCpu();
  const int a = static_cast<int>(area);
  uint16_t ofs = c.nextOfs[a];
  // A stub whose four bytes would cover the BIOS's bare IRET starts just past it instead;
  // otherwise the CLI byte could overwrite the IRET or another routine share its address.
  if (area == CodeArea::Bios && ofs <= memmap::kBiosIretOfs && ofs + kStubSize > memmap::kBiosIretOfs)
    ofs = memmap::kBiosIretOfs + 1;
  if (ofs + kStubSize > kAreaEnd[a]) MachineFault("no room left for another routine");
  c.nextOfs[a] = uint16_t(ofs + kStubSize);
  const FarPtr at(kAreaSeg[a], ofs);
  Mem().WriteB(at.Linear(), 0xFA);  // cli: the first byte of a handler, never a bare IRET
  c.routines[at.Linear()] = std::move(routine);
  return at;
}

FarPtr ReserveCodeBytes(CodeArea area, uint16_t bytes) {
  Cpu& c = TheCpu();
  const int a = static_cast<int>(area);
  const uint32_t base = uint32_t(kAreaSeg[a]) << 4;
  // Rounds the linear address up to a multiple of 16: in the BIOS area, offset E004h becomes
  // E010h.
  const uint32_t at = (base + c.nextOfs[a] + 15) / 16 * 16;
  const uint32_t end = at + bytes;
  if (end > base + kAreaEnd[a]) MachineFault("no room left in the code area");
  c.nextOfs[a] = uint16_t(end - base);
  Mem().Fill(at, 0, bytes);
  return FarPtr(kAreaSeg[a], uint16_t(at - base));
}

// The address stays the same, so vectors and far pointers that already name it reach the new
// routine.
void ReplaceRoutine(FarPtr at, Routine routine) {
  Cpu& c = TheCpu();
  auto it = c.routines.find(at.Linear());
  if (it == c.routines.end()) MachineFault("no routine to replace");
  it->second = std::move(routine);
}

// The address is not handed out again, and the IRET lets a vector that still points here return
// quietly.
void RemoveRoutine(FarPtr at) {
  TheCpu().routines.erase(at.Linear());
  Mem().WriteB(at.Linear(), kIretOpcode);
}

bool HasRoutine(FarPtr at) { return TheCpu().routines.count(at.Linear()) != 0; }

FarPtr IretAddress() { return FarPtr(memmap::kBiosSeg, memmap::kBiosIretOfs); }

FarPtr GetIntVec(uint8_t n) { return FarPtr::Unpack(Mem().ReadD(memmap::kIvt + 4u * n)); }

void SetIntVec(uint8_t n, FarPtr handler) { Mem().WriteD(memmap::kIvt + 4u * n, handler.Packed()); }

void Intr(uint8_t n, Registers& r) { CallInterrupt(GetIntVec(n), r); }

void CallInterrupt(FarPtr handler, Registers& r) {
  const uint32_t linear = handler.Linear();
  if (linear == 0) return;  // an empty vector: nothing answers
  Cpu& c = TheCpu();
  auto it = c.routines.find(linear);
  if (it == c.routines.end()) {
    if (Mem().ReadB(linear) == kIretOpcode) return;
    MachineFault("interrupt to an address that holds no code");
  }
  // INT clears the interrupt flag; IRET restores the caller's, also when the handler ends
  // the program, so the exit procedures run with the flag the program had.
  struct FlagRestore {
    Cpu& cpu;
    bool saved;
    ~FlagRestore() { cpu.interruptFlag = saved; }
  } restore{c, c.interruptFlag};
  // The handler runs with interrupts off, so a wait inside it delivers nothing until it calls
  // EnableInterrupts.
  c.interruptFlag = false;
  Routine routine = it->second;  // the handler may replace itself while it runs
  routine(r);
}

// Unlike CallInterrupt, this leaves the interrupt flag alone and faults on a null address or a
// bare IRET.
void CallFar(FarPtr routine, Registers& r) {
  Cpu& c = TheCpu();
  auto it = c.routines.find(routine.Linear());
  if (it == c.routines.end()) MachineFault("far call to an address that holds no code");
  Routine fn = it->second;
  fn(r);
}

uint8_t InPort(uint16_t port) {
  Cpu& c = TheCpu();
  PortHandler* h = c.portHandlers[c.portSlot[port]];
  return h ? h->In(port) : 0xFF;
}

void OutPort(uint16_t port, uint8_t value) {
  Cpu& c = TheCpu();
  if (PortHandler* h = c.portHandlers[c.portSlot[port]]) h->Out(port, value);
}

uint16_t InPortW(uint16_t port) {
  // The low byte is read first, as a separate statement, so a device sees the two accesses in a
  // fixed order.
  const uint8_t lo = InPort(port);
  return uint16_t(lo | (InPort(uint16_t(port + 1)) << 8));
}

void OutPortW(uint16_t port, uint16_t value) {
  OutPort(port, uint8_t(value));
  OutPort(uint16_t(port + 1), uint8_t(value >> 8));
}

void AttachPort(uint16_t port, PortHandler& handler) {
  Cpu& c = TheCpu();
  auto& hs = c.portHandlers;
  auto it = std::find(hs.begin() + 1, hs.end(), &handler);
  if (it == hs.end()) {
    // The size counts the null entry, so at most 255 devices fit and each index fits the byte in
    // portSlot.
    if (hs.size() > 255) MachineFault("too many port devices");
    hs.push_back(&handler);
    it = hs.end() - 1;
  }
  c.portSlot[port] = uint8_t(it - hs.begin());
}

void DisableInterrupts() { TheCpu().interruptFlag = false; }
void EnableInterrupts() { TheCpu().interruptFlag = true; }
bool InterruptsEnabled() { return TheCpu().interruptFlag; }

void RaiseIrq(int line) {
  if (line < 0 || line > 15) return;
  // There is one bit per line, so raising a line again before it is delivered still gives one
  // interrupt.
  TheCpu().pending = uint16_t(TheCpu().pending | (1u << line));
}

bool IrqPending(int line) { return (TheCpu().pending >> line) & 1; }

bool IrqInService(int line) {
  const Cpu& c = TheCpu();
  return line < 8 ? (c.masterIsr >> line) & 1 : (c.slaveIsr >> (line - 8)) & 1;
}

bool DeliverPendingInterrupts() {
  Cpu& c = TheCpu();
  bool delivered = false;
  for (;;) {
    if (!c.interruptFlag || !c.pending) return delivered;
    int line = -1;
    // The search restarts after each handler, since its end of interrupt or a new request can
    // change which line comes next.
    for (int l : kPriority)
      if ((c.pending >> l) & 1 && Deliverable(c, l)) {
        line = l;
        break;
      }
    if (line < 0) return delivered;
    // Cleared before the handler runs, so a request raised meanwhile is kept for another delivery.
    c.pending = uint16_t(c.pending & ~(1u << line));
    if (line < 8) {
      c.masterIsr = uint8_t(c.masterIsr | (1u << line));
    } else {
      // A slave line also occupies the cascade, so its handler has to end the interrupt on both
      // controllers.
      c.masterIsr |= 0x04;
      c.slaveIsr = uint8_t(c.slaveIsr | (1u << (line - 8)));
    }
    Registers r;
    Intr(VectorOf(line), r);
    delivered = true;
  }
}

}  // namespace pane
