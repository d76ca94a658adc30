/*
 * Wraps DOS interrupt 21h functions as plain calls for environment, file search, path, drive, date
 * and time work. A request is built in a Registers value with the function number in AX, sent by
 * Call, and its results are read back from the registers or from a shared scratch block in
 * emulated memory. Paths, the search DTA and the directory buffer live in that block, so a later
 * call may overwrite them. Errors go two ways: the directory calls record InOutRes, while
 * searches, attributes and disk figures set DosError.
 */
#include "platform/dos/Dos.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Memory.h"
#include "platform/core/Runtime.h"
#include "platform/dos/DosCalls.h"
#include "platform/dos/DosKernel.h"

namespace pane {

// Overwritten by each search, attribute or disk-figure call, so it reflects only the latest one.
int16_t DosError = 0;
uint8_t FileMode = 2;
// Sticky: while it is nonzero, PathCall and ChDir do nothing, so the first error survives until
// someone clears it.
int InOutRes = 0;

namespace doscall {
namespace {

// Linear address of the scratch block; zero means it has not been allocated yet.
uint32_t g_scratch = 0;

uint32_t Scratch() {
  if (!g_scratch) g_scratch = AllocStatic(kScratchSize).Linear();
  return g_scratch;
}

}  // namespace

FarPtr ScratchPtr(uint32_t offset) {
  return FarPtr::FromLinear(Scratch() + offset);
}

// Stores the path zero-terminated, as DOS expects. At most 127 characters fit with the terminator
// in 128 bytes, and an embedded zero is refused because DOS would silently use the shortened path.
bool PutPath(std::string_view s, uint32_t offset) {
  if (s.size() > 127 || s.find('\0') != std::string_view::npos) return false;
  const uint32_t at = Scratch() + offset;
  Mem().Write(at, s.data(), s.size());
  Mem().WriteB(at + uint32_t(s.size()), 0);
  return true;
}

Registers Dos(uint16_t ax) {
  Registers r;
  r.ax = ax;
  return r;
}

void Call(Registers& r) {
  Intr(0x21, r);
}

void PathCall(std::string_view path, uint16_t ax) {
  if (InOutRes) return;
  if (!PutPath(path, kPathA)) {
    InOutRes = dosPathNotFound;
    return;
  }
  Registers r = Dos(ax);
  const FarPtr p = ScratchPtr(kPathA);
  r.ds = p.seg;
  r.dx = p.ofs;
  Call(r);
  if (r.carry()) InOutRes = r.ax;
}

}  // namespace doscall

using namespace doscall;

namespace {

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// The environment block: walks its strings; the callback returns false to stop.
template <class F>
void WalkEnvironment(F&& f) {
  // Function 62h returns the program's PSP segment in BX; the word at offset 2Ch there is the
  // environment's segment.
  Registers r = Dos(0x6200);
  Call(r);
  const uint16_t env = PeekW(r.bx, 0x2C);
  uint32_t at = uint32_t(env) << 4;
  const uint32_t end = at + 0x8000;  // DOS keeps environments below 32 KB
  while (at < end && Memory::Room(at)) {
    std::string s;
    while (at < end && Memory::Room(at)) {
      const char c = char(Mem().ReadB(at++));
      if (c == 0) break;
      s += c;
    }
    // An empty string marks the end of the block, so it is never passed to the callback.
    if (s.empty() || !f(s)) return;
  }
}

void CopyFromDta(uint32_t dta, SearchRec& s) {
  Mem().Read(dta, s.Fill, sizeof s.Fill);
  s.Attr = Mem().ReadB(dta + 21);
  // Packs the DOS date in the high word and the time in the low word: date 5A21h and time 6000h
  // give 5A216000h, so later stamps compare greater within the positive range.
  s.Time = int32_t(Mem().ReadW(dta + 22) | (uint32_t(Mem().ReadW(dta + 24)) << 16));
  s.Size = int32_t(Mem().ReadD(dta + 26));
  std::string name;
  for (uint32_t i = 0; i < 13; ++i) {
    const char c = char(Mem().ReadB(dta + 30 + i));
    if (c == 0) break;
    name += c;
  }
  s.Name = name;
}

void CopyToDta(const SearchRec& s, uint32_t dta) {
  // Clearing all 43 bytes first also terminates the name: at most 12 characters go in from offset
  // 30, leaving byte 42 zero.
  Mem().Fill(dta, 0, 43);
  Mem().Write(dta, s.Fill, sizeof s.Fill);
  Mem().WriteB(dta + 21, s.Attr);
  Mem().WriteD(dta + 22, uint32_t(s.Time));
  Mem().WriteD(dta + 26, uint32_t(s.Size));
  Mem().Write(dta + 30, s.Name.view().data(), std::min<std::size_t>(s.Name.size(), 12));
}

// Runs a search call with the scratch DTA, keeping the program's own DTA.
void SearchCall(Registers& r, SearchRec& s, bool next) {
  // Function 2Fh returns the current DTA in ES:BX; it is kept in `get` until the end, where it is
  // put back whether or not the search succeeded.
  Registers get = Dos(0x2F00);
  Call(get);
  Registers set = Dos(0x1A00);
  const FarPtr dta = ScratchPtr(kDta);
  set.ds = dta.seg;
  set.dx = dta.ofs;
  Call(set);
  // Find-next continues from the state in the DTA, so the record must be copied in after the DTA
  // is switched and before the call runs.
  if (next) CopyToDta(s, dta.Linear());
  Call(r);
  if (r.carry())
    DosError = int16_t(r.ax);
  else {
    DosError = 0;
    CopyFromDta(dta.Linear(), s);
  }
  Registers back = Dos(0x1A00);
  back.ds = get.es;
  back.dx = get.bx;
  Call(back);
}

}  // namespace

void ResetDosHelpers() {
  // Forgets the old block so that the next use allocates a new one instead of writing to a stale
  // address.
  doscall::g_scratch = 0;
  DosError = 0;
  FileMode = 2;
  InOutRes = 0;
}

// ---- Environment --------------------------------------------------------------------------

String GetEnv(std::string_view name) {
  std::string upper(name);
  for (char& c : upper) c = Upper(c);
  String value;
  WalkEnvironment([&](const std::string& s) {
    const std::size_t eq = s.find('=');
    // Comparing lengths first keeps the loop below within both strings. For PATH, the entry
    // "Path=C:\DOS" has its equals sign at 4 and yields "C:\DOS".
    if (eq == std::string::npos || eq != upper.size()) return true;
    for (std::size_t i = 0; i < eq; ++i)
      if (Upper(s[i]) != upper[i]) return true;
    value = std::string_view(s).substr(eq + 1);
    return false;
  });
  return value;
}

int EnvCount() {
  int n = 0;
  WalkEnvironment([&](const std::string&) {
    ++n;
    return true;
  });
  return n;
}

// Entries count from 1; an index of zero, or one past the last entry, gives an empty string.
String EnvStr(int index) {
  String out;
  int i = 0;
  WalkEnvironment([&](const std::string& s) {
    if (++i == index) {
      out = s;
      return false;
    }
    return true;
  });
  return String(out);
}

// ---- Directory search ---------------------------------------------------------------------

void FindFirst(std::string_view path, uint8_t attr, SearchRec& s) {
  if (!PutPath(path, kPathA)) {
    DosError = dosPathNotFound;
    return;
  }
  Registers r = Dos(0x4E00);
  r.cx = attr;
  const FarPtr p = ScratchPtr(kPathA);
  r.ds = p.seg;
  r.dx = p.ofs;
  SearchCall(r, s, false);
}

// Needs the record as the previous search left it, since its Fill bytes carry the position DOS
// resumes from.
void FindNext(SearchRec& s) {
  Registers r = Dos(0x4F00);
  SearchCall(r, s, true);
}

// Tries the name as given, then each directory of the semicolon-separated list, and returns the
// first match or an empty string. The probes change DosError.
String FSearch(std::string_view name, std::string_view dirList) {
  auto exists = [](const std::string& p) {
    SearchRec s{};
    FindFirst(p, faReadOnly | faHidden | faSysFile | faArchive, s);
    return DosError == 0;
  };
  if (!name.empty() && exists(std::string(name))) return name;
  std::size_t start = 0;
  while (start <= dirList.size()) {
    const std::size_t semi = dirList.find(';', start);
    const std::string_view dir = dirList.substr(
        start, semi == std::string_view::npos ? std::string_view::npos : semi - start);
    // Moving past the end after the last entry is what stops the loop, as a start equal to the
    // size is still processed.
    start = semi == std::string_view::npos ? dirList.size() + 1 : semi + 1;
    if (dir.empty()) continue;
    std::string p(dir);
    // "D:" gets no backslash, so it keeps meaning the current directory of that drive.
    if (p.back() != '\\' && p.back() != ':') p += '\\';
    p += name;
    if (exists(p)) return String(p);
  }
  return String();
}

// Makes a full upper-case path without checking that it exists. With C:\A\B current, "..\x.txt"
// splits into A, B, "..", "x.txt" and becomes C:\A\X.TXT; a ".." at the root is ignored.
String FExpand(std::string_view path) {
  std::string rest(path);
  uint8_t drive;  // 1 = A:
  if (rest.size() >= 2 && rest[1] == ':') {
    const char l = Upper(rest[0]);
    if (l < 'A' || l > 'Z') return String();
    drive = uint8_t(l - 'A' + 1);
    rest.erase(0, 2);
  } else {
    drive = uint8_t(GetCurrentDrive() + 1);
  }
  std::vector<std::string> parts;
  auto add = [&](const std::string& s) {
    std::size_t start = 0;
    while (start <= s.size()) {
      std::size_t bs = s.find('\\', start);
      if (bs == std::string::npos) bs = s.size();
      std::string c = s.substr(start, bs - start);
      start = bs + 1;
      if (c.empty() || c == ".") continue;
      if (c == "..") {
        if (!parts.empty()) parts.pop_back();
        continue;
      }
      for (char& ch : c) ch = Upper(ch);
      parts.push_back(c);
    }
  };
  if (rest.empty() || rest[0] != '\\') {
    String cur;
    // GetDir records an error only when none is pending, so InOutRes is cleared to detect this
    // call's failure and then restored for the caller.
    const int saved = InOutRes;
    InOutRes = 0;
    GetDir(drive, cur);
    const int failed = InOutRes;
    InOutRes = saved;
    if (failed) return String();
    // Skips the drive letter, colon and backslash that GetDir puts in front.
    add(cur.str().substr(3));
  }
  add(rest);
  std::string out = std::string(1, char('A' + drive - 1)) + ":\\";
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i ? "\\" : "") + parts[i];
  if (!parts.empty() && !rest.empty() && rest.back() == '\\') out += '\\';
  return String(out);
}

