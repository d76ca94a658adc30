// The machine's DOS: interrupt 21h with the DOS calling conventions (carry set and the error
// code in AX on failure), the drives mapped to host directories, the file handles, directory
// search, the clock kept in step with the BIOS tick count, the PSP and the environment
// block, and the default handlers of Ctrl+C (23h) and critical errors (24h).
#include "platform/dos/DosKernel.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "platform/core/Cpu.h"
#include "platform/core/Devices.h"
#include "platform/core/HostCopy.h"
#include "platform/dos/DosFs.h"
#include "platform/core/Runtime.h"

namespace pane {
namespace {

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

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Days from 1 January 1970 of a civil date, and back.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}
void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}
bool ValidDate(int y, int m, int d) {
  if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1) return false;
  int cy, cm, cd;
  CivilFromDays(DaysFromCivil(y, m, d), cy, cm, cd);
  return cy == y && cm == m && cd == d;
}

// DOS packed time and date of a host time stamp (local time; dates before 1980 as 1980).
void PackedTime(time_t t, uint16_t& time, uint16_t& date) {
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  if (year < 1980) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (year > 2107) year = 2107;
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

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

}  // namespace

class DosKernel : public Device {
 public:
  explicit DosKernel(Machine& m);
  ~DosKernel() override;

  void Int21(Registers& r);
  std::string HostDir(char letter) const {
    const int d = Upper(letter) - 'A';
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
  Handle* HandleOf(uint16_t h) { return h < kHandles && handles_[h] ? &*handles_[h] : nullptr; }
  Handle FileHandle(int fd, uint8_t access, const dosfs::Resolved& p, const struct stat& st);
  void SetSize(const Handle& f, uint64_t size);
  int FreeHandle() const;
  void SetJft(int h, uint8_t v) { PokeB(memmap::kPspSeg, uint16_t(0x18 + h), v); }
  uint8_t AttrOf(const std::string& host, const struct stat& st) const;
  uint8_t AskCritical(bool write, int drive);

  // The services.
  void SelectDrive(Registers& r);
  void FreeSpace(Registers& r);
  void MakeDir(Registers& r);
  void RemoveDir(Registers& r);
  void ChangeDir(Registers& r);
  void GetCurrentDir(Registers& r);
  void Create(Registers& r, bool exclusive);
  void Open(Registers& r);
  void OpenDevice(Registers& r, dosfs::DosDevice device);
  void Close(Registers& r);
  void Read(Registers& r);
  void Write(Registers& r);
  void Delete(Registers& r);
  void Seek(Registers& r);
  void Attributes(Registers& r);
  void Ioctl(Registers& r);
  void FindFirst(Registers& r);
  void FindNext(Registers& r);
  bool FindFrom(Registers& r, const SearchSlot& slot, uint16_t index, const std::string& pattern,
                uint8_t attr, uint8_t drive);
  void Rename(Registers& r);
  void FileTime(Registers& r);
  void GetDate(Registers& r);
  void SetDate(Registers& r);
  void GetTime(Registers& r);
  void SetTime(Registers& r);
  uint32_t ReadTicks();
  void WriteTicks(uint32_t ticks);

  void SetupDrives(const MachineConfig& c);
  void SetupPsp(const MachineConfig& c);
  void SetupEnvironment(const MachineConfig& c);
  void SetupClock(const MachineConfig& c);

  dosfs::Drives drives_;
  std::string privateRoot_;  // the run's own C: directory, removed with the machine
  std::array<std::optional<Handle>, kHandles> handles_;
  FarPtr dta_;
  uint16_t lastError_ = 0;
  bool breakCheck_ = false;
  int64_t day_ = 0;                       // days since 1 January 1970
  std::map<std::string, uint8_t> attrs_;  // hidden, system and archive bits by host path
  std::array<SearchSlot, kSearchSlots> slots_;
  uint16_t nextSlot_ = 0;
  uint32_t nextStamp_ = 1;
  HostTransfer transfer_;
};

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
}

void DosKernel::SetupDrives(const MachineConfig& c) {
  std::string error;
  if (c.drives.empty()) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "pane-c-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) MachineFault("cannot make the directory of drive C:");
    privateRoot_ = tmpl;  // mkdtemp makes it with mode 0700
    for (const char* sub : {"DOS", "TEMP"}) {
      const std::string p = privateRoot_ + "/" + sub;
      ::mkdir(p.c_str(), 0700);
    }
    if (!drives_.Map('C', privateRoot_, &error)) MachineFault(error);
  } else {
    for (const DriveMapping& d : c.drives) {
      const int n = Upper(d.letter) - 'A';
      if (drives_.Mapped(n)) continue;  // the first mapping of a letter counts
      if (!drives_.Map(d.letter, d.hostDir, &error))
        std::fprintf(stderr, "machine: %s; the drive is left out\n", error.c_str());
    }
  }
  drives_.Select(BootDrive(c) - 'A');
  if (!drives_.Mapped(drives_.current())) drives_.Select(std::max(0, drives_.LastMapped()));
  if (c.diskFreeKB) drives_.SetBudget(uint64_t(*c.diskFreeKB) * 1024);
}

