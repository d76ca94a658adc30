// Private drives left behind by runs killed outright (a SIGKILL of the whole process group,
// which the host drive's guardian does not survive either; a test or benchmark process
// killed, whose machine's own drive has no guardian). Each drive `pane-c-XXXXXX` the host or
// a machine makes has a lock file beside it, `pane-c-XXXXXX.lock`, which the run keeps locked for as
// long as it lives; it appears already locked, so no other process ever finds it free while
// its run lives. At start-up the host, and the first machine of a process that makes its own drive, remove each drive of its user in the temporary
// directory whose lock no process holds, with its lock file. A directory without its lock
// file, one whose lock is held, one of another user and a symbolic link are never touched.
#pragma once

#include <string>

namespace pane {

// Locks a fresh drive directory: the descriptor returned holds the lock until it is closed
// (after the drive is removed); -1 with *why when the lock cannot be made.
int LockPrivateDrive(const std::string& dir, std::string* why);
// The lock file of a drive directory.
std::string DriveLockPath(const std::string& dir);
// Removes the drives in `tempDir` whose owner is gone; the number removed.
int RemoveStaleDrives(const std::string& tempDir);

}  // namespace pane