// ---- Drives, disks and directories --------------------------------------------------------

static int32_t DiskFigure(uint8_t drive, bool free) {
  Registers r = Dos(0x3600);
  r.set_dl(drive);
  Call(r);
  if (r.ax == 0xFFFF) {
    DosError = dosInvalidDrive;
    return -1;
  }
  DosError = 0;
  // Sectors per cluster times bytes per sector times clusters, free or total: 2 * 512 * 354 =
  // 362496 bytes.
  return int32_t(uint32_t(r.ax) * r.cx * (free ? r.bx : r.dx));
}

int32_t DiskFree(uint8_t drive) {
  return DiskFigure(drive, true);
}
int32_t DiskSize(uint8_t drive) {
  return DiskFigure(drive, false);
}

uint8_t GetCurrentDrive() {
  Registers r = Dos(0x1900);
  Call(r);
  return r.al();
}

uint8_t SelectDrive(uint8_t drive) {
  Registers r = Dos(0x0E00);
  r.set_dl(drive);
  Call(r);
  return r.al();
}

void GetDir(uint8_t drive, String& dir) {
  // Here 0 means the current drive and 1 means A:, whereas GetCurrentDrive counts from 0 for A:.
  const uint8_t letter = uint8_t(drive == 0 ? GetCurrentDrive() : drive - 1);
  dir = std::string(1, char('A' + letter)) + ":\\";
  Registers r = Dos(0x4700);
  r.set_dl(drive);
  const FarPtr buf = ScratchPtr(kDirBuf);
  r.ds = buf.seg;
  r.si = buf.ofs;
  Call(r);
  if (r.carry()) {
    // On failure `dir` is left holding just the root, such as "C:\", and an earlier error is not
    // replaced.
    if (!InOutRes) InOutRes = r.ax;
    return;
  }
  std::string s;
  for (uint32_t i = 0; i < 64; ++i) {
    const char c = char(Mem().ReadB(buf.Linear() + i));
    if (c == 0) break;
    s += c;
  }
  dir = dir.str() + s;
}