void DosKernel::SetupPsp(const MachineConfig& c) {
  const uint16_t psp = memmap::kPspSeg;
  Mem().Fill(uint32_t(psp) << 4, 0, 0x100);
  PokeB(psp, 0x00, 0xCD);  // int 20h
  PokeB(psp, 0x01, 0x20);
  const uint32_t kb = std::clamp<uint32_t>(c.conventionalKB, 64, 640);
  PokeW(psp, 0x02, uint16_t(kb * 64));  // first segment beyond the program's memory
  PokeW(psp, 0x16, psp);                // parent: itself, as the first shell
  PokeW(psp, 0x2C, memmap::kEnvSeg);
  PokeW(psp, 0x32, kHandles);
  PokeD(psp, 0x34, FarPtr(psp, 0x18).Packed());
  PokeB(psp, 0x50, 0xCD);  // int 21h; retf
  PokeB(psp, 0x51, 0x21);
  PokeB(psp, 0x52, 0xCB);
  for (uint16_t fcb : {uint16_t(0x5C), uint16_t(0x6C)})
    Mem().Fill(FarPtr(psp, uint16_t(fcb + 1)).Linear(), ' ', 11);
  PokeB(psp, 0x81, 0x0D);  // empty command tail
}

void DosKernel::SetupEnvironment(const MachineConfig& c) {
  const uint32_t base = uint32_t(memmap::kEnvSeg) << 4;
  Mem().Fill(base, 0, kEnvironmentCapacity);
  const std::string program = std::string(1, BootDrive(c)) + ":\\" + kProgramName;
  const std::size_t tail = 1 + 2 + program.size() + 1;
  uint32_t at = base;
  for (const auto& [name, value] : MachineEnvironment(c)) {
    const std::string s = name + "=" + value;
    if (at + s.size() + 1 + tail > base + kEnvironmentCapacity) {
      std::fprintf(stderr, "machine: the environment is full; %s is left out\n", name.c_str());
      continue;
    }
    Mem().Write(at, s.data(), s.size());
    at += uint32_t(s.size()) + 1;
  }
  Mem().WriteB(at++, 0);  // the empty string that ends the variables
  Mem().WriteW(at, 1);    // one more string follows: the program's path
  at += 2;
  Mem().Write(at, program.data(), program.size());
}

