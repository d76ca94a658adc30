/*
 * Turns the text of an input script into ScriptStep values. ParseScriptLine does the work for one
 * line: a comment or a clock start adds no step, a click adds three. ParseScript takes text in
 * memory, ScriptFile reads a file line by line, and ScriptSpool first parses the whole file into a
 * temporary file and then serves the steps from there. Next on the file readers returns false both
 * at the end and on failure, so callers look at the error string to tell the two apart.
 */
#include "host/Script.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/devices/Keyboard.h"
#include "platform/devices/MouseHardware.h"

namespace pane {
namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

// The views point into the text of `line`, which must outlive them. A carriage return counts as
// white space, so lines ending in CR LF need no special case.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> w;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    std::size_t j = i;
    while (j < line.size() && !std::isspace(static_cast<unsigned char>(line[j]))) ++j;
    if (j > i) w.push_back(line.substr(i, j - i));
    i = j;
  }
  return w;
}

// from_chars takes a '-' but no '+', so a leading plus is dropped first. The number must fill the
// whole word: "12x" stops at the x and is refused. v may have changed even when the result is
// false.
bool Number(std::string_view s, long long min, long long max, long long& v) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return !s.empty() && ec == std::errc() && p == s.data() + s.size() && v >= min && v <= max;
}

bool Button(std::string_view s, uint8_t& b) {
  const std::string w = Lower(s);
  if (w == "left") b = kMouseLeft;
  else if (w == "right") b = kMouseRight;
  else if (w == "middle") b = kMouseMiddle;
  else return false;
  return true;
}

// The keyboard's chord for a key name: "Break" is Ctrl+Pause, alone or with other keys.
std::string ChordOf(std::string_view name) {
  std::string out;
  bool ctrl = false, brk = false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = name.find('+', start);
    const std::string_view part = name.substr(start, plus == std::string_view::npos ? plus : plus - start);
    const std::string low = Lower(part);
    ctrl |= low == "ctrl" || low == "lctrl" || low == "rctrl";
    if (!out.empty()) out += '+';
    if (low == "break") {
      brk = true;
      out += "Pause";
    } else {
      out += part;
    }
    if (plus == std::string_view::npos) break;
    start = plus + 1;
  }
  // "Alt+Break" gives "Ctrl+Alt+Pause", while "LCtrl+Break" gives "LCtrl+Pause" with no second
  // Ctrl.
  return brk && !ctrl ? "Ctrl+" + out : out;
}

// "YYYY-MM-DD" and "HH:MM:SS" into a clock start; the date within what DOS can hold.
bool ParseStart(std::string_view date, std::string_view time, ClockStart& s) {
  // Reads n characters at `at` as a number in lo..hi. The digits are checked first because Number
  // alone would also take a sign, such as "+5" for a month.
  auto field = [](std::string_view t, std::size_t at, std::size_t n, long long lo, long long hi,
                  int& out) {
    long long v = 0;
    if (t.size() < at + n) return false;
    for (std::size_t i = at; i < at + n; ++i)
      if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    if (!Number(t.substr(at, n), lo, hi, v)) return false;
    out = int(v);
    return true;
  };
  if (date.size() != 10 || date[4] != '-' || date[7] != '-') return false;
  if (time.size() != 8 || time[2] != ':' || time[5] != ':') return false;
  if (!field(date, 0, 4, 1980, 2099, s.year) || !field(date, 5, 2, 1, 12, s.month) ||
      !field(date, 8, 2, 1, 31, s.day) || !field(time, 0, 2, 0, 23, s.hour) ||
      !field(time, 3, 2, 0, 59, s.minute) || !field(time, 6, 2, 0, 59, s.second))
    return false;
  static constexpr int kDays[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (s.year % 4 == 0 && s.year % 100 != 0) || s.year % 400 == 0;
  // The month is known to be 1..12 by now, so the index holds. 2024-02-29 passes; 2023-02-29 is
  // refused.
  const int days = s.month == 2 && !leap ? 28 : kDays[s.month - 1];
  return s.day <= days;
}

}  // namespace