void ChDir(std::string_view path) {
  if (InOutRes) return;
  if (path.size() >= 2 && path[1] == ':') {
    const char l = Upper(path[0]);
    if (l >= 'A' && l <= 'Z') {
      SelectDrive(uint8_t(l - 'A'));
      // The select call reports no error for a bad drive, so success is checked by reading the
      // current drive back.
      if (GetCurrentDrive() != l - 'A') {
        InOutRes = dosInvalidDrive;
        return;
      }
    }
    if (path.size() == 2) return;  // "D:" only selects the drive
  }
  PathCall(path, 0x3B00);
}

void MkDir(std::string_view path) {
  PathCall(path, 0x3900);
}
void RmDir(std::string_view path) {
  PathCall(path, 0x3A00);
}

void GetFAttr(std::string_view path, uint16_t& attr) {
  // Cleared first, so a failed call leaves 0 rather than an old value.
  attr = 0;
  if (!PutPath(path, kPathA)) {
    DosError = dosPathNotFound;
    return;
  }
  Registers r = Dos(0x4300);
  const FarPtr p = ScratchPtr(kPathA);
  r.ds = p.seg;
  r.dx = p.ofs;
  Call(r);
  DosError = r.carry() ? int16_t(r.ax) : 0;
  if (!r.carry()) attr = r.cx;
}

