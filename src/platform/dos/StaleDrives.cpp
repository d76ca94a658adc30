#include "platform/dos/StaleDrives.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

namespace pane {
namespace {

constexpr const char kPrefix[] = "pane-c-";
constexpr const char kSuffix[] = ".lock";

// "pane-c-XXXXXX.lock": the name mkdtemp gives a drive, and the lock's suffix.
bool IsLockName(const std::string& name) {
  const std::size_t p = sizeof kPrefix - 1, s = sizeof kSuffix - 1;
  return name.size() == p + 6 + s && name.compare(0, p, kPrefix) == 0 &&
         name.compare(name.size() - s, s, kSuffix) == 0 &&
         name.find('/') == std::string::npos;
}

// Removes one drive when its lock is free; true when it was removed.
bool RemoveIfStale(const std::string& lock) {
  const int fd = ::open(lock.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held {}, named {}, drive {};
  const std::string dir = lock.substr(0, lock.size() - (sizeof kSuffix - 1));
  if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
      ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
      // Still the file under that name (its owner did not remove it meanwhile).
      ::lstat(lock.c_str(), &named) == 0 && named.st_ino == held.st_ino &&
      named.st_dev == held.st_dev) {
    const bool dirOk = ::lstat(dir.c_str(), &drive) == 0;
    if (!dirOk || (S_ISDIR(drive.st_mode) && drive.st_uid == ::geteuid())) {
      std::error_code ec;
      if (dirOk) std::filesystem::remove_all(dir, ec);  // never follows symbolic links
      if (!ec) {
        ::unlink(lock.c_str());
        removed = true;
      }
    }
  }
  ::close(fd);
  return removed;
}

}  // namespace

std::string DriveLockPath(const std::string& dir) { return dir + kSuffix; }

// A WebAssembly build's flock under node grants every lock, so a live run's lock cannot be
// told from a dead one's there: such a build neither locks its drives (a native sweep would
// take a live one for dead) nor sweeps (it would remove the drives of live runs).
#ifdef __EMSCRIPTEN__
constexpr bool kLocksHold = false;
#else
constexpr bool kLocksHold = true;
#endif

int LockPrivateDrive(const std::string& dir, std::string* why) {
  if (!kLocksHold) {
    if (why) *why = "drive locks do not hold in this build";
    return -1;
  }
  // Made and locked inside the fresh directory, then moved beside it in one step.
  const std::string inside = dir + "/.lock";
  const int fd = ::open(inside.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::rename(inside.c_str(), DriveLockPath(dir).c_str()) != 0) {
    if (why) *why = "cannot make the lock of drive C: " + DriveLockPath(dir) + " (" + std::strerror(errno) + ")";
    if (fd >= 0) {
      ::unlink(inside.c_str());
      ::close(fd);
    }
    return -1;
  }
  return fd;
}

int RemoveStaleDrives(const std::string& tempDir) {
  if (!kLocksHold) return 0;
  std::vector<std::string> locks;
  if (DIR* d = ::opendir(tempDir.c_str())) {
    while (const dirent* e = ::readdir(d))
      if (IsLockName(e->d_name)) locks.push_back(tempDir + "/" + e->d_name);
    ::closedir(d);
  }
  int removed = 0;
  for (const std::string& lock : locks) removed += RemoveIfStale(lock);
  return removed;
}

}  // namespace pane