// Keeps a message on one line of printable ASCII. The backslash is doubled so that a typed "\x1B"
// still looks different from the escaped byte 0x1B.
std::string EscapedForMessage(std::string_view s) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c >= 0x7F) {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

// Returns the complaint, or an empty string when there is none. Five characters is the least that
// leaves one before the ending. The error_code overload makes a failed lookup count as "not a
// directory" instead of throwing.
std::string ScreenshotNameProblem(const std::string& path) {
  if (path.size() < 5 || Lower(path.substr(path.size() - 4)) != ".png")
    return "the file name must end in .png";
  std::error_code ec;
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty() && !std::filesystem::is_directory(parent, ec))
    return parent.string() + " is not an existing directory";
  return {};
}

// The table is built on the first call and searched from the front, so the first listed name of a
// key wins. A key with no entry gives an empty string.
std::string KeyName(uint16_t key) {
  // Every name the keyboard knows, the specific ones (LShift) before their aliases (Shift).
  static const std::vector<std::pair<uint16_t, std::string>> kByKey = [] {
    std::vector<std::string> names;
    for (char c = 'A'; c <= 'Z'; ++c) names.emplace_back(1, c);
    for (char c = '0'; c <= '9'; ++c) names.emplace_back(1, c);
    for (int i = 1; i <= 12; ++i) names.push_back("F" + std::to_string(i));
    for (int i = 0; i <= 9; ++i) names.push_back("Kp" + std::to_string(i));
    for (const char* n :
         {"Enter", "Esc", "Space", "Tab", "Backspace", "Up", "Down", "Left", "Right", "Home", "End",
          "PgUp", "PgDn", "Insert", "Delete", "LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt",
          "CapsLock", "NumLock", "ScrollLock", "Pause", "PrintScreen", "KpDot", "KpEnter",
          "KpPlus", "KpMinus", "KpStar", "KpSlash", "Minus", "Equals", "LBracket", "RBracket",
          "Semicolon", "Quote", "Backquote", "Backslash", "Comma", "Period", "Slash"})
      names.emplace_back(n);
    std::vector<std::pair<uint16_t, std::string>> out;
    for (const std::string& n : names)
      if (const auto k = KeyboardController::KeyByName(n)) out.emplace_back(*k, n);
    return out;
  }();
  for (const auto& [k, n] : kByKey)
    if (k == key) return n;
  return {};
}

std::string ButtonName(uint8_t button) {
  switch (button) {
    case kMouseLeft: return "left";
    case kMouseRight: return "right";
    case kMouseMiddle: return "middle";
    default: return {};
  }
}

// Empty parts are refused, so "Ctrl+" and "+A" fail. Break is let through by name because ChordOf
// turns it into Pause before the step is stored.
bool IsKeyChord(std::string_view name) {
  if (name.empty()) return false;
  std::size_t start = 0;
  for (;;) {
    const std::size_t plus = name.find('+', start);
    const std::string_view part = name.substr(start, plus == std::string_view::npos ? plus : plus - start);
    if (part.empty()) return false;
    if (Lower(part) != "break" && !KeyboardController::KeyByName(part)) return false;
    if (plus == std::string_view::npos) return true;
    start = plus + 1;
  }
}

