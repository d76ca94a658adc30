// The machine's DOS, the console and devices: console output (02h, 06h, 09h and the CON
// handle), the devices named as files (NUL, CON), and IOCTL (44h) on handles and drives.
#include <sys/stat.h>

#include <string>

#include "platform/core/Memory.h"
#include "platform/dos/DosKernelImpl.h"

namespace pane {

using namespace doskernel;

namespace doskernel {

void ConsoleOut(const char* data, std::size_t n) {
  TheMachine().ConsoleWrite(data, n);
  for (std::size_t i = 0; i < n; ++i) {
    Registers t;
    t.ax = uint16_t(0x0E00 | uint8_t(data[i]));
    t.bx = 0x0007;
    Intr(0x10, t);
  }
}

}  // namespace doskernel

// A device named as a file: NUL takes every write and reads as at the end of a file, CON is
// the console; no serial port, printer or clock is attached, so the others are refused.
void DosKernel::OpenDevice(Registers& r, dosfs::DosDevice device) {
  HandleKind kind;
  if (device == dosfs::DosDevice::Nul)
    kind = HandleKind::Null;
  else if (device == dosfs::DosDevice::Con)
    kind = HandleKind::Console;
  else
    return Fail(r, eAccessDenied);
  const int h = FreeHandle();
  if (h < 0) return Fail(r, eTooManyOpenFiles);
  Handle d;
  d.kind = kind;
  handles_[h] = d;
  SetJft(h, uint8_t(h));
  r.ax = uint16_t(h);
  Ok(r);
}

void DosKernel::ConsoleChar(Registers& r) {
  const char c = char(r.dl());
  ConsoleOut(&c, 1);
  r.set_al(r.dl());
}

// Direct console output; DL FFh asks for input instead, and no console input reaches DOS.
void DosKernel::DirectConsole(Registers& r) {
  if (r.dl() != 0xFF) return ConsoleChar(r);
  r.set_al(0);
  r.set_zero(true);
}

// A string ended by '$'; it stops at the end of memory or of the segment.
void DosKernel::PrintString(Registers& r) {
  const uint32_t at = FarPtr(r.ds, r.dx).Linear();
  std::string s;
  for (uint32_t i = 0; i < 0x10000 && Memory::Room(at + i); ++i) {
    const char c = char(Mem().ReadB(at + i));
    if (c == '$') break;
    s += c;
  }
  ConsoleOut(s.data(), s.size());
  r.set_al('$');
}

void DosKernel::Ioctl(Registers& r) {
  const uint8_t fn = r.al();
  if (fn == 0x08 || fn == 0x09) {  // removable media, remote drive
    const int d = r.bl() == 0 ? drives_.current() : r.bl() - 1;
    if (!drives_.Mapped(d)) return Fail(r, eInvalidDrive);
    if (fn == 0x08)
      r.ax = 1;  // fixed disk
    else
      r.dx = 0;  // local
    return Ok(r);
  }
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  const bool device = f->kind != HandleKind::File;
  switch (fn) {
    case 0x00:
      switch (f->kind) {
        case HandleKind::Console:
          r.dx = 0x80D3;
          break;  // device: console in and out, fast output
        case HandleKind::Aux:
          r.dx = 0x80C0;
          break;
        case HandleKind::Printer:
          r.dx = 0xA8C0;
          break;
        case HandleKind::Null:
          r.dx = 0x8084;  // device: the null device
          break;
        case HandleKind::File:
          r.dx = uint16_t(f->drive | (f->written ? 0 : 0x40));
          break;
      }
      r.ax = r.dx;
      return Ok(r);
    case 0x01:
      if (!device || r.dh() != 0) return Fail(r, eInvalidData);
      return Ok(r);
    case 0x06:
      r.set_al(f->kind == HandleKind::Console && r.bx == 0 ? 0x00 : 0xFF);
      if (f->kind == HandleKind::File) {
        struct stat st {};
        if (fstat(f->fd, &st) == 0 && f->pos >= uint64_t(st.st_size)) r.set_al(0x00);
      }
      return Ok(r);
    case 0x07:
      r.set_al(0xFF);
      return Ok(r);
    case 0x0A:
      r.dx = 0;
      return Ok(r);
    default:
      return Fail(r, eInvalidFunction);
  }
}

}  // namespace pane
