// The DOS kernel's own pieces, shared by the files that hold its services (not for use
// outside src/platform/dos): the DOS error codes and attributes, the open handles, the
// listings of directory searches, and the `DosKernel` device whose methods are the services
// of interrupt 21h, grouped by file as DOS groups them: DosKernel.cpp (start-up and the
// dispatcher), DosFiles.cpp (files and handles), DosDirectories.cpp (drives, directories and
// search), DosProcess.cpp (the PSP, vectors and ending), DosTimeEnv.cpp (time, date and the
// environment) and DosDevices.cpp (the console, devices and IOCTL).
#pragma once

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Device.h"
#include "platform/core/HostCopy.h"
#include "platform/core/Machine.h"
#include "platform/dos/DosFs.h"
#include "platform/dos/DosKernel.h"

namespace pane {
namespace doskernel {

// DOS error codes.
constexpr uint16_t eInvalidFunction = 1;
constexpr uint16_t eFileNotFound = 2;
constexpr uint16_t ePathNotFound = 3;
constexpr uint16_t eTooManyOpenFiles = 4;
constexpr uint16_t eAccessDenied = 5;
constexpr uint16_t eInvalidHandle = 6;
constexpr uint16_t eInvalidAccess = 12;
constexpr uint16_t eInvalidData = 13;
constexpr uint16_t eInvalidDrive = 15;
constexpr uint16_t eCurrentDirectory = 16;
constexpr uint16_t eNotSameDevice = 17;
constexpr uint16_t eNoMoreFiles = 18;
constexpr uint16_t eSeek = 25;
constexpr uint16_t eFileExists = 80;
constexpr uint16_t eFailOnInt24 = 83;

constexpr uint8_t aReadOnly = 0x01, aHidden = 0x02, aSystem = 0x04, aVolume = 0x08,
                  aDirectory = 0x10, aArchive = 0x20;

constexpr int kHandles = 20;                   // the PSP's handle table
constexpr uint64_t kMaxFileSize = 0x7FFFFFFF;  // largest file the FAT of the time holds
constexpr uint32_t kBdaTicks = (uint32_t(memmap::kBiosDataSeg) << 4) + 0x6C;
constexpr uint32_t kBdaMidnight = (uint32_t(memmap::kBiosDataSeg) << 4) + 0x70;
constexpr const char* kProgramName = "PANE.EXE";

inline char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Days from 1 January 1970 of a civil date, and back; whether a date is one DOS can hold.
int64_t DaysFromCivil(int y, int m, int d);
void CivilFromDays(int64_t z, int& y, int& m, int& d);
bool ValidDate(int y, int m, int d);
// DOS packed time and date of a host time stamp (local time; dates before 1980 as 1980).
void PackedTime(time_t t, uint16_t& time, uint16_t& date);

// Console output: to the host's standard output (the machine's console transcript) and, as
// DOS writes the console through the BIOS, to the screen by teletype.
void ConsoleOut(const char* data, std::size_t n);

enum class HandleKind { Console, Aux, Printer, Null, File };

// The host kernel copies between a file and memory with a string move, which runs several
// times slower when the memory lies a few bytes past the file position modulo 4 KB (a read)
// or a few bytes before it (a write). Such a transfer goes through a bounce buffer placed
// level with the position; the extra copy in memory costs far less.
class HostTransfer {
 public:
  HostTransfer() : bounce_(static_cast<uint8_t*>(std::aligned_alloc(kPage, kBytes)), std::free) {}
  ssize_t Read(int fd, uint8_t* dst, std::size_t n, uint64_t pos) {
    if (!Skewed(pos, dst, false) || n > kMax || !bounce_) return ::pread(fd, dst, n, off_t(pos));
    uint8_t* level = Level(pos);
    const ssize_t got = ::pread(fd, level, n, off_t(pos));
    if (got > 0) CopyBytes(dst, level, std::size_t(got));
    return got;
  }
  ssize_t Write(int fd, const uint8_t* src, std::size_t n, uint64_t pos) {
    if (!Skewed(pos, src, true) || n > kMax || !bounce_) return ::pwrite(fd, src, n, off_t(pos));
    uint8_t* level = Level(pos);
    CopyBytes(level, src, n);
    return ::pwrite(fd, level, n, off_t(pos));
  }

