/*
 * Appends the inputs of a session to a script file as they happen, with the ticks between them as
 * waits. Tick only counts; Input writes that count ahead of its command, and Finish writes what
 * remains and closes. fd_ is also the recording state: while it is -1, Tick and Input do nothing.
 */
#include "host/Recorder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/core/Messages.h"

namespace pane {
namespace {
constexpr uint64_t kMaxTicksLine = 100000000;  // the most one `ticks` line may hold
}  // namespace

Recorder::~Recorder() {
  if (fd_ >= 0) ::close(fd_);
}

bool Recorder::Open(const std::string& path, const std::string& header, std::string* why) {
  path_ = path;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    if (why) *why = "--record=" + path + ": " + std::strerror(errno);
    return false;
  }
  if (!Append(header)) {
    if (why) *why = "--record=" + path + ": cannot be written (" + std::strerror(errno) + ")";
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool Recorder::Append(const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int e = n < 0 ? errno : ENOSPC;
      // ftruncate leaves the file offset where it was, so it is moved back too; errno is then
      // restored for the caller's message.
      if (done > 0 && ::ftruncate(fd_, off_t(size_)) == 0) ::lseek(fd_, off_t(size_), SEEK_SET);
      errno = e;
      return false;
    }
    done += std::size_t(n);
  }
  size_ += text.size();
  return true;
}

void Recorder::Fail(int error) {
  failed_ = true;
  error_ = "--record=" + path_ + ": the recording could not be written (" + std::strerror(error) + ")";
  Say(error_ + "; the rest of the session is not recorded");
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// A long wait is split: 250000000 ticks become lines of 100000000, 100000000 and 50000000, because
// the script parser refuses a larger count.
std::string Recorder::TicksText() {
  std::string t;
  for (uint64_t left = ticks_; left > 0;) {
    const uint64_t n = left < kMaxTicksLine ? left : kMaxTicksLine;
    t += "ticks " + std::to_string(n) + "\n";
    left -= n;
  }
  return t;
}

void Recorder::Tick() {
  if (fd_ >= 0) ++ticks_;
}

void Recorder::Input(const std::string& command) {
  if (fd_ < 0) return;
  if (!Append(TicksText() + command + "\n")) return Fail(errno);
  ticks_ = 0;
}

bool Recorder::Finish(std::string* why) {
  if (fd_ >= 0) {
    if (ticks_ > 0 && !Append(TicksText())) {
      Fail(errno);
    } else {
      ticks_ = 0;
      const int fd = fd_;
      // Cleared before the close, so that Fail does not close the same descriptor again.
      fd_ = -1;
      if (::close(fd) != 0 && errno != EINTR) Fail(errno);
    }
  }
  if (failed_ && why) *why = error_;
  return !failed_;
}

}  // namespace pane