void DosKernel::SetupClock(const MachineConfig& c) {
  const bool biosSet = Mem().ReadD(kBdaTicks) != 0;
  uint32_t seconds = kVirtualStartSeconds;
  if (c.clock == ClockMode::Real) {
    const time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    seconds = uint32_t(tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec);
    day_ = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  } else if (c.virtualStart) {
    seconds = std::min<uint32_t>(c.virtualStart->seconds, 24 * 3600 - 1);
    day_ = DaysFromCivil(c.virtualStart->year, c.virtualStart->month, c.virtualStart->day);
  } else {
    day_ = DaysFromCivil(kVirtualStartYear, kVirtualStartMonth, kVirtualStartDay);
  }
  if (!biosSet) Mem().WriteD(kBdaTicks, TicksOfSeconds(seconds));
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

int DosKernel::FreeHandle() const {
  for (int h = 0; h < kHandles; ++h)
    if (!handles_[h]) return h;
  return -1;
}

uint8_t DosKernel::AttrOf(const std::string& host, const struct stat& st) const {
  if (S_ISDIR(st.st_mode)) return aDirectory;
  uint8_t a = aArchive;
  if (auto it = attrs_.find(host); it != attrs_.end()) a = it->second;
  if (!(st.st_mode & S_IWUSR)) a |= aReadOnly;
  return a;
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

// ---- Drives and directories ---------------------------------------------------------------

void DosKernel::SelectDrive(Registers& r) {
  drives_.Select(r.dl());
  r.set_al(uint8_t(std::max(5, drives_.LastMapped() + 1)));
}

void DosKernel::FreeSpace(Registers& r) {
  const int d = r.dl() == 0 ? drives_.current() : r.dl() - 1;
  if (!drives_.Mapped(d)) {
    r.ax = 0xFFFF;
    return;
  }
  constexpr uint64_t kSector = 512, kMaxClusters = 65535;
  const uint64_t free = drives_.FreeBytes(d);
  const uint64_t total = std::max(drives_.TotalBytes(d), free);
  // Clusters small enough that the free space is told exactly, big enough that it fits.
  uint64_t spc = 1;
  while (spc < 64 && free / (kSector * spc) > kMaxClusters) spc *= 2;
  const uint64_t cluster = kSector * spc;
  r.ax = uint16_t(spc);
  r.bx = uint16_t(std::min(kMaxClusters, free / cluster));
  r.cx = uint16_t(kSector);
  r.dx = uint16_t(std::max<uint64_t>(r.bx, std::min(kMaxClusters, total / cluster)));
}

void DosKernel::MakeDir(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (p.exists) return Fail(r, eAccessDenied);
  std::size_t length = p.name.size();
  for (const auto& d : p.dirs) length += d.size() + 1;
  if (length > dosfs::kMaxDir) return Fail(r, ePathNotFound);  // could never be made current
  if (::mkdir(p.host.c_str(), 0777) != 0) return Fail(r, eAccessDenied);
  Ok(r);
}

static bool EmptyHostDir(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool empty = true;
  while (const dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") {
      empty = false;
      break;
    }
  }
  closedir(d);
  return empty;
}

void DosKernel::RemoveDir(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::Dir);
  if (p.error) return Fail(r, p.error);
  if (!p.exists || !p.isDir) return Fail(r, ePathNotFound);
  if (p.isRoot) return Fail(r, eAccessDenied);
  if (drives_.IsCurrentDir(p)) return Fail(r, eCurrentDirectory);
  if (p.entry != p.host) {
    // A link to a directory: the name goes, as DOS would remove a directory (only while it
    // is empty); the directory it leads to stays.
    if (!EmptyHostDir(p.host) || ::unlink(p.entry.c_str()) != 0) return Fail(r, eAccessDenied);
    return Ok(r);
  }
  if (::rmdir(p.host.c_str()) != 0) return Fail(r, eAccessDenied);  // not empty
  Ok(r);
}

void DosKernel::ChangeDir(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::Dir);
  if (const uint16_t e = p.error ? p.error : drives_.ChangeDir(p)) return Fail(r, e);
  Ok(r);
}

void DosKernel::GetCurrentDir(Registers& r) {
  const int d = r.dl() == 0 ? drives_.current() : r.dl() - 1;
  if (!drives_.Mapped(d)) return Fail(r, eInvalidDrive);
  const std::string s = drives_.CurrentDir(d).substr(0, dosfs::kMaxDir);
  const uint32_t at = FarPtr(r.ds, r.si).Linear();
  Mem().Write(at, s.data(), s.size());
  Mem().WriteB(at + uint32_t(s.size()), 0);
  r.ax = 0x0100;
  Ok(r);
}

// ---- Files --------------------------------------------------------------------------------

Handle DosKernel::FileHandle(int fd, uint8_t access, const dosfs::Resolved& p,
                             const struct stat& st) {
  return Handle{HandleKind::File, fd,           access,    p.drive, p.host, false, 0,
                uint64_t(st.st_size), st.st_dev, st.st_ino};
}

// The file's size in f and in every other handle open on the same host file.
void DosKernel::SetSize(const Handle& f, uint64_t size) {
  const dev_t dev = f.dev;
  const ino_t ino = f.ino;
  for (auto& h : handles_)
    if (h && h->kind == HandleKind::File && h->dev == dev && h->ino == ino) h->size = size;
}

void DosKernel::Create(Registers& r, bool exclusive) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (p.device != dosfs::DosDevice::None) return OpenDevice(r, p.device);  // never a host file
  if (r.cx & (aVolume | aDirectory)) return Fail(r, eAccessDenied);
  if (p.exists) {
    if (exclusive) return Fail(r, eFileExists);
    if (p.isDir) return Fail(r, eAccessDenied);
  }
  const int h = FreeHandle();
  if (h < 0) return Fail(r, eTooManyOpenFiles);
  int64_t oldSize = 0;
  if (p.exists) {
    struct stat st {};
    if (stat(p.host.c_str(), &st) != 0) return Fail(r, eAccessDenied);
    if (!(st.st_mode & S_IWUSR)) return Fail(r, eAccessDenied);  // read-only
    oldSize = st.st_size;
  }
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                    (exclusive || !p.exists ? O_EXCL : O_TRUNC);
  // DOS knows one user: what the program creates is the host user's alone.
  const mode_t mode = (r.cx & aReadOnly) ? 0400 : 0600;
  const int fd = ::open(p.host.c_str(), flags, mode);
  if (fd < 0) return Fail(r, errno == EEXIST ? eFileExists : eAccessDenied);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(r, eAccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  drives_.Grow(p.drive, -oldSize);
  const uint8_t extra = uint8_t(r.cx & (aHidden | aSystem | aArchive)) | aArchive;
  attrs_[p.host] = extra;
  handles_[h] = FileHandle(fd, 2, p, st);
  SetSize(*handles_[h], uint64_t(st.st_size));  // emptied: so for other handles on it too
  SetJft(h, uint8_t(h));
  r.ax = uint16_t(h);
  Ok(r);
}