 private:
  static constexpr std::size_t kPage = 4096;
  static constexpr std::size_t kMax = 65536;  // a DOS transfer moves at most 65535 bytes
  static constexpr std::size_t kBytes = kMax + kPage;
  static bool Skewed(uint64_t pos, const void* mem, bool write) {
    const uint64_t d = (uint64_t(reinterpret_cast<uintptr_t>(mem)) - pos) & (kPage - 1);
    return write ? d > kPage - 64 : d != 0 && d < 64;
  }
  uint8_t* Level(uint64_t pos) const { return bounce_.get() + (pos & (kPage - 1)); }
  std::unique_ptr<uint8_t, void (*)(void*)> bounce_;
};

// An open file keeps its position and size, so a read or write is one positioned host call
// and a seek none. The size is the file's as this machine made it (kept the same in every
// handle open on the file); a seek from the end asks the host afresh.
struct Handle {
  HandleKind kind = HandleKind::File;
  int fd = -1;
  uint8_t access = 2;  // 0 read, 1 write, 2 read and write
  int drive = 0;
  std::string host;
  bool written = false;
  uint64_t pos = 0;
  uint64_t size = 0;
  dev_t dev = 0;  // which host file: handles open on one file share its size
  ino_t ino = 0;
};

// One directory entry as a search returns it.
struct FoundEntry {
  std::string name;
  uint8_t attr = 0;
  uint16_t time = 0, date = 0;
  uint32_t size = 0;
};

// The listing of a directory being searched; the DTA names it by id and stamp.
struct SearchSlot {
  uint16_t id = 0;
  uint32_t stamp = 0;
  std::vector<FoundEntry> entries;
};
constexpr std::size_t kSearchSlots = 32;

}  // namespace doskernel

class DosKernel : public Device {
  using Handle = doskernel::Handle;
  using SearchSlot = doskernel::SearchSlot;

 public:
  explicit DosKernel(Machine& m);
  ~DosKernel() override;

  void Int21(Registers& r);
  std::string HostDir(char letter) const {
    const int d = doskernel::Upper(letter) - 'A';
    return drives_.Root(d);
  }

 private:
  // Results.
  void Fail(Registers& r, uint16_t code) {
    lastError_ = code;
    r.ax = code;
    r.set_carry(true);
  }
  static void Ok(Registers& r) { r.set_carry(false); }

  std::optional<std::string> ReadString(FarPtr p, std::size_t max) const;
  dosfs::Resolved ResolveAt(FarPtr p, dosfs::PathKind kind) const;
  Handle* HandleOf(uint16_t h) {
    return h < doskernel::kHandles && handles_[h] ? &*handles_[h] : nullptr;
  }
  Handle FileHandle(int fd, uint8_t access, const dosfs::Resolved& p, const struct stat& st);
  void SetSize(const Handle& f, uint64_t size);
  int FreeHandle() const;
  void SetJft(int h, uint8_t v) { PokeB(memmap::kPspSeg, uint16_t(0x18 + h), v); }
  uint8_t AttrOf(const std::string& host, const struct stat& st) const;
  uint8_t AskCritical(bool write, int drive);

  // The services, by group. Files and handles.
  void Create(Registers& r, bool exclusive);
  void Open(Registers& r);
  void Close(Registers& r);
  void Read(Registers& r);
  void Write(Registers& r);
  void Delete(Registers& r);
  void Seek(Registers& r);
  void Attributes(Registers& r);
  void Rename(Registers& r);
  void FileTime(Registers& r);
  void Commit(Registers& r);
  // Drives, directories and search.
  void SelectDrive(Registers& r);
  void FreeSpace(Registers& r);
  void MakeDir(Registers& r);
  void RemoveDir(Registers& r);
  void ChangeDir(Registers& r);
  void GetCurrentDir(Registers& r);
  void FindFirst(Registers& r);
  void FindNext(Registers& r);
  bool FindFrom(Registers& r, const SearchSlot& slot, uint16_t index, const std::string& pattern,
                uint8_t attr, uint8_t drive);
  // The PSP, vectors and ending.
  void SetVector(Registers& r);
  void GetVector(Registers& r);
  void BreakFlag(Registers& r);
  // Time, date and the environment.
  void GetDate(Registers& r);
  void SetDate(Registers& r);
  void GetTime(Registers& r);
  void SetTime(Registers& r);
  uint32_t ReadTicks();
  void WriteTicks(uint32_t ticks);
  // The console, devices and IOCTL.
  void OpenDevice(Registers& r, dosfs::DosDevice device);
  void ConsoleChar(Registers& r);
  void DirectConsole(Registers& r);
  void PrintString(Registers& r);
  void Ioctl(Registers& r);

  void SetupDrives(const MachineConfig& c);
  void SetupPsp(const MachineConfig& c);
  void SetupEnvironment(const MachineConfig& c);
  void SetupClock(const MachineConfig& c);

  dosfs::Drives drives_;
  std::string privateRoot_;  // the run's own C: directory, removed with the machine
  int privateLock_ = -1;     // holds its lock (StaleDrives.h) while the machine lives
  std::array<std::optional<Handle>, doskernel::kHandles> handles_;
  FarPtr dta_;
  uint16_t lastError_ = 0;
  bool breakCheck_ = false;
  int64_t day_ = 0;                       // days since 1 January 1970
  std::map<std::string, uint8_t> attrs_;  // hidden, system and archive bits by host path
  std::array<SearchSlot, doskernel::kSearchSlots> slots_;
  uint16_t nextSlot_ = 0;
  uint32_t nextStamp_ = 1;
  doskernel::HostTransfer transfer_;
};

}  // namespace pane
