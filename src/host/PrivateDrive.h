// The run's own drive C: when no --drive is given: a fresh directory `pane-c-XXXXXX` in the
// host's temporary directory (TMPDIR, else /tmp) with C:\DOS and C:\TEMP, removed after the
// run. A small guardian process removes it too when the host process dies in any way that
// skips the normal removal (a signal that kills, a crash). A kill of the whole process group
// ends the guardian too; the drive's lock (StaleDrives.h) then lets a later start-up remove it.
#pragma once

#include <sys/types.h>

#include <string>

namespace pane {

class PrivateDrive {
 public:
  PrivateDrive() = default;
  ~PrivateDrive();
  PrivateDrive(const PrivateDrive&) = delete;
  PrivateDrive& operator=(const PrivateDrive&) = delete;

  // Makes the directory and starts its guardian; false with a message saying what is wrong
  // with the temporary directory.
  bool Make(std::string* why);
  const std::string& path() const { return path_; }

 private:
  void StartGuardian();

  std::string path_;
  int guardianPipe_ = -1;  // the write end; the guardian wakes when it closes
  int lock_ = -1;          // holds the drive's lock for as long as the run lives
  pid_t guardian_ = -1;
};

// The host's temporary directory: TMPDIR when set and not empty, else /tmp.
std::string HostTempDir();

}  // namespace pane
