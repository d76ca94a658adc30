// The documents cannot fall behind the code silently:
// - docs/reference.md has a section for every header of the toolkit (src/ less the machine, the
//   app and the host, whose HostMain.h every program uses) that names every routine the header
//   declares, and a row for every abort code of src/diag/AbortCodes.h and of the virtual
//   pointers.
// - docs/guide.md shows only real code: every ```cpp block follows a line
//   <!-- examples/guide/stepN.cpp --> and its lines stand in that file as they are shown,
//   a line "// ..." marking where the guide leaves lines out.
// The header reader is tested on a small sample first, so that a fault of the reader cannot
// pass for a complete reference.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace pane {
namespace {

namespace fs = std::filesystem;
const fs::path kSource = PANE_SOURCE_DIR;

std::string ReadFile(const fs::path& p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// The text without comments, preprocessor lines and string literals' contents.
std::string CodeOf(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "//") == 0) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else if (text.compare(i, 2, "/*") == 0) {
      i = text.find("*/", i + 2);
      if (i == std::string::npos) break;
      ++i;
    } else if (text[i] == '"' || text[i] == '\'') {
      const char q = text[i];
      out += q;
      for (++i; i < text.size() && text[i] != q; ++i)
        if (text[i] == '\\') ++i;
      out += q;
    } else if (text[i] == '#' && (out.empty() || out.back() == '\n')) {
      while (i < text.size() && text[i] != '\n') ++i;
      out += '\n';
    } else {
      out += text[i];
    }
  }
  return out;
}

bool IsWordChar(char c) { return std::isalnum(uint8_t(c)) || c == '_'; }

// The identifier that starts at s[i], or "".
std::string WordAt(const std::string& s, std::size_t i) {
  std::size_t j = i;
  while (j < s.size() && IsWordChar(s[j])) ++j;
  return (j > i && !std::isdigit(uint8_t(s[i]))) ? s.substr(i, j - i) : "";
}

// word stands in text as a whole word.
bool HasWord(const std::string& text, const std::string& word) {
  for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
    if ((at == 0 || !IsWordChar(text[at - 1])) &&
        (at + word.size() == text.size() || !IsWordChar(text[at + word.size()])))
      return true;
  return false;
}

bool StartsWithWord(const std::string& s, const std::string& word) {
  return s.rfind(word, 0) == 0 && (s.size() == word.size() || !IsWordChar(s[word.size()]));
}

// The name of the function a namespace-level statement declares, or "" when it declares
// something else (a variable, a type, an alias, a function pointer).
std::string FunctionNameOf(std::string s) {
  s = Trim(s);
  if (StartsWithWord(s, "template")) {  // template <...> declaration
    int depth = 0;
    std::size_t i = s.find('<');
    for (; i < s.size(); ++i) {
      if (s[i] == '<') ++depth;
      if (s[i] == '>' && --depth == 0) break;
    }
    s = Trim(s.substr(i + 1));
  }
  for (const char* word : {"using", "typedef", "static_assert", "struct", "class", "enum",
                           "union", "namespace", "friend"})
    if (StartsWithWord(s, word)) return "";
  int angle = 0;
  std::size_t paren = std::string::npos;
  for (std::size_t i = 0; i < s.size() && paren == std::string::npos; ++i) {
    if (s[i] == '<') ++angle;
    if (s[i] == '>') --angle;
    if (angle == 0 && s[i] == '=') return "";  // an initialised variable
    if (angle == 0 && s[i] == '(') paren = i;
  }
  if (paren == std::string::npos) return "";
  std::size_t after = s.find_first_not_of(" \t\n", paren + 1);
  if (after != std::string::npos && s[after] == '*') return "";  // a function pointer
  std::size_t end = paren;
  while (end > 0 && std::isspace(uint8_t(s[end - 1]))) --end;
  std::size_t begin = end;
  while (begin > 0 && (std::isalnum(uint8_t(s[begin - 1])) || s[begin - 1] == '_')) --begin;
  const std::string name = s.substr(begin, end - begin);
  if (name.empty() || std::isdigit(uint8_t(name[0])) || name == "alignas" || name == "decltype")
    return "";
  return name;
}