// Open: AL bits 0-2 are the access; the sharing bits (4-6) and the inherit bit (7) are
// accepted and not enforced, since one program runs at a time.
void DosKernel::Open(Registers& r) {
  const uint8_t access = r.al() & 7;
  if (access > 2) return Fail(r, eInvalidAccess);
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (p.device != dosfs::DosDevice::None) return OpenDevice(r, p.device);
  if (!p.exists) return Fail(r, eFileNotFound);
  if (p.isDir) return Fail(r, eAccessDenied);
  struct stat st {};
  if (stat(p.host.c_str(), &st) != 0) return Fail(r, eFileNotFound);
  if (access != 0 && !(st.st_mode & S_IWUSR)) return Fail(r, eAccessDenied);
  const int h = FreeHandle();
  if (h < 0) return Fail(r, eTooManyOpenFiles);
  const int flags = (access == 0   ? O_RDONLY
                     : access == 1 ? O_WRONLY
                                   : O_RDWR) |
                    O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const int fd = ::open(p.host.c_str(), flags);
  if (fd < 0) return Fail(r, errno == ENOENT ? eFileNotFound : eAccessDenied);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(r, eAccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handles_[h] = FileHandle(fd, access, p, st);
  SetJft(h, uint8_t(h));
  r.ax = uint16_t(h);
  Ok(r);
}

// A device named as a file: NUL takes every write and reads as at the end of a file, CON is
// the console; no serial port, printer or clock is attached, so the others are refused.
void DosKernel::OpenDevice(Registers& r, dosfs::DosDevice device) {
  HandleKind kind;
  if (device == dosfs::DosDevice::Nul) kind = HandleKind::Null;
  else if (device == dosfs::DosDevice::Con) kind = HandleKind::Console;
  else return Fail(r, eAccessDenied);
  const int h = FreeHandle();
  if (h < 0) return Fail(r, eTooManyOpenFiles);
  Handle d;
  d.kind = kind;
  handles_[h] = d;
  SetJft(h, uint8_t(h));
  r.ax = uint16_t(h);
  Ok(r);
}

void DosKernel::Close(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (f->fd >= 0) ::close(f->fd);
  handles_[r.bx].reset();
  SetJft(r.bx, 0xFF);
  Ok(r);
}

void DosKernel::Read(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (f->kind != HandleKind::File) {  // no console input reaches DOS: end of file
    r.ax = 0;
    return Ok(r);
  }
  if (f->access == 1) return Fail(r, eAccessDenied);
  const uint32_t at = FarPtr(r.ds, r.dx).Linear();
  const std::size_t n = std::min<std::size_t>(r.cx, Memory::Room(at));
  for (int tries = 0;; ++tries) {
    const ssize_t got = transfer_.Read(f->fd, HostPtr(at), n, f->pos);
    if (got >= 0) {
      f->pos += uint64_t(got);
      r.ax = uint16_t(got);
      return Ok(r);
    }
    if (errno == EINTR) continue;
    if (errno != EIO) return Fail(r, eAccessDenied);
    const uint8_t answer = AskCritical(false, f->drive);
    if (answer == 0) {
      r.ax = 0;
      return Ok(r);
    }
    if (answer == 3 || tries >= 3) return Fail(r, eFailOnInt24);
  }
}

// Console output: to the host's standard output (the machine's console transcript) and, as
// DOS writes the console through the BIOS, to the screen by teletype.
void ConsoleOut(const char* data, std::size_t n) {
  TheMachine().ConsoleWrite(data, n);
  for (std::size_t i = 0; i < n; ++i) {
    Registers t;
    t.ax = uint16_t(0x0E00 | uint8_t(data[i]));
    t.bx = 0x0007;
    Intr(0x10, t);
  }
}

void DosKernel::Write(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  const uint32_t at = FarPtr(r.ds, r.dx).Linear();
  std::size_t n = std::min<std::size_t>(r.cx, Memory::Room(at));
  if (f->kind == HandleKind::Console) {
    ConsoleOut(reinterpret_cast<const char*>(HostPtr(at)), n);
    r.ax = uint16_t(n);
    return Ok(r);
  }
  if (f->kind != HandleKind::File) {  // no serial port or printer is attached
    r.ax = uint16_t(n);
    return Ok(r);
  }
  if (f->access == 0) return Fail(r, eAccessDenied);
  const uint64_t size = f->size, p = f->pos;
  // What the drive may still grow by: its free-space budget and the largest file size.
  uint64_t room = p < kMaxFileSize ? kMaxFileSize - p : 0;
  if (const auto left = drives_.BudgetLeft(f->drive)) {
    const uint64_t limit = size + *left;  // the file may end here at most
    room = std::min(room, limit > p ? limit - p : 0);
  }
  f->written = true;
  if (r.cx == 0) {  // a write of nothing cuts or extends the file at the position
    if (p > size) {
      const auto left = drives_.BudgetLeft(f->drive);
      if ((left && p - size > *left) || p > kMaxFileSize) {
        r.ax = 0;
        return Ok(r);  // the drive is full: nothing changes
      }
    }
    if (::ftruncate(f->fd, off_t(p)) != 0) return Fail(r, eAccessDenied);
    drives_.Grow(f->drive, int64_t(p) - int64_t(size));
    SetSize(*f, p);
    r.ax = 0;
    return Ok(r);
  }
  n = std::min<uint64_t>(n, room);
  std::size_t done = 0;
  int tries = 0;
  while (done < n) {
    const ssize_t put = transfer_.Write(f->fd, HostPtr(at + uint32_t(done)), n - done, p + done);
    if (put > 0) {
      done += std::size_t(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EIO) {
      const uint8_t answer = AskCritical(true, f->drive);
      if (answer == 1 && ++tries <= 3) continue;
      if (answer == 0) break;
      return Fail(r, eFailOnInt24);
    }
    break;  // the host disk is full (ENOSPC): a short count, as DOS reports a full disk
  }
  const uint64_t end = p + done;
  f->pos = end;
  if (end > size) {
    drives_.Grow(f->drive, int64_t(end - size));
    SetSize(*f, end);
  }
  r.ax = uint16_t(done);
  Ok(r);
}

void DosKernel::Delete(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (!p.exists) return Fail(r, eFileNotFound);
  struct stat st {};
  if (p.isDir || stat(p.host.c_str(), &st) != 0) return Fail(r, eAccessDenied);
  if (!(st.st_mode & S_IWUSR)) return Fail(r, eAccessDenied);  // read-only
  // Deletes the name the path reached (a link inside the drive goes, its target stays).
  if (::unlink(p.entry.c_str()) != 0) return Fail(r, eAccessDenied);
  drives_.Grow(p.drive, -int64_t(st.st_size));
  attrs_.erase(p.host);
  Ok(r);
}

void DosKernel::Seek(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (r.al() > 2) return Fail(r, eInvalidFunction);
  if (f->kind != HandleKind::File) {
    r.ax = r.dx = 0;
    return Ok(r);
  }
  const uint32_t raw = (uint32_t(r.cx) << 16) | r.dx;
  int64_t base = 0;
  if (r.al() == 1) base = int64_t(f->pos);
  if (r.al() == 2) {
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return Fail(r, eAccessDenied);
    SetSize(*f, uint64_t(st.st_size));
    base = st.st_size;
  }
  const int64_t pos = r.al() == 0 ? int64_t(raw) : base + int32_t(raw);
  if (pos < 0 || pos > int64_t(0xFFFFFFFF)) return Fail(r, eSeek);
  f->pos = uint64_t(pos);
  r.ax = uint16_t(pos);
  r.dx = uint16_t(pos >> 16);
  Ok(r);
}

void DosKernel::Attributes(Registers& r) {
  if (r.al() > 1) return Fail(r, eInvalidFunction);
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (!p.exists) return Fail(r, eFileNotFound);
  struct stat st {};
  if (stat(p.host.c_str(), &st) != 0) return Fail(r, eFileNotFound);
  if (r.al() == 0) {
    r.cx = AttrOf(p.host, st);
    r.ax = r.cx;
    return Ok(r);
  }
  if (p.isDir || (r.cx & ~uint16_t(aReadOnly | aHidden | aSystem | aArchive)))
    return Fail(r, eAccessDenied);
  const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
  const mode_t mode = (r.cx & aReadOnly) ? (st.st_mode & ~writable) : (st.st_mode | S_IWUSR);
  if (::chmod(p.host.c_str(), mode & 07777) != 0) return Fail(r, eAccessDenied);
  attrs_[p.host] = uint8_t(r.cx & (aHidden | aSystem | aArchive));
  Ok(r);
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

// ---- Directory search ---------------------------------------------------------------------
// The DTA's first 21 bytes keep the search: drive + 1, the 11-character pattern, the search
// attribute, the index of the next entry, and the id and stamp of the listing it walks.

static bool Wanted(uint8_t entryAttr, uint8_t searchAttr) {
  if (entryAttr & aVolume) return searchAttr & aVolume;
  if (searchAttr == aVolume) return false;  // the volume label alone
  return (entryAttr & (aHidden | aSystem | aDirectory) & ~searchAttr) == 0;
}

void DosKernel::FindFirst(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::Pattern);
  if (p.error) return Fail(r, p.error);
  SearchSlot& slot = slots_[nextSlot_];  // the oldest search gives way
  slot.id = nextSlot_;
  slot.stamp = nextStamp_++;
  slot.entries.clear();
  nextSlot_ = uint16_t((nextSlot_ + 1) % kSearchSlots);
  const bool root = p.dirs.empty();
  struct stat dirSt {};
  stat(p.parentHost.c_str(), &dirSt);
  uint16_t t, d;
  PackedTime(dirSt.st_mtime, t, d);
  if (root) {
    const std::string label = std::string("DRIVE_") + char('A' + p.drive);
    slot.entries.push_back({label, aVolume, t, d, 0});
  } else {
    slot.entries.push_back({".", aDirectory, t, d, 0});
    slot.entries.push_back({"..", aDirectory, t, d, 0});
  }
  for (const dosfs::Entry& e : dosfs::ListHostDir(p.parentHost)) {
    std::string host = p.parentHost + "/" + e.hostName;
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char buf[PATH_MAX];
      if (!realpath(host.c_str(), buf) || !drives_.Inside(p.drive, buf)) continue;
      host = buf;
      if (stat(host.c_str(), &st) != 0) continue;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    FoundEntry f{e.dosName, AttrOf(host, st), 0, 0, 0};
    PackedTime(st.st_mtime, f.time, f.date);
    f.size =
        S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFF));
    slot.entries.push_back(std::move(f));
  }
  if (!FindFrom(r, slot, 0, p.name, uint8_t(r.cx), uint8_t(p.drive + 1))) Fail(r, eNoMoreFiles);
}

