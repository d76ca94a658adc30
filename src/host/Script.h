// Input scripts of the headless runner. One command a line; `#` starts a comment; blank lines
// are skipped; names and words are case-insensitive:
//
//   key NAME          press and release a key or chord: Enter, Esc, Up, PgDn, A, F1,
//                     Ctrl+Break, Shift+Tab, Alt+X (the keyboard's key names)
//   keydown NAME      press a key and keep it down (it repeats as a held key does)
//   keyup NAME        release it
//   mouse X Y         move the mouse to screen pixel (X, Y), clamped to the screen
//   press BUTTON      press left, right or middle
//   release BUTTON    release it
//   click X Y [BUTTON]  move there, press and release (left when no button is given)
//   ticks N           let N timer ticks (of 1/18.2 s) pass
//   idle              let the program run until it waits for input: the screen has not
//                     changed for a second of machine time and no input is waiting
//   screenshot FILE   write the screen as a PNG
//
// Each command is carried out when the program next waits with nothing to do, so the program
// has handled one command before the next arrives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pane {

struct ScriptStep {
  enum class Kind { Key, KeyDown, KeyUp, Mouse, Press, Release, Ticks, Idle, Screenshot };
  Kind kind = Kind::Idle;
  int line = 0;         // where it came from (1-based)
  std::string text;     // key name, chord as the keyboard types it (Break: Ctrl+Pause), file
  int x = 0, y = 0;     // mouse position
  uint8_t button = 0;   // kMouseLeft, kMouseRight, kMouseMiddle
  uint32_t count = 0;   // ticks
};

// Parses a script; a `click` becomes its move, press and release. On a bad line: false, and
// *error says "line N: ..." (nothing of the script is kept).
bool ParseScript(std::string_view text, std::vector<ScriptStep>& out, std::string* error);
// Reads and parses a file; errors name the file and line.
bool LoadScript(const std::string& path, std::vector<ScriptStep>& out, std::string* error);

// True when NAME is a key name or a chord of them joined by "+" ("Break" counts as Ctrl+Pause).
bool IsKeyChord(std::string_view name);

}  // namespace pane