// The functions a header declares or defines at namespace scope (not the members of its
// structs and classes), each name once, in order.
std::vector<std::string> RoutinesOf(const std::string& header) {
  const std::string code = CodeOf(header);
  std::vector<std::string> names;
  auto add = [&](const std::string& n) {
    if (!n.empty() && std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  };
  std::vector<bool> skipping;  // per open brace: a body to skip (else a namespace)
  std::string stmt;
  int round = 0;
  for (char c : code) {
    const bool inBody = std::find(skipping.begin(), skipping.end(), true) != skipping.end();
    if (c == '{') {
      if (inBody) {
        skipping.push_back(true);
      } else if (StartsWithWord(Trim(stmt), "namespace")) {
        skipping.push_back(false);
        stmt.clear();
      } else {
        const std::string name = FunctionNameOf(stmt);
        skipping.push_back(true);
        if (!name.empty()) {  // an inline definition: the statement ends with its body
          add(name);
          stmt.clear();
        } else {
          stmt += "{}";  // a type or an initialiser: the statement goes on to its ';'
        }
      }
      continue;
    }
    if (c == '}') {
      if (!skipping.empty()) {
        const bool was = skipping.back();
        skipping.pop_back();
        if (!was) stmt.clear();
      }
      continue;
    }
    if (inBody) continue;
    if (c == '(') ++round;
    if (c == ')') --round;
    if (c == ';' && round == 0) {
      add(FunctionNameOf(stmt));
      stmt.clear();
      continue;
    }
    stmt += c;
  }
  return names;
}

TEST(HeaderReader, FindsTheRoutinesAndNothingElse) {
  const std::string sample = R"sample(// A sample unit: Decoy(not) in a comment.
#pragma once
#include <cstdint>
namespace pane {
struct Rec {
  int Member(int);
  uint16_t x, y;
};
using Proc = uint16_t (*)(int a);
extern Proc hook;
extern void (*Pointer)(int);
constexpr int kMax = Limit(3);
extern const char* kText;  // "Quoted(1)"
uint16_t First(int a,
               int b);
[[noreturn]] void Second();
template <class T>
void Third(T*& p, int32_t size = int32_t(sizeof(T))) {
  Hidden(p);
}
inline bool Fourth() { return Inner(); }
void First(long a);
class Scope {
 public:
  explicit Scope(int);
};
}  // namespace pane
namespace pane::inner {
std::array<int, 2> Fifth(const std::vector<int>& v);
}
)sample";
  EXPECT_EQ(RoutinesOf(sample),
            (std::vector<std::string>{"First", "Second", "Third", "Fourth", "Fifth"}));
}

// The headers the reference covers, as paths under src/.
std::vector<std::string> ToolkitHeaders() {
  std::vector<std::string> headers;
  for (const auto& e : fs::recursive_directory_iterator(kSource / "src")) {
    if (!e.is_regular_file() || e.path().extension() != ".h") continue;
    const std::string rel = fs::relative(e.path(), kSource / "src").generic_string();
    const std::string top = rel.substr(0, rel.find('/'));
    if (top == "platform" || top == "app") continue;
    if (top == "host" && rel != "host/HostMain.h") continue;
    headers.push_back(rel);
  }
  std::sort(headers.begin(), headers.end());
  return headers;
}

// The reference's sections by header: the text from a heading "### `dir/File.h`" to the next
// heading.
std::map<std::string, std::string> SectionsOf(const std::string& reference) {
  std::map<std::string, std::string> sections;
  std::string current;
  for (const std::string& line : LinesOf(reference)) {
    const bool heading = line.rfind("## `", 0) == 0 || line.rfind("### `", 0) == 0;
    const std::size_t open = line.find('`'), close = line.find('`', open + 1);
    if (heading && close != std::string::npos && line.compare(close - 2, 2, ".h") == 0) {
      current = line.substr(open + 1, close - open - 1);
      sections[current];
    } else if (line.rfind("#", 0) == 0) {
      current.clear();
    } else if (!current.empty()) {
      sections[current] += line + "\n";
    }
  }
  return sections;
}

// The names a section's lines are about: the `Name` or `Name(args)` items before the line's
// first ": ".
std::vector<std::string> LineNamesOf(const std::string& section) {
  std::vector<std::string> names;
  for (const std::string& line : LinesOf(section)) {
    if (line.rfind("- `", 0) != 0) continue;
    const std::string lead = line.substr(0, line.find("`: ") + 1);
    // Every item between a pair of backticks, by the identifier it starts with.
    for (std::size_t open = lead.find('`'); open != std::string::npos;) {
      const std::size_t close = lead.find('`', open + 1);
      if (close == std::string::npos) break;
      if (const std::string name = WordAt(lead, open + 1); !name.empty()) names.push_back(name);
      open = lead.find('`', close + 1);
    }
  }
  return names;
}

