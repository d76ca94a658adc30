// Fuzz target: the DOS path parser. Whatever the path and the drives' state, a path that is
// accepted names a mapped drive and a chain of canonical names from its root (no "." or "..",
// no separators, colons or control characters, within DOS's length), and parsing the
// absolute form of the result again gives the same result.
//
// Input: [0] path kind, [1] current drive, [2] mapped drives (bit n: drive A: + n among
// A..H, C: always), [3] depth of the current directory, then the path (the rest).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/DosFs.h"

using namespace pane::dosfs;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

bool IsCanonical(const std::string& name) {
  const auto c = CanonicalName(name);
  return c && *c == name;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  const auto kind = static_cast<PathKind>(data[0] % 3);
  static const std::string kNames[] = {"GAMES", "A", "LONGNAME.TXT", "X1.Y", "DOS"};
  std::vector<std::string> cwd;
  for (int i = 0; i < data[3] % 5; ++i) cwd.push_back(kNames[(data[3] / 5 + i) % 5]);
  DriveView view;
  view.current = data[1] % kDrives;
  for (int d = 0; d < 8; ++d)
    if ((data[2] >> d) & 1 || d == 2) view.cwd[d] = &cwd;
  const std::string_view path(reinterpret_cast<const char*>(data + 4), size - 4);

  const ParsedPath p = ParseDosPath(path, kind, view);
  if (p.error) return 0;
  Check(p.drive >= 0 && p.drive < kDrives && view.cwd[p.drive]);
  std::string absolute = std::string(1, char('A' + p.drive)) + ":";
  for (const std::string& d : p.dirs) {
    Check(IsCanonical(d));
    absolute += "\\" + d;
  }
  if (p.isRoot) {
    Check(kind == PathKind::Dir && p.dirs.empty() && p.name.empty());
    absolute += "\\";
  } else if (kind == PathKind::Pattern) {
    Check(p.pattern.size() == 11);
    for (char c : p.name)
      Check(static_cast<unsigned char>(c) >= 0x20 && c != '\\' && c != '/' && c != ':');
    absolute += "\\" + p.name;
  } else {
    Check(IsCanonical(p.name));
    absolute += "\\" + p.name;
  }
  // The length bound counts the parts, not the separators of the absolute form, which may
  // come out a byte or two longer than a path DOS takes.
  Check(absolute.size() <= kMaxPath + 2);
  if (absolute.size() > kMaxPath) return 0;
  // The absolute form names the same thing from anywhere.
  DriveView elsewhere = view;
  elsewhere.current = p.drive == 2 ? 3 : 2;
  const ParsedPath again = ParseDosPath(absolute, kind, elsewhere);
  Check(again.error == 0 && again.drive == p.drive && again.dirs == p.dirs &&
        again.name == p.name && again.pattern == p.pattern && again.isRoot == p.isRoot);
  return 0;
}