void DosKernel::FindNext(Registers& r) {
  const uint32_t dta = dta_.Linear();
  std::string pattern(11, ' ');
  for (int i = 0; i < 11; ++i) pattern[i] = char(Mem().ReadB(dta + 1 + uint32_t(i)));
  const uint8_t drive = Mem().ReadB(dta);
  const uint8_t attr = Mem().ReadB(dta + 12);
  const uint16_t index = Mem().ReadW(dta + 13);
  const uint16_t id = Mem().ReadW(dta + 15);
  const uint32_t stamp = Mem().ReadD(dta + 17);
  if (id < kSearchSlots && stamp != 0 && slots_[id].stamp == stamp) {
    if (!FindFrom(r, slots_[id], index, pattern, attr, drive)) Fail(r, eNoMoreFiles);
    return;
  }
  Fail(r, eNoMoreFiles);  // a search this DOS does not know (or one long given up)
}

bool DosKernel::FindFrom(Registers& r, const SearchSlot& slot, uint16_t index,
                         const std::string& pattern, uint8_t attr, uint8_t drive) {
  for (std::size_t i = index; i < slot.entries.size(); ++i) {
    const FoundEntry& e = slot.entries[i];
    if (!Wanted(e.attr, attr) || !dosfs::FcbMatch(pattern, dosfs::Fcb(e.name))) continue;
    const uint32_t dta = dta_.Linear();
    Mem().Fill(dta, 0, 43);
    Mem().WriteB(dta, drive);
    Mem().Write(dta + 1, pattern.data(), 11);
    Mem().WriteB(dta + 12, attr);
    Mem().WriteW(dta + 13, uint16_t(i + 1));
    Mem().WriteW(dta + 15, slot.id);
    Mem().WriteD(dta + 17, slot.stamp);
    Mem().WriteB(dta + 21, e.attr);
    Mem().WriteW(dta + 22, e.time);
    Mem().WriteW(dta + 24, e.date);
    Mem().WriteD(dta + 26, e.size);
    Mem().Write(dta + 30, e.name.data(), std::min<std::size_t>(e.name.size(), 12));
    r.ax = 0;
    Ok(r);
    return true;
  }
  return false;
}