void SetFAttr(std::string_view path, uint16_t attr) {
  if (!PutPath(path, kPathA)) {
    DosError = dosPathNotFound;
    return;
  }
  Registers r = Dos(0x4301);
  r.cx = attr;
  const FarPtr p = ScratchPtr(kPathA);
  r.ds = p.seg;
  r.dx = p.ofs;
  Call(r);
  DosError = r.carry() ? int16_t(r.ax) : 0;
}

// ---- Date and time ------------------------------------------------------------------------

void GetDate(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& dayOfWeek) {
  Registers r = Dos(0x2A00);
  Call(r);
  year = r.cx;
  month = r.dh();
  day = r.dl();
  dayOfWeek = r.al();
}

void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& sec100) {
  Registers r = Dos(0x2C00);
  Call(r);
  hour = r.ch();
  minute = r.cl();
  second = r.dh();
  sec100 = r.dl();
}

void SetDate(uint16_t year, uint16_t month, uint16_t day) {
  Registers r = Dos(0x2B00);
  r.cx = year;
  // Clamping instead of truncating keeps bad values bad: month 257 would otherwise wrap to 1 and
  // be accepted, while 255 is rejected by DOS.
  r.set_dh(uint8_t(std::min<uint16_t>(month, 255)));
  r.set_dl(uint8_t(std::min<uint16_t>(day, 255)));
  Call(r);
}

void SetTime(uint16_t hour, uint16_t minute, uint16_t second, uint16_t sec100) {
  Registers r = Dos(0x2D00);
  r.set_ch(uint8_t(std::min<uint16_t>(hour, 255)));
  r.set_cl(uint8_t(std::min<uint16_t>(minute, 255)));
  r.set_dh(uint8_t(std::min<uint16_t>(second, 255)));
  r.set_dl(uint8_t(std::min<uint16_t>(sec100, 255)));
  Call(r);
}

uint16_t DosVersion() {
  Registers r = Dos(0x3000);
  Call(r);
  // The major version is in the low byte and the minor in the high byte, so 3.30 reads as 1E03h.
  return r.ax;
}

}  // namespace pane
