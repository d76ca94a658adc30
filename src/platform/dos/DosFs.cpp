/*
 * Maps DOS paths onto host directories, with a host root, a current directory and a growth counter
 * kept for each mapped drive letter. ParseDosPath works on the text alone and yields a drive,
 * canonical directory components and a last name or pattern. Drives::Resolve feeds it a View of
 * the drives, then lets Walk look the components up on the host. The Resolved that comes back,
 * with a DOS error code or 0 in its error field, is what ChangeDir and IsCurrentDir take. Names
 * are compared in their canonical upper-case 8.3 form, so host entries that have no such form stay
 * invisible to lookups and listings.
 */
#include "platform/dos/DosFs.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <map>
#include <utility>

namespace pane::dosfs {
namespace {

constexpr uint16_t kPathNotFound = 3;
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kInvalidDrive = 15;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

std::string UpperOf(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = Upper(c);
  return u;
}

bool ValidNameChar(char ch) {
  // The cast matters where char is signed: bytes from 0x80 up would otherwise be negative and miss
  // the test below. They are accepted as they are, and Upper leaves them unchanged.
  const auto c = static_cast<unsigned char>(ch);
  if (c >= 0x80) return true;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'()-@^_`{}~").find(char(c)) != std::string_view::npos;
}

// Splits a component at its dot; false when it has more than one.
bool SplitName(std::string_view comp, std::string_view& name, std::string_view& ext) {
  const std::size_t dot = comp.find('.');
  name = comp.substr(0, dot);
  ext = dot == std::string_view::npos ? std::string_view() : comp.substr(dot + 1);
  return ext.find('.') == std::string_view::npos;
}

// The real path of a host path, "" when it has none.
std::string RealPath(const std::string& p) {
  char buf[PATH_MAX];
  return realpath(p.c_str(), buf) ? std::string(buf) : std::string();
}

// Finds the host entry of a DOS name in a host directory.
std::optional<std::string> LookupHost(const std::string& dir, const std::string& dosName) {
  DIR* d = opendir(dir.c_str());
  if (!d) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* e = readdir(d)) {
    const std::string_view h = e->d_name;
    const auto n = DosNameOfHost(h);
    if (!n || *n != dosName) continue;
    if (h == dosName) {
      best = std::string(h);
      break;
    }
    // Host names differing only in case share one DOS name. An exact upper-case match wins,
    // otherwise the smallest in byte order, so the choice doesn't depend on the order readdir
    // returns. ListHostDir picks by the same rule and the two must stay in step, or a listing
    // would show one file and an open would reach another.
    if (!best || h < *best) best = std::string(h);
  }
  closedir(d);
  return best;
}

std::string Join(const std::vector<std::string>& comps) {
  std::string s;
  for (const auto& c : comps) {
    if (!s.empty()) s += '\\';
    s += c;
  }
  return s;
}

}  // namespace

std::optional<std::string> CanonicalName(std::string_view comp) {
  if (comp.empty() || comp == "." || comp == "..") return std::nullopt;
  std::string_view name, ext;
  if (!SplitName(comp, name, ext) || name.empty()) return std::nullopt;
  for (char c : comp)
    if (c != '.' && !ValidNameChar(c)) return std::nullopt;
  // Overlong parts are cut rather than refused: "longfilename.text" becomes "LONGFILE.TEX". A lone
  // trailing dot disappears, so "abc." gives "ABC".
  std::string out = UpperOf(name.substr(0, 8));
  if (!ext.empty()) out += "." + UpperOf(ext.substr(0, 3));
  return out;
}

std::optional<std::string> PatternFcb(std::string_view pattern) {
  std::string_view name, ext;
  if (pattern.empty() || !SplitName(pattern, name, ext) || name.empty()) return std::nullopt;
  auto field = [](std::string_view part, std::size_t width, std::string& out) {
    std::string f;
    for (char c : part) {
      if (c == '*') {
        f.resize(width, '?');
        break;
      }
      if (c != '?' && !ValidNameChar(c)) return false;
      if (f.size() < width) f += Upper(c);
    }
    f.resize(width, ' ');
    out += f;
    return true;
  };
  std::string out;
  if (!field(name, 8, out) || !field(ext, 3, out)) return std::nullopt;
  return out;
}

std::string Fcb(std::string_view name) {
  // The two dot entries have no name part to split off, so they are padded whole; ParseDosPath
  // relies on this when a pattern ends in one of them.
  if (name == "." || name == "..") {
    std::string f(name);
    f.resize(11, ' ');
    return f;
  }
  std::string_view n, e;
  SplitName(name, n, e);
  std::string f(n.substr(0, 8));
  f.resize(8, ' ');
  std::string x(e.substr(0, 3));
  x.resize(3, ' ');
  return UpperOf(f + x);
}