// Each check comes before the first push, so a refused line adds nothing to `out`.
bool ParseScriptLine(std::string_view line, int lineNo, std::vector<ScriptStep>& out,
                     std::optional<ClockStart>* start, bool started, std::string* error) {
  // A '#' cuts the line wherever it stands, even inside a word, so a file name cannot hold one.
  if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
    line = line.substr(0, hash);
  const std::vector<std::string_view> w = Words(line);
  if (w.empty()) return true;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  auto quoted = [](std::string_view s) { return "\"" + EscapedForMessage(s) + "\""; };
  const std::string cmd = Lower(w[0]);
  ScriptStep s;
  s.line = lineNo;
  using K = ScriptStep::Kind;
  long long a = 0, b = 0;
  if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
    if (w.size() != 2) return fail(cmd + " needs one key name");
    // Only `key` takes a chord; `keydown` and `keyup` look the word up as a single name and store
    // it as typed.
    if (cmd == "key" ? !IsKeyChord(w[1]) : !KeyboardController::KeyByName(w[1]))
      return fail("unknown key " + quoted(w[1]));
    s.kind = cmd == "key" ? K::Key : cmd == "keydown" ? K::KeyDown : K::KeyUp;
    s.text = cmd == "key" ? ChordOf(w[1]) : std::string(w[1]);
    out.push_back(s);
  } else if (cmd == "mouse" || cmd == "click") {
    const bool click = cmd == "click";
    if (w.size() != 3 && !(click && w.size() == 4))
      return fail(click ? "click needs X Y and an optional button" : "mouse needs X Y");
    // Any position is taken and clamped to the screen when it is carried out.
    if (!Number(w[1], -1000000, 1000000, a) || !Number(w[2], -1000000, 1000000, b))
      return fail("bad coordinates " + quoted(std::string(w[1]) + " " + std::string(w[2])));
    uint8_t button = kMouseLeft;
    if (w.size() == 4 && !Button(w[3], button))
      return fail("unknown button " + quoted(w[3]) + " (left, right or middle)");
    s.kind = K::Mouse;
    s.x = int(a);
    s.y = int(b);
    out.push_back(s);
    // The same s is pushed three times with its kind changed: `click 10 20 right` gives Mouse at
    // 10,20, then Press right and Release right.
    if (click) {
      s.kind = K::Press;
      s.button = button;
      out.push_back(s);
      s.kind = K::Release;
      out.push_back(s);
    }
  } else if (cmd == "press" || cmd == "release") {
    if (w.size() != 2 || !Button(w[1], s.button)) return fail(cmd + " needs left, right or middle");
    s.kind = cmd == "press" ? K::Press : K::Release;
    out.push_back(s);
  } else if (cmd == "ticks") {
    // This upper bound equals the most the recorder puts on one `ticks` line; a lower one would
    // make recordings with long waits unreadable.
    if (w.size() != 2 || !Number(w[1], 0, 100000000, a)) return fail("ticks needs a count");
    s.kind = K::Ticks;
    s.count = uint32_t(a);
    out.push_back(s);
  } else if (cmd == "idle" || cmd == "close") {
    if (w.size() != 1) return fail(cmd + " takes nothing after it");
    s.kind = cmd == "idle" ? K::Idle : K::Close;
    out.push_back(s);
  } else if (cmd == "screenshot") {
    if (w.size() != 2) return fail("screenshot needs one file name");
    s.text = std::string(w[1]);
    // Checked while parsing, so a spooled script reports a bad name before its first step is
    // served.
    if (const std::string why = ScreenshotNameProblem(s.text); !why.empty())
      return fail("screenshot " + quoted(w[1]) + ": " + EscapedForMessage(why));
    s.kind = K::Screenshot;
    out.push_back(s);
  } else if (cmd == "start") {
    ClockStart c;
    if (w.size() != 3 || !ParseStart(w[1], w[2], c))
      return fail("start needs a date and a time of day: YYYY-MM-DD HH:MM:SS (1980..2099)");
    // Only lines that made steps count as earlier commands: two `start` lines in a row are
    // accepted and the later one holds.
    if (started) return fail("start must come before every other command");
    if (start) *start = c;
  } else {
    return fail("unknown command " + quoted(w[0]));
  }
  return true;
}

bool ParseScript(std::string_view text, std::vector<ScriptStep>& out, std::string* error,
                 std::optional<ClockStart>* start) {
  // Steps and clock are collected in locals, so `out` and `*start` change only when the whole text
  // has parsed.
  std::vector<ScriptStep> steps;
  std::optional<ClockStart> clock;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (line.size() > kMaxScriptLine) {
      if (error)
        *error = "line " + std::to_string(lineNo) + ": longer than " +
                 std::to_string(kMaxScriptLine) + " characters";
      return false;
    }
    if (!ParseScriptLine(line, lineNo, steps, &clock, !steps.empty(), error)) return false;
  }
  out = std::move(steps);
  if (start) *start = clock;
  return true;
}

bool ScriptSteps::Next(ScriptStep& step, std::string*) {
  if (next_ >= steps_.size()) return false;
  step = steps_[next_++];
  return true;
}

