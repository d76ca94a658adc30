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
//   screenshot FILE.png  write the screen as a PNG
//   close             end the program through its exit procedures, as closing the window does
//   start YYYY-MM-DD HH:MM:SS  (before any other command) the machine's clock starts at this
//                     date and time of day instead of the virtual clock's fixed start
//
// Each command is carried out when the program next waits with nothing to do, so the program
// has handled one command before the next arrives.
//
// Scripts are read as a stream, once: the host opens the script at the start and checks it
// line by line, spooling the steps to an unlinked file in the host's temporary directory
// (`ScriptSpool`), and the run takes them from there. So a script may come from a pipe, a
// script changed on disk during the run changes nothing, and memory stays small whatever the
// script's length. A line may hold at most kMaxScriptLine characters.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pane {

struct ScriptStep {
  enum class Kind { Key, KeyDown, KeyUp, Mouse, Press, Release, Ticks, Idle, Screenshot, Close };
  Kind kind = Kind::Idle;
  int line = 0;         // where it came from (1-based)
  std::string text;     // key name, chord as the keyboard types it (Break: Ctrl+Pause), file
  int x = 0, y = 0;     // mouse position (not yet clamped to the screen)
  uint8_t button = 0;   // kMouseLeft, kMouseRight, kMouseMiddle
  uint32_t count = 0;   // ticks
};

// The date and time of day a `start` line gives (local time, whole seconds).
struct ClockStart {
  int year = 1980, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  friend bool operator==(const ClockStart&, const ClockStart&) = default;
};

constexpr std::size_t kMaxScriptLine = 4096;

// Parses one line (without its newline) into 0..3 steps appended to `out` (a `click` becomes
// its move, press and release). `*start` receives a `start` line's value; `started` says
// whether a command came before (a `start` after one is refused). On a bad line: false and
// *error says "line N: ..." (nothing appended).
bool ParseScriptLine(std::string_view line, int lineNo, std::vector<ScriptStep>& out,
                     std::optional<ClockStart>* start, bool started, std::string* error);

// Parses a whole script held in memory; on a bad line false (nothing of the script is kept).
bool ParseScript(std::string_view text, std::vector<ScriptStep>& out, std::string* error,
                 std::optional<ClockStart>* start = nullptr);

// Where the runner takes its steps from.
class ScriptSource {
 public:
  virtual ~ScriptSource() = default;
  // The next step; false at the end, or on an error (then *error says what went wrong).
  virtual bool Next(ScriptStep& step, std::string* error) = 0;
};

// Steps held in memory.
class ScriptSteps : public ScriptSource {
 public:
  explicit ScriptSteps(std::vector<ScriptStep> steps) : steps_(std::move(steps)) {}
  bool Next(ScriptStep& step, std::string* error) override;

 private:
  std::vector<ScriptStep> steps_;
  std::size_t next_ = 0;
};

// A script file read line by line.
class ScriptFile : public ScriptSource {
 public:
  ~ScriptFile() override;
  // False with "PATH: cannot be read" when the file cannot be opened.
  bool Open(const std::string& path, std::string* error);
  // Errors name the file and the line.
  bool Next(ScriptStep& step, std::string* error) override;
  // The `start` line, once the reading has passed the first command (or the end).
  const std::optional<ClockStart>& start() const { return start_; }
  // What a recording's header comment "# machine options: ..." names, once read ("" none).
  const std::string& machineOptions() const { return machineOptions_; }

 private:
  // One line without its newline: false at the end of the file; *tooLong when it was cut.
  bool ReadLine(std::string& line, bool& tooLong);

  std::string path_;
  std::FILE* f_ = nullptr;
  int lineNo_ = 0;
  bool started_ = false;
  std::optional<ClockStart> start_;
  std::string machineOptions_;
  std::vector<ScriptStep> pending_;
  std::size_t nextPending_ = 0;
};

// A whole script read once and checked, its steps kept on disk for the run.
class ScriptSpool : public ScriptSource {
 public:
  ScriptSpool() = default;
  ~ScriptSpool() override;
  ScriptSpool(const ScriptSpool&) = delete;
  ScriptSpool& operator=(const ScriptSpool&) = delete;

  // Opens PATH once (a file, a pipe, /dev/stdin) and reads it to its end, checking each line;
  // false with "PATH: line N: ..." or "PATH: cannot be read (...)". `*start` receives the
  // `start` line, `*machineOptions` the machine options a recording's header names.
  bool Fill(const std::string& path, std::string* error, std::optional<ClockStart>* start = nullptr,
            std::string* machineOptions = nullptr);
  bool Next(ScriptStep& step, std::string* error) override;

 private:
  std::FILE* spool_ = nullptr;
  std::string path_;
};

// Reads the whole file once, keeping nothing but the `start` line: true when every line is
// good, else false with "PATH: line N: ..." or "PATH: cannot be read".
bool CheckScript(const std::string& path, std::string* error,
                 std::optional<ClockStart>* start = nullptr);

// Kept for callers that want every step in memory (small scripts, tests).
bool LoadScript(const std::string& path, std::vector<ScriptStep>& out, std::string* error);

// The script name of a key ("A", "F1", "LShift", "Kp5", "PgDn"); "" for a key without one.
std::string KeyName(uint16_t key);
// "left", "right", "middle" for one button bit; "" otherwise.
std::string ButtonName(uint8_t button);

// True when NAME is a key name or a chord of them joined by "+" ("Break" counts as Ctrl+Pause).
bool IsKeyChord(std::string_view name);

// Text of a script line fit for an error message: control characters and bytes outside
// printable ASCII written as \t, \r, \xNN, so a message never carries terminal controls.
std::string EscapedForMessage(std::string_view s);

// Why a screenshot file name cannot be used ("" when it can): it must end in .png and its
// folder must exist. The --screenshot option and the `screenshot` command share the rule.
std::string ScreenshotNameProblem(const std::string& path);

}  // namespace pane