bool FcbMatch(std::string_view pattern, std::string_view name) {
  if (pattern.size() != 11 || name.size() != 11) return false;
  // A question mark also matches the padding blank, so "A?" finds "A" as well as "AB".
  for (std::size_t i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

DosDevice DeviceOfName(std::string_view name) {
  static constexpr std::pair<std::string_view, DosDevice> kDevices[] = {
      {"NUL", DosDevice::Nul},   {"CON", DosDevice::Con},   {"AUX", DosDevice::Aux},
      {"PRN", DosDevice::Prn},   {"COM1", DosDevice::Com1}, {"COM2", DosDevice::Com2},
      {"COM3", DosDevice::Com3}, {"COM4", DosDevice::Com4}, {"LPT1", DosDevice::Lpt1},
      {"LPT2", DosDevice::Lpt2}, {"LPT3", DosDevice::Lpt3}, {"CLOCK$", DosDevice::Clock},
  };
  // The extension is dropped before comparing, so "nul.txt" is the NUL device too.
  const std::string base = UpperOf(name.substr(0, name.find('.')));
  for (const auto& [n, d] : kDevices)
    if (base == n) return d;
  return DosDevice::None;
}

std::optional<std::string> DosNameOfHost(std::string_view hostName) {
  const auto c = CanonicalName(hostName);
  // CanonicalName shortens long names, so comparing with the full upper-case name rejects every
  // host name that was cut: "readme.txt" passes, "longfilename.txt" does not. Without this test
  // several long names could collapse into one DOS name.
  if (!c || *c != UpperOf(hostName)) return std::nullopt;
  return c;
}

std::vector<Entry> ListHostDir(const std::string& hostDir) {
  std::map<std::string, std::string> names;
  if (DIR* d = opendir(hostDir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string h = e->d_name;
      const auto n = DosNameOfHost(h);
      if (!n) continue;
      auto it = names.find(*n);
      if (it == names.end())
        names.emplace(*n, h);
      else if (it->second != *n && (h == *n || h < it->second))
        it->second = h;
    }
    closedir(d);
  }
  std::vector<Entry> out;
  out.reserve(names.size());
  for (auto& [dos, host] : names) out.push_back({dos, host});
  return out;
}

bool Drives::Map(char letter, const std::string& hostDir, std::string* error) {
  const char l = Upper(letter);
  if (l < 'A' || l > 'Z') {
    if (error) *error = std::string("no drive letter ") + letter;
    return false;
  }
  // The root is stored with its links resolved because Inside compares it textually with paths
  // that realpath has produced.
  const std::string real = RealPath(hostDir);
  struct stat st {};
  if (real.empty() || stat(real.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    if (error) *error = "drive " + std::string(1, l) + ": " + hostDir + " is not a directory";
    return false;
  }
  // Mapping a letter again replaces the whole slot: the current directory returns to the root and
  // the growth counter to 0.
  drives_[l - 'A'] = Drive{real, {}, 0};
  return true;
}

const std::string& Drives::Root(int drive) const {
  static const std::string none;
  return drive >= 0 && drive < kDrives ? drives_[drive].root : none;
}

int Drives::LastMapped() const {
  for (int d = kDrives - 1; d >= 0; --d)
    if (Mapped(d)) return d;
  return -1;
}

bool Drives::Select(int drive) {
  if (!Mapped(drive)) return false;
  current_ = drive;
  return true;
}

std::string Drives::CurrentDir(int drive) const {
  return Mapped(drive) ? Join(drives_[drive].cwd) : std::string();
}

uint16_t Drives::ChangeDir(const Resolved& r) {
  if (r.error) return r.error;
  if (!r.exists || !r.isDir) return kPathNotFound;
  std::vector<std::string> comps = r.dirs;
  if (!r.isRoot) comps.push_back(r.name);
  // The limit applies to the joined components without drive letter or leading backslash. On
  // failure the old current directory stays in place.
  if (Join(comps).size() > kMaxDir) return kPathNotFound;
  drives_[r.drive].cwd = std::move(comps);
  return 0;
}

bool Drives::IsCurrentDir(const Resolved& r) const {
  if (!Mapped(r.drive)) return false;
  std::vector<std::string> comps = r.dirs;
  if (!r.isRoot) comps.push_back(r.name);
  return comps == drives_[r.drive].cwd;
}

bool Drives::Inside(int drive, const std::string& realPath) const {
  const std::string& root = Root(drive);
  if (root.empty() || realPath.empty()) return false;
  if (realPath == root) return true;
  // The slash keeps siblings apart: with root "/srv/c", the path "/srv/cd/x" must not count as
  // inside. A root of "/" already ends in one.
  const std::string prefix = root.back() == '/' ? root : root + "/";
  return realPath.compare(0, prefix.size(), prefix) == 0;
}

ParsedPath ParseDosPath(std::string_view path, PathKind kind, const DriveView& drives) {
  ParsedPath r;
  auto fail = [&](uint16_t code) {
    r.error = code;
    return r;
  };
  if (path.size() > kMaxPath) return fail(kPathNotFound);
  for (char c : path)
    if (static_cast<unsigned char>(c) < 0x20 || c == '/') return fail(kPathNotFound);
  int drive = drives.current;
  std::string_view rest = path;
  if (rest.size() >= 2 && rest[1] == ':') {
    const char l = Upper(rest[0]);
    if (l < 'A' || l > 'Z') return fail(kInvalidDrive);
    drive = l - 'A';
    rest.remove_prefix(2);
  }
  // A null cwd pointer in the view marks an unmapped drive, so this test must come before the
  // pointer is followed below.
  if (drive < 0 || drive >= kDrives || !drives.cwd[drive]) return fail(kInvalidDrive);
  r.drive = drive;
  if (rest.find(':') != std::string_view::npos) return fail(kPathNotFound);

  std::vector<std::string> comps;
  if (!rest.empty() && rest.front() == '\\')
    rest.remove_prefix(1);
  else
    comps = *drives.cwd[drive];

  std::vector<std::string_view> parts;
  if (!rest.empty()) {
    std::size_t start = 0;
    for (;;) {
      const std::size_t bs = rest.find('\\', start);
      parts.push_back(rest.substr(start, bs == std::string_view::npos ? bs : bs - start));
      if (bs == std::string_view::npos) break;
      start = bs + 1;
    }
  }
  for (std::string_view p : parts)
    if (p.empty()) return fail(kPathNotFound);  // "\\" or a trailing "\"
  if (parts.empty() && kind != PathKind::Dir) return fail(kPathNotFound);

  for (std::size_t k = 0; k < parts.size(); ++k) {
    const std::string_view p = parts[k];
    // The last part of a pattern is kept out of comps, since wildcards have no canonical name.
    // Here "." and ".." are entries to match, not steps to take.
    if (kind == PathKind::Pattern && k + 1 == parts.size()) {
      if (p == "." || p == "..") {
        r.pattern = Fcb(p);
        r.name = std::string(p);
      } else {
        const auto f = PatternFcb(p);
        if (!f) return fail(kPathNotFound);
        r.pattern = *f;
        r.name = UpperOf(p);
      }
      break;
    }
    if (p == ".") continue;
    if (p == "..") {
      if (comps.empty()) return fail(kPathNotFound);  // above the root
      comps.pop_back();
      continue;
    }
    const auto c = CanonicalName(p);
    if (!c) return fail(kPathNotFound);
    comps.push_back(*c);
  }
  // The 3 stands for the drive letter, colon and leading backslash. At this point r.name is filled
  // only for a pattern; for the other kinds the last component is still in comps.
  if (Join(comps).size() + r.name.size() + 3 > kMaxPath + 1) return fail(kPathNotFound);

  if (kind != PathKind::Pattern) {
    if (comps.empty()) {
      if (kind == PathKind::File) return fail(kPathNotFound);
      r.isRoot = true;
      return r;
    }
    r.name = comps.back();
    r.device = DeviceOfName(r.name);
    comps.pop_back();
  }
  r.dirs = std::move(comps);
  return r;
}

DriveView Drives::View() const {
  DriveView v;
  v.current = current_;
  // The view points into drives_ instead of copying, so it must not outlive this object or be kept
  // across a change to a drive.
  for (int d = 0; d < kDrives; ++d) v.cwd[d] = Mapped(d) ? &drives_[d].cwd : nullptr;
  return v;
}

// One step of the host walk: the entry hostName of the host directory dir, followed when it
// is a symbolic link, which must lead inside the drive's root.
uint16_t Drives::Step(int drive, const std::string& dir, const std::string& hostName,
                      std::string& real, struct stat& st) const {
  const std::string p = dir + "/" + hostName;
  if (lstat(p.c_str(), &st) != 0) return kPathNotFound;
  if (S_ISLNK(st.st_mode)) {
    real = RealPath(p);
    // A link that dangles or leads out of the drive's root is refused with access denied, which
    // Walk passes on instead of reporting a missing path.
    if (real.empty() || !Inside(drive, real)) return kAccessDenied;
    if (stat(real.c_str(), &st) != 0) return kAccessDenied;
  } else {
    real = p;
  }
  return 0;
}

Resolved Drives::Resolve(std::string_view path, PathKind kind) const {
  const ParsedPath parsed = ParseDosPath(path, kind, View());
  Resolved r;
  r.error = parsed.error;
  if (r.error) return r;
  r.drive = parsed.drive;
  r.dirs = parsed.dirs;
  r.name = parsed.name;
  r.device = parsed.device;
  if (parsed.isRoot) {
    r.isRoot = r.exists = r.isDir = true;
    r.host = r.parentHost = r.entry = Root(r.drive);
    return r;
  }
  return Walk(std::move(r), kind == PathKind::Pattern ? &parsed.pattern : nullptr);
}

// Finds the parsed path on the host, every step inside the drive's root.
Resolved Drives::Walk(Resolved r, const std::string* pattern) const {
  auto fail = [&](uint16_t code) {
    r.error = code;
    return r;
  };
  std::string cur = Root(r.drive);
  for (const std::string& d : r.dirs) {
    const auto h = LookupHost(cur, d);
    if (!h) return fail(kPathNotFound);
    std::string real;
    struct stat st {};
    if (const uint16_t e = Step(r.drive, cur, *h, real, st))
      return fail(e == kAccessDenied ? e : kPathNotFound);
    if (!S_ISDIR(st.st_mode)) return fail(kPathNotFound);
    // After a link, the walk goes on from its target, so the next component is looked up there.
    cur = real;
  }
  // The directories before a device name must still exist, as the loop has already run; host,
  // parentHost and entry stay empty.
  if (r.device != DosDevice::None) {  // a device, not a file: nothing on the host is named
    r.exists = true;
    return r;
  }
  r.parentHost = cur;
  if (pattern) {
    r.host = cur;
    r.exists = r.isDir = true;
    r.name = *pattern;  // the 11-character pattern
    return r;
  }
  const auto h = LookupHost(cur, r.name);
  if (!h) {
    // A missing last component is no error: exists stays false, error stays 0, and host holds the
    // upper-case path the name would have if created.
    r.host = cur + "/" + r.name;
    return r;
  }
  struct stat st {};
  std::string real;
  if (const uint16_t e = Step(r.drive, cur, *h, real, st)) {
    if (e == kAccessDenied) return fail(e);
    r.host = cur + "/" + r.name;  // vanished meanwhile
    return r;
  }
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return fail(kAccessDenied);  // no devices
  r.host = real;
  // For a link, host is the resolved target while entry is the link itself in its directory;
  // otherwise both name the same path.
  r.entry = cur + "/" + *h;
  r.exists = true;
  r.isDir = S_ISDIR(st.st_mode);
  return r;
}

void Drives::SetBudget(uint64_t bytes) {
  budget_ = bytes;
}

std::optional<uint64_t> Drives::BudgetLeft(int drive) const {
  if (!budget_ || !Mapped(drive)) return std::nullopt;
  const int64_t g = drives_[drive].growth;
  // Net shrinkage earns no extra room. With a budget of 1000, growth of 300 leaves 700, growth of
  // 1200 leaves 0 and growth of -50 leaves 1000. The budget is one figure, but each drive counts
  // its own growth against it.
  if (g <= 0) return *budget_;
  return uint64_t(g) >= *budget_ ? 0 : *budget_ - uint64_t(g);
}

void Drives::Grow(int drive, int64_t bytes) {
  if (Mapped(drive)) drives_[drive].growth += bytes;
}

uint64_t Drives::FreeBytes(int drive) const {
  if (!Mapped(drive)) return 0;
  struct statvfs vfs {};
  uint64_t host = 0;
  // When statvfs fails, host stays 0 and the drive reports as full, whatever budget is left.
  if (statvfs(Root(drive).c_str(), &vfs) == 0) host = uint64_t(vfs.f_bavail) * vfs.f_frsize;
  if (const auto left = BudgetLeft(drive)) return std::min(host, *left);
  return host;
}

uint64_t Drives::TotalBytes(int drive) const {
  if (!Mapped(drive)) return 0;
  struct statvfs vfs {};
  if (statvfs(Root(drive).c_str(), &vfs) != 0) return 0;
  return uint64_t(vfs.f_blocks) * vfs.f_frsize;
}

}  // namespace pane::dosfs