ScriptFile::~ScriptFile() {
  if (f_) std::fclose(f_);
}

bool ScriptFile::Open(const std::string& path, std::string* error) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "rb");
  if (!f_) {
    if (error) *error = EscapedForMessage(path) + ": cannot be read";
    return false;
  }
  return true;
}

// False only when there was nothing to read, so a last line without a newline still counts and an
// empty line comes back as empty text.
bool ScriptFile::ReadLine(std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c = std::getc(f_);
  if (c == EOF) return false;
  for (; c != EOF && c != '\n'; c = std::getc(f_)) {
    // A line of exactly kMaxScriptLine characters passes; one more sets tooLong.
    if (line.size() == kMaxScriptLine) {
      // Refused at once: the rest is not read, so an endless line (a device) ends too.
      tooLong = true;
      break;
    }
    line += char(c);
  }
  return true;
}

bool ScriptFile::Next(ScriptStep& step, std::string* error) {
  if (!f_) return false;
  std::string line;
  // The steps of the last parsed line are served before more is read. Lines that give no step keep
  // the loop going; a click line serves three calls.
  while (nextPending_ >= pending_.size()) {
    pending_.clear();
    nextPending_ = 0;
    bool tooLong = false;
    if (!ReadLine(line, tooLong)) {
      // getc gives EOF for a read error as well as for the end; only the error leaves a message.
      if (std::ferror(f_)) {
        if (error) *error = EscapedForMessage(path_) + ": cannot be read";
      }
      started_ = true;
      return false;
    }
    ++lineNo_;
    std::string why;
    if (tooLong) {
      why = "line " + std::to_string(lineNo_) + ": longer than " + std::to_string(kMaxScriptLine) +
            " characters";
    } else if (ParseScriptLine(line, lineNo_, pending_, &start_, started_, &why)) {
      // A recording's header names the machine it was made on.
      static constexpr std::string_view kOptions = "# machine options: ";
      // The raw line is tested because ParseScriptLine drops it as a comment. It must begin in the
      // first column and come before any step; once a value is held, later ones are ignored.
      if (!started_ && machineOptions_.empty() && line.rfind(kOptions, 0) == 0)
        machineOptions_ = line.substr(kOptions.size());
      started_ |= !pending_.empty();
      continue;
    }
    if (error) *error = EscapedForMessage(path_) + ": " + why;
    pending_.clear();
    return false;
  }
  step = pending_[nextPending_++];
  return true;
}

namespace {

// The spool: an unlinked file in the host's temporary directory, else wherever the C library
// keeps its temporary files.
std::FILE* OpenSpool(std::string* why) {
  const char* t = std::getenv("TMPDIR");
  const std::string dir = t && *t ? t : "/tmp";
  // O_TMPFILE makes a file without a name, but not every file system supports it; the fallback
  // makes a named file and unlinks it at once. Either way the space is freed when the descriptor
  // closes, even if the process dies.
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string tmpl = dir + "/pane-script-XXXXXX";
    fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(tmpl.c_str());
  }
  // fdopen takes over the descriptor only when it succeeds; after a failure it still has to be
  // closed here.
  if (std::FILE* f = fd >= 0 ? ::fdopen(fd, "w+b") : nullptr) return f;
  if (fd >= 0) ::close(fd);
  if (std::FILE* f = std::tmpfile()) return f;
  if (why) *why = std::string("no room to keep it: ") + std::strerror(errno);
  return nullptr;
}

// One step as a record: kind, line, x, y, button, count, the text's length and the text.
bool WriteStep(std::FILE* f, const ScriptStep& s) {
  const int32_t head[5] = {int32_t(s.kind), s.line, s.x, s.y, int32_t(s.button)};
  const uint32_t tail[2] = {s.count, uint32_t(s.text.size())};
  return std::fwrite(head, sizeof head, 1, f) == 1 && std::fwrite(tail, sizeof tail, 1, f) == 1 &&
         std::fwrite(s.text.data(), 1, s.text.size(), f) == s.text.size();
}