// ---- Rename and file times ----------------------------------------------------------------

void DosKernel::Rename(Registers& r) {
  const dosfs::Resolved from = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (from.error) return Fail(r, from.error);
  const dosfs::Resolved to = ResolveAt(FarPtr(r.es, r.di), dosfs::PathKind::File);
  if (to.error) return Fail(r, to.error);
  if (!from.exists) return Fail(r, eFileNotFound);
  if (from.drive != to.drive) return Fail(r, eNotSameDevice);
  if (to.exists) return Fail(r, eAccessDenied);
  if (::rename(from.entry.c_str(), to.host.c_str()) != 0) return Fail(r, eAccessDenied);
  if (auto it = attrs_.find(from.host); it != attrs_.end()) {
    attrs_[to.host] = it->second;
    attrs_.erase(from.host);
  }
  Ok(r);
}

void DosKernel::FileTime(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (f->kind != HandleKind::File || r.al() > 1) return Fail(r, eInvalidFunction);
  if (r.al() == 0) {
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return Fail(r, eAccessDenied);
    PackedTime(st.st_mtime, r.cx, r.dx);
    return Ok(r);
  }
  std::tm tm{};
  tm.tm_year = (r.dx >> 9) + 80;
  tm.tm_mon = ((r.dx >> 5) & 15) - 1;
  tm.tm_mday = r.dx & 31;
  tm.tm_hour = r.cx >> 11;
  tm.tm_min = (r.cx >> 5) & 63;
  tm.tm_sec = (r.cx & 31) * 2;
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  if (t == time_t(-1) || futimens(f->fd, times) != 0) return Fail(r, eAccessDenied);
  Ok(r);
}

