// The machine's DOS, time, date and environment: the date kept in days and moved on at
// midnight, the time of day on the BIOS tick count, the file time stamps in DOS's packed
// form, the boot drive, and the environment block a configuration gives the program.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>

#include "platform/core/Memory.h"
#include "platform/core/Messages.h"
#include "platform/dos/DosKernelImpl.h"

namespace pane {

using namespace doskernel;

namespace {

// Clock calls go through ReadTicks and WriteTicks, which use int 1Ah when a real routine sits on
// that vector and the BIOS data area when it is nil or a bare iret. day_ counts days from 1
// January 1970 and becomes a calendar date only where a call needs one, through DaysFromCivil and
// CivilFromDays. Reading the ticks uses up the midnight count, so ReadTicks adds it to day_ at
// once, and the date calls read the ticks first. MachineEnvironment builds the variable list that
// SetupEnvironment writes to memory and EnvironmentSize measures.
bool BiosClock() {
  const FarPtr v = GetIntVec(0x1A);
  return !v.IsNil() && !(v == IretAddress()) && HasRoutine(v);
}

}  // namespace

namespace doskernel {

// Counts years from March, so that a leap day falls at the end of its year and the month lengths
// follow one formula. For 1 January 1980, y becomes 1979, era 4, yoe 379, doy 306 and doe 138732,
// which gives 3652. The day is not checked: 31 April simply runs on to 1 May.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2;
  // Division truncates toward zero; the 399 makes it round down for negative years, so yoe stays
  // within 0 to 399.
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
  // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
  // next calendar year.
  const int64_t mp = (5 * doy + 2) / 153;
  d = int(doy - (153 * mp + 2) / 5 + 1);
  m = int(mp < 10 ? mp + 3 : mp - 9);
  y = int(yoe + era * 400 + (m <= 2));
}
bool ValidDate(int y, int m, int d) {
  if (y < 1980 || y > 2099 || m < 1 || m > 12 || d < 1) return false;
  int cy, cm, cd;
  // An impossible day comes back from the round trip as another date: 31 April returns as 1 May
  // and fails the comparison.
  CivilFromDays(DaysFromCivil(y, m, d), cy, cm, cd);
  return cy == y && cm == m && cd == d;
}

void PackedTime(time_t t, uint16_t& time, uint16_t& date) {
  std::tm tm{};
  localtime_r(&t, &tm);
  int year = tm.tm_year + 1900;
  // The year field counts from 1980 and cannot go below it, so earlier stamps become midnight on 1
  // January 1980.
  if (year < 1980) {
    time = 0;
    date = (1 << 5) | 1;
    return;
  }
  if (year > 2107) year = 2107;
  // Five bits are left for the seconds, hence units of two: 13:45:30 packs to 6DAFh, and an odd
  // second is lost.
  time = uint16_t((tm.tm_hour << 11) | (tm.tm_min << 5) | (tm.tm_sec / 2));
  date = uint16_t(((year - 1980) << 9) | ((tm.tm_mon + 1) << 5) | tm.tm_mday);
}

}  // namespace doskernel

void DosKernel::SetupEnvironment(const MachineConfig& c) {
  const uint32_t base = uint32_t(memmap::kEnvSeg) << 4;
  Mem().Fill(base, 0, kEnvironmentCapacity);
  const std::string program = std::string(1, BootDrive(c)) + ":\\" + kProgramName;
  // Room held back for what follows the variables: the empty string, the count word, the path and
  // its zero.
  const std::size_t tail = 1 + 2 + program.size() + 1;
  uint32_t at = base;
  for (const auto& [name, value] : MachineEnvironment(c)) {
    const std::string s = name + "=" + value;
    if (at + s.size() + 1 + tail > base + kEnvironmentCapacity) {
      Say("machine: the environment is full; " + name + " is left out");
      // Only this variable is dropped; a shorter one later in the list may still fit.
      continue;
    }
    Mem().Write(at, s.data(), s.size());
    // The terminating zero is already there from the Fill; only the characters are written.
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
  // A tick count already running is kept; only day_ is taken from the configuration then.
  if (!biosSet) Mem().WriteD(kBdaTicks, TicksOfSeconds(seconds));
}

// ---- Date and time ------------------------------------------------------------------------
// The time of day is the BIOS tick count at 0040:006Ch; the BIOS sets the byte at 0040:0070h
// when the count passes midnight, and DOS moves its date on when it reads that flag.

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
    // Cleared once read, or the next call would add the same midnight to day_ again.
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
  // Called for its effect on day_, so that a midnight passed since the last call shows in the
  // date.
  ReadTicks();
  int y, m, d;
  CivilFromDays(day_, y, m, d);
  r.cx = uint16_t(y);
  r.set_dh(uint8_t(m));
  r.set_dl(uint8_t(d));
  // The second modulo keeps days before 1970 in range: day -1 gives 10 % 7 = 3, a Wednesday.
  r.set_al(uint8_t(((day_ % 7) + 11) % 7));  // 1 January 1970 was a Thursday (4)
}

void DosKernel::SetDate(Registers& r) {
  if (!ValidDate(r.cx, r.dh(), r.dl())) return r.set_al(0xFF);
  // Takes up a pending midnight before day_ is replaced; otherwise the next read would add it to
  // the new date.
  ReadTicks();
  day_ = DaysFromCivil(r.cx, r.dh(), r.dl());
  r.set_al(0);
}

void DosKernel::GetTime(Registers& r) {
  const uint32_t ticks = ReadTicks();
  const uint64_t cs = std::min<uint64_t>(uint64_t(ticks) * 8640000 / kDosTicksPerDay, 8639999);
  // Splits hundredths of a second: 4529678 gives 12, 34, 56 and 78.
  r.set_ch(uint8_t(cs / 360000));
  r.set_cl(uint8_t(cs / 6000 % 60));
  r.set_dh(uint8_t(cs / 100 % 60));
  r.set_dl(uint8_t(cs % 100));
}

void DosKernel::SetTime(Registers& r) {
  if (r.ch() > 23 || r.cl() > 59 || r.dh() > 59 || r.dl() > 99) return r.set_al(0xFF);
  const uint64_t cs = uint64_t(r.ch()) * 360000 + r.cl() * 6000 + r.dh() * 100 + r.dl();
  // Rounds up because GetTime rounds down, so a time read back is not earlier than the one set.
  // The cap holds 23:59:59.99 on the day's last tick.
  WriteTicks(uint32_t(
      std::min<uint64_t>((cs * kDosTicksPerDay + 8639999) / 8640000, kDosTicksPerDay - 1)));
  r.set_al(0);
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
    // Without a C the lowest letter wins: D and A give A. Entries that are not letters are passed
    // over.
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
    // An empty value removes a variable, defaults included; for a name not in the list it does
    // nothing.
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
  // Has to match the tail in SetupEnvironment; the 3 is the drive letter, colon and backslash.
  std::size_t n = 1 + 2 + 3 + std::char_traits<char>::length(kProgramName) + 1;
  for (const auto& [name, value] : MachineEnvironment(config))
    n += name.size() + 1 + value.size() + 1;
  return n;
}

}  // namespace pane
