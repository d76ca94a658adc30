/*
 * Counts machine ticks and writes each input to a text file after the ticks that passed before it.
 * Tick raises a counter, Input writes the count out ahead of its command, and Finish writes the
 * rest. A failed write sets a flag that stays set until Finish reports it.
 */
#include "host/Recorder.h"

#include <cerrno>
#include <cstring>

namespace pane {
namespace {
constexpr uint64_t kMaxTicksLine = 100000000;  // the most one `ticks` line may hold
constexpr uint64_t kFlushTicks = 18;           // about a second of machine time
}  // namespace

Recorder::~Recorder() {
  if (f_) std::fclose(f_);
}

bool Recorder::Open(const std::string& path, const std::string& header, std::string* why) {
  path_ = path;
  f_ = std::fopen(path.c_str(), "w");
  if (!f_) {
    if (why) *why = "--record=" + path + ": " + std::strerror(errno);
    return false;
  }
  Write(header);
  std::fflush(f_);
  return true;
}

void Recorder::Write(const std::string& line) {
  if (f_ && std::fputs(line.c_str(), f_) == EOF) failed_ = true;
}

void Recorder::WriteTicks() {
  // The script parser refuses a larger count on one line, so 250000000 becomes two lines of
  // 100000000 and one of 50000000. Zero writes nothing.
  while (ticks_ > 0) {
    const uint64_t n = ticks_ < kMaxTicksLine ? ticks_ : kMaxTicksLine;
    Write("ticks " + std::to_string(n) + "\n");
    ticks_ -= n;
  }
}

void Recorder::Tick() {
  if (!f_) return;
  ++ticks_;
  if (++sinceFlush_ >= kFlushTicks) {
    sinceFlush_ = 0;
    if (std::fflush(f_) != 0) failed_ = true;
  }
}

void Recorder::Input(const std::string& command) {
  if (!f_) return;
  WriteTicks();
  Write(command + "\n");
}

bool Recorder::Finish(std::string* why) {
  if (!f_) return !failed_;
  WriteTicks();
  const int saved = errno;
  if (std::fflush(f_) != 0) failed_ = true;
  if (std::fclose(f_) != 0) failed_ = true;
  f_ = nullptr;
  if (failed_ && why) *why = "--record=" + path_ + ": the recording could not be written (" +
                             std::strerror(errno ? errno : saved) + ")";
  return !failed_;
}

}  // namespace pane
