// The machine's DOS: interrupt 21h with the DOS calling conventions (carry set and the error
// code in AX on failure), the drives mapped to host directories, the file handles, directory
// search, the clock kept in step with the BIOS tick count, the PSP and the environment
// block, and the default handlers of Ctrl+C (23h) and critical errors (24h).
// The services live in the files of their groups (DosKernelImpl.h lists them); this file
// starts the kernel (drives, handles, PSP, environment, clock) and dispatches 21h.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/core/Memory.h"
#include "platform/core/Messages.h"
#include "platform/core/Runtime.h"
#include "platform/dos/DosKernelImpl.h"
#include "platform/dos/StaleDrives.h"

namespace pane {

using namespace doskernel;

DosKernel::DosKernel(Machine& m) {
  const MachineConfig& c = m.config();
  SetupDrives(c);
  SetupPsp(c);
  SetupEnvironment(c);
  SetupClock(c);
  dta_ = FarPtr(memmap::kPspSeg, 0x80);
  handles_[0] = Handle{HandleKind::Console, -1, 2, 0, {}, false};
  handles_[1] = Handle{HandleKind::Console, -1, 2, 0, {}, false};
  handles_[2] = Handle{HandleKind::Console, -1, 2, 0, {}, false};
  handles_[3] = Handle{HandleKind::Aux, -1, 2, 0, {}, false};
  handles_[4] = Handle{HandleKind::Printer, -1, 2, 0, {}, false};
  constexpr uint8_t kDeviceFiles[5] = {1, 1, 1, 0, 2};  // CON, CON, CON, AUX, PRN
  for (int h = 0; h < kHandles; ++h) SetJft(h, h < 5 ? kDeviceFiles[h] : 0xFF);
}

DosKernel::~DosKernel() {
  for (auto& h : handles_)
    if (h && h->fd >= 0) ::close(h->fd);
  if (!privateRoot_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(privateRoot_, ec);  // never follows symbolic links
  }
  if (privateLock_ >= 0) {
    ::unlink(DriveLockPath(privateRoot_).c_str());
    ::close(privateLock_);
  }
}

void DosKernel::SetupDrives(const MachineConfig& c) {
  std::string error;
  if (c.drives.empty()) {
    const std::string tmp = std::filesystem::temp_directory_path().string();
    // The drives of this process's earlier machines are gone with them; those of processes
    // killed outright (a test run stopped, a benchmark killed) go with the first machine of
    // the next process.
    static const bool swept = (RemoveStaleDrives(tmp), true);
    (void)swept;
    std::string tmpl = tmp + "/pane-c-XXXXXX";
    if (!mkdtemp(tmpl.data())) MachineFault("cannot make the directory of drive C:");
    privateRoot_ = tmpl;  // mkdtemp makes it with mode 0700
    for (const char* sub : {"DOS", "TEMP"}) {
      const std::string p = privateRoot_ + "/" + sub;
      ::mkdir(p.c_str(), 0700);
    }
    // Locked for the machine's life, so that a later sweep removes it only once its owner
    // is gone; without the lock the drive still goes with the machine.
    privateLock_ = LockPrivateDrive(privateRoot_, nullptr);
    if (!drives_.Map('C', privateRoot_, &error)) MachineFault(error);
  } else {
    for (const DriveMapping& d : c.drives) {
      const int n = Upper(d.letter) - 'A';
      if (drives_.Mapped(n)) continue;  // the first mapping of a letter counts
      if (!drives_.Map(d.letter, d.hostDir, &error))
        Say("machine: " + error + "; the drive is left out");
    }
  }
  drives_.Select(BootDrive(c) - 'A');
  if (!drives_.Mapped(drives_.current())) drives_.Select(std::max(0, drives_.LastMapped()));
  if (c.diskFreeKB) drives_.SetBudget(uint64_t(*c.diskFreeKB) * 1024);
}

std::optional<std::string> DosKernel::ReadString(FarPtr p, std::size_t max) const {
  std::string s;
  const uint32_t at = p.Linear();
  for (std::size_t i = 0; i <= max; ++i) {
    if (Memory::Room(at + uint32_t(i)) == 0) return std::nullopt;
    const char ch = char(Mem().ReadB(at + uint32_t(i)));
    if (ch == 0) return s;
    s += ch;
  }
  return std::nullopt;  // no end within the longest path
}

dosfs::Resolved DosKernel::ResolveAt(FarPtr p, dosfs::PathKind kind) const {
  const auto s = ReadString(p, dosfs::kMaxPath);
  if (!s) {
    dosfs::Resolved r;
    r.error = ePathNotFound;
    return r;
  }
  return drives_.Resolve(*s, kind);
}

// Asks interrupt 24h what to do about a host I/O error: 0 ignore, 1 retry, 3 fail; an answer
// of 2 (abort) ends the program.
uint8_t DosKernel::AskCritical(bool write, int drive) {
  Registers q;
  q.ax = uint16_t(((0x38 | (write ? 1 : 0)) << 8) | uint8_t(drive));
  q.di = write ? 0x0A : 0x0B;  // write fault, read fault
  Intr(0x24, q);
  if (q.al() == 2) Halt(kCtrlCExitCode);
  return q.al() <= 3 ? q.al() : 3;
}

// ---- The dispatcher -----------------------------------------------------------------------

void DosKernel::Int21(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      Halt(0);
    case 0x02:
      ConsoleChar(r);
      break;
    case 0x06:
      DirectConsole(r);
      break;
    case 0x09:
      PrintString(r);
      break;
    case 0x0E:
      SelectDrive(r);
      break;
    case 0x19:
      r.set_al(uint8_t(drives_.current()));
      break;
    case 0x1A:
      dta_ = FarPtr(r.ds, r.dx);
      break;
    case 0x25:
      SetVector(r);
      break;
    case 0x2A:
      GetDate(r);
      break;
    case 0x2B:
      SetDate(r);
      break;
    case 0x2C:
      GetTime(r);
      break;
    case 0x2D:
      SetTime(r);
      break;
    case 0x2F:
      r.es = dta_.seg;
      r.bx = dta_.ofs;
      break;
    case 0x30:
      r.ax = 0x0005;  // 5.0
      r.bx = 0xFF00;
      r.cx = 0;
      break;
    case 0x33:
      BreakFlag(r);
      break;
    case 0x35:
      GetVector(r);
      break;
    case 0x36:
      FreeSpace(r);
      break;
    case 0x39:
      MakeDir(r);
      break;
    case 0x3A:
      RemoveDir(r);
      break;
    case 0x3B:
      ChangeDir(r);
      break;
    case 0x3C:
      Create(r, false);
      break;
    case 0x3D:
      Open(r);
      break;
    case 0x3E:
      Close(r);
      break;
    case 0x3F:
      Read(r);
      break;
    case 0x40:
      Write(r);
      break;
    case 0x41:
      Delete(r);
      break;
    case 0x42:
      Seek(r);
      break;
    case 0x43:
      Attributes(r);
      break;
    case 0x44:
      Ioctl(r);
      break;
    case 0x47:
      GetCurrentDir(r);
      break;
    case 0x4C:
      Halt(r.al());
    case 0x4E:
      FindFirst(r);
      break;
    case 0x4F:
      FindNext(r);
      break;
    case 0x51:
    case 0x62:
      r.bx = memmap::kPspSeg;
      break;
    case 0x56:
      Rename(r);
      break;
    case 0x57:
      FileTime(r);
      break;
    case 0x59:
      r.ax = lastError_;
      r.bx = 0x0101;  // class and suggested action: out of resource... retry
      r.set_ch(1);    // locus unknown
      break;
    case 0x5B:
      Create(r, true);
      break;
    case 0x68:
      Commit(r);
      break;
    default:
      Fail(r, eInvalidFunction);
      break;
  }
}

std::string DriveHostDir(char letter) {
  const DosKernel* dos = MachineExists() ? TheMachine().Find<DosKernel>() : nullptr;
  return dos ? dos->HostDir(letter) : std::string();
}

}  // namespace pane