TEST(Reference, NamesEveryRoutineOfEveryToolkitHeader) {
  const std::string reference = ReadFile(kSource / "docs/reference.md");
  ASSERT_FALSE(reference.empty()) << "docs/reference.md is missing";
  const auto sections = SectionsOf(reference);
  const std::vector<std::string> headers = ToolkitHeaders();
  ASSERT_GT(headers.size(), 40u);
  int routines = 0;
  for (const std::string& h : headers) {
    const auto it = sections.find(h);
    if (it == sections.end()) {
      ADD_FAILURE() << "docs/reference.md has no section \"### `" << h << "`\"";
      continue;
    }
    const std::string header = ReadFile(kSource / "src" / h);
    for (const std::string& name : RoutinesOf(header)) {
      ++routines;
      if (it->second.find("`" + name) == std::string::npos)
        ADD_FAILURE() << "docs/reference.md, section " << h << ": no line for `" << name << "`";
    }
    // And no line for a routine the header no longer has: each name a line begins with.
    for (const std::string& name : LineNamesOf(it->second))
      if (!HasWord(header, name))
        ADD_FAILURE() << "docs/reference.md, section " << h << ": `" << name
                      << "` is not in the header";
  }
  EXPECT_GT(routines, 300);
  // And no section for a header that has gone.
  for (const auto& [h, text] : sections)
    EXPECT_TRUE(std::find(headers.begin(), headers.end(), h) != headers.end())
        << "docs/reference.md has a section for " << h << ", which is no toolkit header";
}

TEST(Reference, ListsEveryAbortCode) {
  const std::string reference = ReadFile(kSource / "docs/reference.md");
  std::set<std::string> codes;  // the values of the lines "constexpr uint16_t kName = N;"
  for (const char* h : {"diag/AbortCodes.h", "vmem/VirtMem.h"})
    for (const std::string& line : LinesOf(ReadFile(kSource / "src" / h))) {
      const std::string t = Trim(line);
      if (t.rfind("constexpr uint16_t k", 0) != 0) continue;
      const std::size_t eq = t.find(" = "), semi = t.find(';');
      if (eq == std::string::npos || semi == std::string::npos || semi < eq) continue;
      const std::string value = t.substr(eq + 3, semi - eq - 3);
      if (!value.empty() && std::all_of(value.begin(), value.end(), ::isdigit))
        codes.insert(value);
    }
  ASSERT_GT(codes.size(), 20u);
  for (const std::string& c : codes)
    EXPECT_NE(reference.find("| " + c + " |"), std::string::npos)
        << "docs/reference.md: no row for the abort code " << c;
}

TEST(Guide, EveryCodeBlockIsTheCodeOfItsStep) {
  const std::vector<std::string> guide = LinesOf(ReadFile(kSource / "docs/guide.md"));
  ASSERT_FALSE(guide.empty()) << "docs/guide.md is missing";
  // The line above a block: "<!-- examples/guide/stepN.cpp -->"; the file, or "".
  const auto fileOf = [](const std::string& line) -> std::string {
    const std::string head = "<!-- examples/guide/step", tail = ".cpp -->";
    if (line.size() != head.size() + 1 + tail.size() || line.rfind(head, 0) != 0 ||
        !std::isdigit(uint8_t(line[head.size()])) ||
        line.compare(head.size() + 1, tail.size(), tail) != 0)
      return "";
    return line.substr(5, line.size() - 9);
  };
  int blocks = 0;
  std::set<std::string> files;
  for (std::size_t i = 0; i < guide.size(); ++i) {
    if (guide[i] != "```cpp") continue;
    ++blocks;
    const std::string file = i > 0 ? fileOf(guide[i - 1]) : "";
    ASSERT_FALSE(file.empty()) << "docs/guide.md:" << i + 1
                               << ": a code block without its file above it";
    files.insert(file);
    const std::vector<std::string> source = LinesOf(ReadFile(kSource / file));
    ASSERT_FALSE(source.empty()) << "docs/guide.md:" << i + 1 << ": no file " << file;
    // The block in pieces between "// ..." lines; each piece stands in the file, in order.
    std::size_t from = 0, j = i + 1;
    while (j < guide.size() && guide[j] != "```") {
      std::vector<std::string> piece;
      const std::size_t start = j;
      for (; j < guide.size() && guide[j] != "```" && Trim(guide[j]) != "// ..."; ++j)
        piece.push_back(guide[j]);
      if (j < guide.size() && guide[j] != "```") ++j;  // the "// ..." line
      if (piece.empty()) continue;
      const auto at = std::search(source.begin() + std::ptrdiff_t(from), source.end(),
                                  piece.begin(), piece.end());
      EXPECT_NE(at, source.end()) << "docs/guide.md:" << start + 1 << ": the lines from here on "
                                  << "are not in " << file << " as shown (or not in order)";
      if (at != source.end()) from = std::size_t(at - source.begin()) + piece.size();
    }
    i = j;
  }
  EXPECT_GE(blocks, 6);
  EXPECT_EQ(files.size(), 6u) << "every step shows some of its code";
}

}  // namespace
}  // namespace pane