// ---- Date and time ------------------------------------------------------------------------
// The time of day is the BIOS tick count at 0040:006Ch; the BIOS sets the byte at 0040:0070h
// when the count passes midnight, and DOS moves its date on when it reads that flag.

static bool BiosClock() {
  const FarPtr v = GetIntVec(0x1A);
  return !v.IsNil() && !(v == IretAddress()) && HasRoutine(v);
}

uint32_t DosKernel::ReadTicks() {
  uint32_t ticks;
  uint8_t days;
  if (BiosClock()) {
    Registers q;
    q.ax = 0x0000;
    Intr(0x1A, q);
    ticks = (uint32_t(q.cx) << 16) | q.dx;
    days = q.al();
  } else {
    ticks = Mem().ReadD(kBdaTicks);
    days = Mem().ReadB(kBdaMidnight);
    Mem().WriteB(kBdaMidnight, 0);
  }
  day_ += days;  // the count passed midnight since DOS last looked
  return ticks % kDosTicksPerDay;
}

void DosKernel::WriteTicks(uint32_t ticks) {
  if (BiosClock()) {
    Registers q;
    q.ax = 0x0100;
    q.cx = uint16_t(ticks >> 16);
    q.dx = uint16_t(ticks);
    Intr(0x1A, q);
  } else {
    Mem().WriteD(kBdaTicks, ticks);
  }
}

void DosKernel::GetDate(Registers& r) {
  ReadTicks();
  int y, m, d;
  CivilFromDays(day_, y, m, d);
  r.cx = uint16_t(y);
  r.set_dh(uint8_t(m));
  r.set_dl(uint8_t(d));
  r.set_al(uint8_t(((day_ % 7) + 11) % 7));  // 1 January 1970 was a Thursday (4)
}

void DosKernel::SetDate(Registers& r) {
  if (!ValidDate(r.cx, r.dh(), r.dl())) return r.set_al(0xFF);
  ReadTicks();
  day_ = DaysFromCivil(r.cx, r.dh(), r.dl());
  r.set_al(0);
}

void DosKernel::GetTime(Registers& r) {
  const uint32_t ticks = ReadTicks();
  const uint64_t cs = std::min<uint64_t>(uint64_t(ticks) * 8640000 / kDosTicksPerDay, 8639999);
  r.set_ch(uint8_t(cs / 360000));
  r.set_cl(uint8_t(cs / 6000 % 60));
  r.set_dh(uint8_t(cs / 100 % 60));
  r.set_dl(uint8_t(cs % 100));
}

void DosKernel::SetTime(Registers& r) {
  if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) return r.set_al(0xFF);
  const uint64_t cs = uint64_t(r.ch()) * 360000 + r.cl() * 6000 + r.dh() * 100 + r.dl();
  WriteTicks(uint32_t(
      std::min<uint64_t>((cs * kDosTicksPerDay + 8639999) / 8640000, kDosTicksPerDay - 1)));
  r.set_al(0);
}

// ---- The dispatcher -----------------------------------------------------------------------

