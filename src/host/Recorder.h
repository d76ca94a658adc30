// A window session written as a headless script, so that `--headless --script=FILE` replays
// it: each input the machine took as its script command (`keydown NAME`, `keyup NAME`,
// `mouse X Y`, `press BUTTON`, `release BUTTON`, `close`), each preceded by `ticks N` for the
// machine ticks that passed since the input before. Each input goes to the file as it
// happens, in one write of whole lines, so a crash of the program loses nothing that was done
// and never leaves half a line. A write that fails is said at once (the file is cut back to
// its last whole line, and the rest of the session goes unrecorded); Finish then reports it.
#pragma once

#include <cstdint>
#include <string>

namespace pane {

class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file and writes the header (comment lines and the start line, each ending in
  // a newline); false with a message when it cannot be created or written.
  bool Open(const std::string& path, const std::string& header, std::string* why);
  // One tick of the machine clock passed.
  void Tick();
  // One input, as its script command.
  void Input(const std::string& command);
  // Writes the ticks since the last input and closes the file; false with the message of the
  // write that failed (already said when it failed).
  bool Finish(std::string* why);
  bool failed() const { return failed_; }

 private:
  std::string TicksText();
  // Writes all of `text` at the end, or nothing: a failed write is cut back off the file.
  bool Append(const std::string& text);
  void Fail(int error);

  int fd_ = -1;
  std::string path_, error_;
  uint64_t ticks_ = 0;
  uint64_t size_ = 0;  // the bytes of whole lines written
  bool failed_ = false;
};

}  // namespace pane
