// The processor's view of the machine: the register record of software interrupts, the
// interrupt vector table (far pointers in memory at 0000:0000, each naming a host routine or
// a bare IRET byte), software interrupts (`Intr`), I/O ports, the interrupt flag, the
// interrupt controller (IRQ lines, end of interrupt at port 20h) and `WaitForInterrupt`, the
// one place where hardware interrupts are delivered.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/Memory.h"

namespace pane {

// The register record of a software interrupt, as a DOS program's `Registers` type.
struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, bp = 0, si = 0, di = 0, ds = 0, es = 0, flags = 0;

  static constexpr uint16_t kCarry = 0x0001;
  static constexpr uint16_t kZero = 0x0040;
  static constexpr uint16_t kInterrupt = 0x0200;

  uint8_t al() const { return uint8_t(ax); }
  uint8_t ah() const { return uint8_t(ax >> 8); }
  uint8_t bl() const { return uint8_t(bx); }
  uint8_t bh() const { return uint8_t(bx >> 8); }
  uint8_t cl() const { return uint8_t(cx); }
  uint8_t ch() const { return uint8_t(cx >> 8); }
  uint8_t dl() const { return uint8_t(dx); }
  uint8_t dh() const { return uint8_t(dx >> 8); }
  void set_al(uint8_t v) { ax = uint16_t((ax & 0xFF00) | v); }
  void set_ah(uint8_t v) { ax = uint16_t((ax & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = uint16_t((bx & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = uint16_t((bx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = uint16_t((cx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = uint16_t((cx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = uint16_t((dx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = uint16_t((dx & 0x00FF) | (v << 8)); }
  bool carry() const { return flags & kCarry; }
  void set_carry(bool on) { flags = on ? uint16_t(flags | kCarry) : uint16_t(flags & ~kCarry); }
  bool zero() const { return flags & kZero; }
  void set_zero(bool on) { flags = on ? uint16_t(flags | kZero) : uint16_t(flags & ~kZero); }
};

// A routine of the machine or of the program that a far pointer can name: an interrupt
// handler, a driver entry point, a far callback.
using Routine = std::function<void(Registers&)>;

// Where a routine's address is placed.
enum class CodeArea {
  Bios,     // F000h: the system BIOS
  Dos,      // 0070h: DOS and the device drivers loaded with it
  Program,  // the program's own code segment
};

// Places a routine at a fresh address in the area and returns that address. The byte at the
// address is not an IRET, so code that looks for a bare IRET tells the two apart.
FarPtr InstallRoutine(CodeArea area, Routine routine);
// Reserves bytes of data in a code area (a driver's device header, its tables), starting on
// a paragraph so that the data can be named by a segment of its own; returns the address.
FarPtr ReserveCodeBytes(CodeArea area, uint16_t bytes);
// Replaces the routine at an address made by InstallRoutine.
void ReplaceRoutine(FarPtr at, Routine routine);
// Forgets the routine at an address; the address then holds a bare IRET.
void RemoveRoutine(FarPtr at);
// True when a routine lives at the address.
bool HasRoutine(FarPtr at);
// The address of the BIOS's bare IRET byte.
FarPtr IretAddress();

// Interrupt vectors, read and written in the table at 0000:0000.
FarPtr GetIntVec(uint8_t n);
void SetIntVec(uint8_t n, FarPtr handler);

// Software interrupt n through the vector table. A vector of 0000:0000 or one pointing at a
// bare IRET returns at once with the registers unchanged.
void Intr(uint8_t n, Registers& r);
// Calls the handler at the address as an interrupt (pushf; call far): how a hook passes an
// interrupt on to the handler it replaced.
void CallInterrupt(FarPtr handler, Registers& r);
// Calls the routine at the address as a far procedure (call far).
void CallFar(FarPtr routine, Registers& r);

// I/O ports. A port no device answers reads FFh; writes to it are ignored.
uint8_t InPort(uint16_t port);
void OutPort(uint16_t port, uint8_t value);
uint16_t InPortW(uint16_t port);
void OutPortW(uint16_t port, uint16_t value);
// A device's side of the ports it answers. A port the device only reads (or only writes)
// answers the other direction as an empty port does: FFh, or nothing.
class PortHandler {
 public:
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;

 protected:
  ~PortHandler() = default;
};
// Attaches a device to a port (a later attach of the same port replaces the earlier). The
// device must outlive the machine's use of the port: devices are attached as they are
// installed and live as long as the machine.
void AttachPort(uint16_t port, PortHandler& handler);

// The interrupt flag (CLI / STI) and the saved-flags idiom (pushf; cli ... popf).
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// Hardware interrupt requests: lines 0..7 on the master controller (vectors 08h..0Fh), 8..15
// on the slave (vectors 70h..77h). A raised line is delivered by WaitForInterrupt while the
// interrupt flag is set, the line is not masked (port 21h / A1h) and no line of equal or
// higher priority is in service. The handler ends it with an end of interrupt (20h to port
// 20h, and to A0h for slave lines); until then lines of lower priority wait.
void RaiseIrq(int line);
bool IrqPending(int line);
bool IrqInService(int line);

// Runs every pending hardware interrupt to completion; when none is pending, waits until host
// input arrives or the next timer tick is due (in virtual-clock mode it advances the clock),
// then delivers what came. Every wait loop of the program calls it once per turn.
void WaitForInterrupt();
// Delivers what is pending without waiting; true when something was delivered.
bool DeliverPendingInterrupts();

}  // namespace pane
