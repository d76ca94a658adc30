// The drives of the machine's DOS: each drive letter mapped to a host directory, its current
// directory, its free-space budget, DOS 8.3 names (upper case, cut as DOS cuts them), the
// matching of wildcard patterns, and the resolution of a DOS path to a host path. A DOS path
// never reaches outside the host directory of its drive: ".." past the root, "/" in a name,
// control characters and symbolic links that lead outside are refused with a DOS error code.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace pane::dosfs {

constexpr int kDrives = 26;            // A: .. Z:
constexpr std::size_t kMaxPath = 127;  // longest DOS path (ASCIIZ in 128 bytes)
constexpr std::size_t kMaxDir = 63;    // longest current directory (function 47h's 64 bytes)

// The canonical form of one path component: upper case, name cut to 8 and extension to 3
// characters as DOS does; nullopt when it is not a valid name ("." and ".." are not names).
std::optional<std::string> CanonicalName(std::string_view comp);
// The 11-character directory form of a wildcard pattern ("*" fills its part with "?").
std::optional<std::string> PatternFcb(std::string_view pattern);
// The 11-character directory form of a canonical name, "." or "..".
std::string Fcb(std::string_view name);
// True when the 11-character name matches the 11-character pattern ('?' matches anything).
bool FcbMatch(std::string_view pattern, std::string_view name);
// The DOS name under which a host directory entry is visible: its upper-case form when that
// is already a canonical 8.3 name; nullopt for every other host name.
std::optional<std::string> DosNameOfHost(std::string_view hostName);

// The character devices DOS knows by name. A file name whose part before the dot is one of
// them names the device, in any directory and with any extension ("NUL", "nul.txt",
// "C:\\TEMP\\CON.DAT").
enum class DosDevice : uint8_t {
  None, Nul, Con, Aux, Prn, Com1, Com2, Com3, Com4, Lpt1, Lpt2, Lpt3, Clock
};
// The device a file name names (DosDevice::None for an ordinary name).
DosDevice DeviceOfName(std::string_view name);

// One directory entry as DOS sees it.
struct Entry {
  std::string dosName;   // canonical name, "." or ".."
  std::string hostName;  // name on the host ("" for "." and "..")
};
// The DOS-visible entries of a host directory, sorted by DOS name; where several host names
// show as one DOS name, the one already in upper case wins, else the first in byte order.
std::vector<Entry> ListHostDir(const std::string& hostDir);

// What kind of path an operation takes.
enum class PathKind {
  File,     // the last component names a file or directory; the root is refused
  Dir,      // a directory; the root ("C:\") is allowed
  Pattern,  // the last component is a wildcard pattern
};

// A DOS path resolved on the host.
struct Resolved {
  uint16_t error = 0;             // DOS error code; 0 when resolved
  int drive = 0;                  // 0 = A:
  std::vector<std::string> dirs;  // DOS names from the root to the parent of the last part
  std::string name;               // last component (DOS name or pattern; "" for the root)
  std::string parentHost;         // real host path of the parent directory
  std::string host;               // host path of the last component (for a new name:
                                  // parentHost + "/" + name)
  std::string entry;              // host path of the existing name in its parent (a link
                                  // itself, where host is the link's target)
  bool exists = false;
  bool isDir = false;
  bool isRoot = false;
  DosDevice device = DosDevice::None;  // the name is a device: host, entry and parentHost name
                                       // no host file (the directories before it exist)
};

// What the path parser knows of the drives: the current drive, and the current directory
// of each mapped drive (nullptr for a drive that is not mapped).
struct DriveView {
  int current = 2;
  std::array<const std::vector<std::string>*, kDrives> cwd{};
};

// A DOS path taken apart, before any host directory is looked at.
struct ParsedPath {
  uint16_t error = 0;             // DOS error code; 0 when the path is well formed
  int drive = 0;                  // 0 = A:
  std::vector<std::string> dirs;  // DOS names from the root to the parent of the last part
  std::string name;               // last component: a canonical name, or a pattern as given
                                  // in upper case ("" for the root)
  std::string pattern;            // PathKind::Pattern: the 11-character pattern
  bool isRoot = false;            // PathKind::Dir: the path names the drive's root
  DosDevice device = DosDevice::None;  // the last component names a device (not for patterns)
};

// Parses a DOS path: the drive (the current one when none is given; it must be mapped), the
// directories from the root (from the drive's current directory when the path does not
// start with "\"), "." and ".." applied (".." never above the root), every name checked and
// made canonical, the whole within DOS's length. Looks at nothing on the host.
ParsedPath ParseDosPath(std::string_view path, PathKind kind, const DriveView& drives);

class Drives {
 public:
  // Maps a drive letter to a host directory; false (with a message) when the directory
  // cannot be used.
  bool Map(char letter, const std::string& hostDir, std::string* error);
  bool Mapped(int drive) const {
    return drive >= 0 && drive < kDrives && !drives_[drive].root.empty();
  }
  // The real host path of the drive's root ("" when the drive is not mapped).
  const std::string& Root(int drive) const;
  int LastMapped() const;  // highest mapped drive, -1 when none

  int current() const { return current_; }
  bool Select(int drive);  // false when the drive is not mapped
  // The current directory of a drive as DOS shows it, without drive and leading "\".
  std::string CurrentDir(int drive) const;
  // Makes the resolved directory the current one of its drive.
  uint16_t ChangeDir(const Resolved& r);
  // True when the resolved directory is the current directory of its drive.
  bool IsCurrentDir(const Resolved& r) const;

  // Resolves a DOS path for an operation: parsed, then walked on the host.
  Resolved Resolve(std::string_view dosPath, PathKind kind) const;
  // The drives as the path parser sees them.
  DriveView View() const;
  // True when the real host path lies inside the drive's root.
  bool Inside(int drive, const std::string& realPath) const;

  // Free-space budget (--disk-free): bytes the drive may still grow by, or nullopt when it
  // has no budget; Grow records bytes taken (negative: given back).
  void SetBudget(uint64_t bytes);
  std::optional<uint64_t> BudgetLeft(int drive) const;
  void Grow(int drive, int64_t bytes);
  // Free bytes on the drive: the host's, and at most the budget left.
  uint64_t FreeBytes(int drive) const;
  uint64_t TotalBytes(int drive) const;

 private:
  Resolved Walk(Resolved r, const std::string* pattern) const;
  uint16_t Step(int drive, const std::string& dir, const std::string& hostName, std::string& real,
                struct stat& st) const;

  struct Drive {
    std::string root;
    std::vector<std::string> cwd;
    int64_t growth = 0;
  };
  Drive drives_[kDrives];
  int current_ = 2;
  std::optional<uint64_t> budget_;
};

}  // namespace pane::dosfs
