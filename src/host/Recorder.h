// A window session written as a headless script, so that `--headless --script=FILE` replays
// it: each input the machine took as its script command (`keydown NAME`, `keyup NAME`,
// `mouse X Y`, `press BUTTON`, `release BUTTON`, `close`), each preceded by `ticks N` for the
// machine ticks that passed since the input before. The file is written as the session goes
// and flushed about once a second of machine time, so a session cut short keeps nearly all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace pane {

class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file and writes the header (comment lines and the start line, each ending in
  // a newline); false with a message when it cannot be created.
  bool Open(const std::string& path, const std::string& header, std::string* why);
  // One tick of the machine clock passed.
  void Tick();
  // One input, as its script command.
  void Input(const std::string& command);
  // Writes the ticks since the last input and closes the file; false with a message when any
  // write failed.
  bool Finish(std::string* why);

 private:
  void WriteTicks();
  void Write(const std::string& line);

  std::FILE* f_ = nullptr;
  std::string path_;
  uint64_t ticks_ = 0, sinceFlush_ = 0;
  bool failed_ = false;
};

}  // namespace pane
