#include "vmem/virtname.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "platform/core/Cpu.h"
#include "platform/dos/Dos.h"

namespace pane {

int32_t DSKMinFreeSpace = 500000;

namespace {

constexpr std::size_t kMaxTmp = 67;
constexpr std::size_t kMaxName = 80;
constexpr std::size_t kFreshLength = 12;
constexpr int kFreshTries = 100;
constexpr uint8_t kAnyEntry = faReadOnly | faHidden | faSysFile | faDirectory | faArchive;

// The number (A: = 1) of the last drive: the drives after the current one are selected in
// turn until a selection does not take; the current drive is then selected again.
int LastDrive() {
  const uint8_t current = GetCurrentDrive();
  uint8_t last = current;
  for (int d = current + 1; d < 26; ++d) {
    SelectDrive(uint8_t(d));
    if (GetCurrentDrive() != d) break;
    last = uint8_t(d);
  }
  SelectDrive(current);
  return last + 1;
}

PString<12> FreshName() {
  uint16_t h = 0, m = 0, s = 0, hs = 0;
  GetTime(h, m, s, hs);
  return VirtFreshName(uint8_t(h), uint8_t(m), uint8_t(s), uint8_t(hs));
}

bool IsDriveForm(const std::string& d) {
  return (d.size() == 2 || (d.size() == 3 && d[2] == '\\')) && d[1] == ':' &&
         std::isalpha(static_cast<unsigned char>(d[0]));
}

// "\", a drive letter with a colon (with or without "\"), or what a directory search finds
// with exactly the directory attribute once a trailing "\" is taken off.
bool IsDirectory(std::string d) {
  if (d == "\\" || IsDriveForm(d)) return true;
  if (!d.empty() && d.back() == '\\') d.pop_back();
  if (d.empty()) return false;
  SearchRec s{};
  FindFirst(d, faDirectory, s);
  return DosError == 0 && s.Attr == faDirectory;
}

// The directory that holds d; "" when d names no parent.
std::string Parent(std::string d) {
  if (!d.empty() && d.back() == '\\') d.pop_back();
  const std::size_t slash = d.rfind('\\');
  if (slash == std::string::npos)
    return d.size() > 2 && d[1] == ':' ? d.substr(0, 2) : std::string();
  if (slash == 0) return "\\";
  std::string parent = d.substr(0, slash);
  if (parent.size() == 2 && parent[1] == ':') parent += '\\';
  return parent;
}

bool Exists(const std::string& path) {
  SearchRec s{};
  FindFirst(path, kAnyEntry, s);
  return DosError == 0;
}

// The directory from "TMP": itself, else its parent, else "".
std::string TmpDirectory(int drives) {
  std::string dir = GetEnv("TMP").str();
  if (dir.size() > kMaxTmp) dir.resize(kMaxTmp);
  if (dir.size() >= 2 && dir[1] == ':') {
    const int letter = std::toupper(static_cast<unsigned char>(dir[0]));
    if (letter < 'A' || letter > 'Z' || letter - 'A' + 1 > drives) return {};
  }
  if (dir.empty() || IsDirectory(dir)) return dir;
  dir = Parent(dir);
  return !dir.empty() && IsDirectory(dir) ? dir : std::string();
}

// The current directory of the first drive with more free space than the minimum: the
// current drive, then C: up to the last drive; the current one when none has room.
std::string RoomyDirectory(int drives) {
  String dir;
  if (DiskFree(0) > DSKMinFreeSpace) {
    GetDir(0, dir);
    return dir.str();
  }
  for (int d = 3; d <= drives; ++d)
    if (DiskFree(uint8_t(d)) > DSKMinFreeSpace) {
      GetDir(uint8_t(d), dir);
      IOResult();
      return dir.str();
    }
  GetDir(0, dir);
  IOResult();
  return dir.str();
}

}  // namespace

PString<12> VirtFreshName(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths) {
  char text[16];
  std::snprintf(text, sizeof text, "~%03u%02u%02u.V%02u", unsigned(hundredths % 1000),
                unsigned(second % 100), unsigned(minute % 100), unsigned(hour % 100));
  return PString<12>(std::string_view(text));
}

PString<80> virtname() {
  const int drives = LastDrive();
  std::string dir = TmpDirectory(drives);
  if (!dir.empty()) dir = FExpand(dir).str();
  // A directory that leaves no room for the name in 80 characters is not used.
  if (!dir.empty() && dir.size() + (dir.back() == '\\' ? 0 : 1) + kFreshLength > kMaxName)
    dir.clear();
  if (dir.empty()) dir = RoomyDirectory(drives);
  if (dir.empty() || dir.back() != '\\') dir += '\\';
  std::string name = dir + FreshName().str();
  // A name that is taken makes a fresh one; the clock moves on while the program waits.
  for (int tries = 0; tries < kFreshTries && Exists(name); ++tries) {
    WaitForInterrupt();
    name = dir + FreshName().str();
  }
  return PString<80>(std::string_view(name));
}

}  // namespace pane
