#include "host/PrivateDrive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/dos/StaleDrives.h"

namespace pane {

std::string HostTempDir() {
  const char* t = std::getenv("TMPDIR");
  return t && *t ? std::string(t) : std::string("/tmp");
}

PrivateDrive::~PrivateDrive() {
  if (!path_.empty()) {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);  // never follows symbolic links
  }
  if (lock_ >= 0) {
    ::unlink(DriveLockPath(path_).c_str());
    ::close(lock_);
  }
  if (guardianPipe_ >= 0) ::close(guardianPipe_);
  if (guardian_ > 0) {
    int st = 0;
    while (::waitpid(guardian_, &st, 0) < 0 && errno == EINTR) {
    }
  }
}

bool PrivateDrive::Make(std::string* why) {
  const std::string tmp = HostTempDir();
  struct stat st {};
  const bool exists = ::stat(tmp.c_str(), &st) == 0;
  if (!exists || !S_ISDIR(st.st_mode)) {
    if (why)
      *why = "the temporary directory " + tmp + (exists ? " is not a directory" : " does not exist") +
             " (set TMPDIR to a writable directory, or give --drive=C:DIR)";
    return false;
  }
  std::string tmpl = tmp + "/pane-c-XXXXXX";
  if (!::mkdtemp(tmpl.data())) {
    if (why)
      *why = "cannot make the directory of drive C: in " + tmp + " (" + std::strerror(errno) +
             "; set TMPDIR to a writable directory, or give --drive=C:DIR)";
    return false;
  }
  path_ = tmpl;  // mkdtemp makes it with mode 0700
  for (const char* sub : {"DOS", "TEMP"}) {
    const std::string p = path_ + "/" + sub;
    if (::mkdir(p.c_str(), 0700) != 0) {
      if (why) *why = "cannot make " + p + " (" + std::strerror(errno) + ")";
      return false;
    }
  }
  // Without its lock the drive still goes at the end; only a later start-up could not tell
  // that its owner is gone.
  lock_ = LockPrivateDrive(path_, nullptr);
  StartGuardian();
  return true;
}

// The guardian holds the read end of a pipe whose write end only this process has: the read
// returns when this process ends, however it ends, and the guardian then removes the
// directory (already gone after a normal end). It ignores the signals a terminal or a
// supervisor sends to the whole group, so it outlives the host by that one step.
void PrivateDrive::StartGuardian() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return;  // no guardian: the normal removal still holds
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return;
  }
  if (pid == 0) {
    for (int sig = 1; sig < NSIG; ++sig)
      if (sig != SIGKILL && sig != SIGSTOP && sig != SIGCHLD) std::signal(sig, SIG_IGN);
    // Keep no descriptor of the host's open (a pipe of its output would not see its end).
    ::dup2(fds[0], 0);
    ::close_range(1, ~0U, 0);
    char c;
    for (;;) {
      const ssize_t n = ::read(0, &c, 1);
      if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
    if (lock_ >= 0) ::unlink(DriveLockPath(path_).c_str());
    ::_exit(0);
  }
  ::close(fds[0]);
  guardianPipe_ = fds[1];
  guardian_ = pid;
}

}  // namespace pane