void DosKernel::Int21(Registers& r) {
  switch (r.ah()) {
    case 0x00:
      Halt(0);
    case 0x02: {
      const char c = char(r.dl());
      ConsoleOut(&c, 1);
      r.set_al(r.dl());
      break;
    }
    case 0x06:
      if (r.dl() != 0xFF) {
        const char c = char(r.dl());
        ConsoleOut(&c, 1);
        r.set_al(r.dl());
      } else {
        r.set_al(0);  // no console input reaches DOS
        r.set_zero(true);
      }
      break;
    case 0x09: {
      const uint32_t at = FarPtr(r.ds, r.dx).Linear();
      std::string s;
      for (uint32_t i = 0; i < 0x10000 && Memory::Room(at + i); ++i) {
        const char c = char(Mem().ReadB(at + i));
        if (c == '$') break;
        s += c;
      }
      ConsoleOut(s.data(), s.size());
      r.set_al('$');
      break;
    }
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
      SetIntVec(r.al(), FarPtr(r.ds, r.dx));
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
      if (r.al() == 0)
        r.set_dl(breakCheck_ ? 1 : 0);
      else if (r.al() == 1)
        breakCheck_ = r.dl() & 1;
      else if (r.al() == 5)
        r.set_dl(uint8_t(drives_.current() + 1));
      else
        r.set_al(0xFF);
      break;
    case 0x35: {
      const FarPtr v = GetIntVec(r.al());
      r.es = v.seg;
      r.bx = v.ofs;
      break;
    }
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
    case 0x68: {
      Handle* f = HandleOf(r.bx);
      if (!f) {
        Fail(r, eInvalidHandle);
        break;
      }
      if (f->fd >= 0) ::fsync(f->fd);
      Ok(r);
      break;
    }
    default:
      Fail(r, eInvalidFunction);
      break;
  }
}

uint32_t TicksOfSeconds(uint32_t seconds) {
  return uint32_t((uint64_t(seconds % 86400) * kDosTicksPerDay + 86399) / 86400);
}

char BootDrive(const MachineConfig& config) {
  if (config.drives.empty()) return 'C';
  char best = 0;
  for (const DriveMapping& d : config.drives) {
    const char l = Upper(d.letter);
    if (l == 'C') return 'C';
    if (l >= 'A' && l <= 'Z' && (!best || l < best)) best = l;
  }
  return best ? best : 'C';
}

std::vector<std::pair<std::string, std::string>> MachineEnvironment(const MachineConfig& config) {
  const std::string b(1, BootDrive(config));
  std::vector<std::pair<std::string, std::string>> env = {
      {"COMSPEC", b + ":\\COMMAND.COM"},
      {"PATH", b + ":\\DOS;" + b + ":\\"},
      {"TMP", b + ":\\TEMP"},
  };
  for (const auto& [rawName, value] : config.env) {
    std::string name = rawName;
    for (char& c : name) c = Upper(c);
    auto it = std::find_if(env.begin(), env.end(), [&](const auto& e) { return e.first == name; });
    if (value.empty()) {
      if (it != env.end()) env.erase(it);
    } else if (it != env.end()) {
      it->second = value;
    } else {
      env.emplace_back(name, value);
    }
  }
  return env;
}

std::size_t EnvironmentSize(const MachineConfig& config) {
  std::size_t n = 1 + 2 + 3 + std::char_traits<char>::length(kProgramName) + 1;
  for (const auto& [name, value] : MachineEnvironment(config))
    n += name.size() + 1 + value.size() + 1;
  return n;
}

std::string DriveHostDir(char letter) {
  const DosKernel* dos = MachineExists() ? TheMachine().Find<DosKernel>() : nullptr;
  return dos ? dos->HostDir(letter) : std::string();
}

void InstallDos(Machine& m) {
  ResetDosHelpers();
  DosKernel* k = &m.Add(std::make_unique<DosKernel>(m));
  SetIntVec(0x21, InstallRoutine(CodeArea::Dos, [k](Registers& r) { k->Int21(r); }));
  SetIntVec(0x20, InstallRoutine(CodeArea::Dos, [](Registers&) { Halt(0); }));
  // Ctrl+C that no program handler takes ends the program.
  SetIntVec(0x23, InstallRoutine(CodeArea::Dos, [](Registers&) { Halt(kCtrlCExitCode); }));
  // Critical errors fail the call that met them.
  SetIntVec(0x24, InstallRoutine(CodeArea::Dos, [](Registers& r) { r.set_al(3); }));
  // Fast console output.
  SetIntVec(0x29, InstallRoutine(CodeArea::Dos, [](Registers& r) {
              const char c = char(r.al());
              ConsoleOut(&c, 1);
            }));
  SetIntVec(0x28, IretAddress());  // DOS idle
}

}  // namespace pane