// False at the end of the spool; *bad when the record is cut or wrong.
bool ReadStep(std::FILE* f, ScriptStep& s, bool* bad) {
  int32_t head[5];
  uint32_t tail[2];
  *bad = false;
  if (std::fread(head, sizeof head, 1, f) != 1) {
    *bad = std::ferror(f) != 0;
    return false;
  }
  // The length is checked before it sizes the text, and the kind before it is cast. A kind placed
  // after Close in the enum is refused here until this bound moves.
  if (std::fread(tail, sizeof tail, 1, f) != 1 || tail[1] > kMaxScriptLine ||
      head[0] < 0 || head[0] > int32_t(ScriptStep::Kind::Close)) {
    *bad = true;
    return false;
  }
  s.kind = ScriptStep::Kind(head[0]);
  s.line = head[1];
  s.x = head[2];
  s.y = head[3];
  s.button = uint8_t(head[4]);
  s.count = tail[0];
  s.text.resize(tail[1]);
  if (std::fread(s.text.data(), 1, s.text.size(), f) != s.text.size()) {
    *bad = true;
    return false;
  }
  return true;
}

}  // namespace

ScriptSpool::~ScriptSpool() {
  if (spool_) std::fclose(spool_);
}

// The whole script is parsed before the first step is served, so a mistake on its last line is
// reported before anything is carried out. The steps go to a file, so memory use does not grow
// with their number.
bool ScriptSpool::Fill(const std::string& path, std::string* error,
                       std::optional<ClockStart>* start, std::string* machineOptions) {
  path_ = path;
  ScriptFile f;
  if (!f.Open(path, error)) return false;
  std::string why;
  spool_ = OpenSpool(&why);
  if (!spool_) {
    if (error) *error = EscapedForMessage(path) + ": cannot be read (" + why + ")";
    return false;
  }
  ScriptStep s;
  // After a failed write the parsing goes on, so a mistake in the script is still found and is
  // reported ahead of the failed write.
  bool written = true;
  while (f.Next(s, &why)) written = written && WriteStep(spool_, s);
  if (!why.empty()) {
    if (error) *error = why;
    return false;
  }
  // The flush brings out write errors still held in the buffer. The seek rewinds and is also what
  // lets the stream turn from writing to reading.
  if (!written || std::fflush(spool_) != 0 || std::fseek(spool_, 0, SEEK_SET) != 0) {
    if (error)
      *error = EscapedForMessage(path) + ": cannot be read (no room to keep it: " + std::strerror(errno) + ")";
    return false;
  }
  // Read only now, because ScriptFile fills both while its lines are being read.
  if (start) *start = f.start();
  if (machineOptions) *machineOptions = f.machineOptions();
  return true;
}

bool ScriptSpool::Next(ScriptStep& step, std::string* error) {
  if (!spool_) return false;
  bool bad = false;
  if (ReadStep(spool_, step, &bad)) return true;
  if (bad && error) *error = EscapedForMessage(path_) + ": cannot be read on (its spool failed)";
  // Closed at the end as well as on failure; later calls then return false without a message.
  std::fclose(spool_);
  spool_ = nullptr;
  return false;
}

// Parses every line up to the first error and throws the steps away, holding only one line's steps
// at a time.
bool CheckScript(const std::string& path, std::string* error, std::optional<ClockStart>* start) {
  ScriptFile f;
  if (!f.Open(path, error)) return false;
  ScriptStep s;
  std::string why;
  while (f.Next(s, &why)) {
  }
  if (!why.empty()) {
    if (error) *error = why;
    return false;
  }
  if (start) *start = f.start();
  return true;
}

// Holds all the steps in memory, and replaces `out` only on success. A `start` line is accepted,
// but its clock is not handed back.
bool LoadScript(const std::string& path, std::vector<ScriptStep>& out, std::string* error) {
  ScriptFile f;
  if (!f.Open(path, error)) return false;
  std::vector<ScriptStep> steps;
  ScriptStep s;
  std::string why;
  while (f.Next(s, &why)) steps.push_back(s);
  if (!why.empty()) {
    if (error) *error = why;
    return false;
  }
  out = std::move(steps);
  return true;
}

}  // namespace pane
