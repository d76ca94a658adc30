#include "host/Script.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

#include "platform/devices/Keyboard.h"
#include "platform/devices/MouseHardware.h"

namespace pane {
namespace {

std::string Lower(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = char(std::tolower(static_cast<unsigned char>(c)));
  return r;
}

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

bool Number(std::string_view s, long long max, long long& v) {
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc() && p == s.data() + s.size() && v >= 0 && v <= max;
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
  return brk && !ctrl ? "Ctrl+" + out : out;
}

}  // namespace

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

bool ParseScript(std::string_view text, std::vector<ScriptStep>& out, std::string* error) {
  std::vector<ScriptStep> steps;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    pos = end + 1;
    ++lineNo;
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos)
      line = line.substr(0, hash);
    const std::vector<std::string_view> w = Words(line);
    if (w.empty()) {
      if (end == text.size()) break;
      continue;
    }
    auto fail = [&](const std::string& why) {
      if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    const std::string cmd = Lower(w[0]);
    ScriptStep s;
    s.line = lineNo;
    using K = ScriptStep::Kind;
    long long a = 0, b = 0;
    if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
      if (w.size() != 2) return fail(cmd + " needs one key name");
      if (cmd == "key" ? !IsKeyChord(w[1]) : !KeyboardController::KeyByName(w[1]))
        return fail("unknown key \"" + std::string(w[1]) + "\"");
      s.kind = cmd == "key" ? K::Key : cmd == "keydown" ? K::KeyDown : K::KeyUp;
      s.text = cmd == "key" ? ChordOf(w[1]) : std::string(w[1]);
      steps.push_back(s);
    } else if (cmd == "mouse" || cmd == "click") {
      const bool click = cmd == "click";
      if (w.size() != 3 && !(click && w.size() == 4))
        return fail(click ? "click needs X Y and an optional button" : "mouse needs X Y");
      if (!Number(w[1], 32767, a) || !Number(w[2], 32767, b))
        return fail("bad coordinates \"" + std::string(w[1]) + " " + std::string(w[2]) + "\"");
      uint8_t button = kMouseLeft;
      if (w.size() == 4 && !Button(w[3], button))
        return fail("unknown button \"" + std::string(w[3]) + "\" (left, right or middle)");
      s.kind = K::Mouse;
      s.x = int(a);
      s.y = int(b);
      steps.push_back(s);
      if (click) {
        s.kind = K::Press;
        s.button = button;
        steps.push_back(s);
        s.kind = K::Release;
        steps.push_back(s);
      }
    } else if (cmd == "press" || cmd == "release") {
      if (w.size() != 2 || !Button(w[1], s.button))
        return fail(cmd + " needs left, right or middle");
      s.kind = cmd == "press" ? K::Press : K::Release;
      steps.push_back(s);
    } else if (cmd == "ticks") {
      if (w.size() != 2 || !Number(w[1], 100000000, a)) return fail("ticks needs a count");
      s.kind = K::Ticks;
      s.count = uint32_t(a);
      steps.push_back(s);
    } else if (cmd == "idle") {
      if (w.size() != 1) return fail("idle takes nothing after it");
      s.kind = K::Idle;
      steps.push_back(s);
    } else if (cmd == "screenshot") {
      if (w.size() != 2) return fail("screenshot needs one file name");
      s.kind = K::Screenshot;
      s.text = std::string(w[1]);
      steps.push_back(s);
    } else {
      return fail("unknown command \"" + std::string(w[0]) + "\"");
    }
    if (end == text.size()) break;
  }
  out = std::move(steps);
  return true;
}

bool LoadScript(const std::string& path, std::vector<ScriptStep>& out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = path + ": cannot be read";
    return false;
  }
  std::ostringstream ss;
  ss << f.rdbuf();
  std::string why;
  if (!ParseScript(ss.str(), out, &why)) {
    if (error) *error = path + ": " + why;
    return false;
  }
  return true;
}

}  // namespace pane
