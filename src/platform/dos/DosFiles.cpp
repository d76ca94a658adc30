// The machine's DOS, files and handles: create, open, close, read, write, seek, delete,
// rename, attributes, file times and commit, on host files inside the drive's directory, with
// the drive's free-space budget and the largest file the FAT holds.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "platform/core/Memory.h"
#include "platform/dos/DosKernelImpl.h"

namespace pane {

using namespace doskernel;

// Gives the lowest free slot, or -1 when the table is full. Create and Open ask for it before they
// touch the host file, so a full table never leaves a file created or emptied.
int DosKernel::FreeHandle() const {
  for (int h = 0; h < kHandles; ++h)
    if (!handles_[h]) return h;
  return -1;
}

// Merges two sources: hidden, system and archive come from attrs_, keyed by host path, while
// read-only is derived from the host's owner write bit. A file without an entry in attrs_ counts
// as archive; a hidden one with host mode 0400 reports its stored bits plus read-only.
uint8_t DosKernel::AttrOf(const std::string& host, const struct stat& st) const {
  if (S_ISDIR(st.st_mode)) return aDirectory;
  uint8_t a = aArchive;
  if (auto it = attrs_.find(host); it != attrs_.end()) a = it->second;
  if (!(st.st_mode & S_IWUSR)) a |= aReadOnly;
  return a;
}

// Both callers fill st with fstat on the open descriptor, so size, device and inode describe the
// file really opened, whatever its path names later.
Handle DosKernel::FileHandle(int fd, uint8_t access, const dosfs::Resolved& p,
                             const struct stat& st) {
  return Handle{HandleKind::File,     fd,        access,   p.drive, p.host, false, 0,
                uint64_t(st.st_size), st.st_dev, st.st_ino};
}

// The file's size in f and in every other handle open on the same host file.
void DosKernel::SetSize(const Handle& f, uint64_t size) {
  const dev_t dev = f.dev;
  const ino_t ino = f.ino;
  for (auto& h : handles_)
    if (h && h->kind == HandleKind::File && h->dev == dev && h->ino == ino) h->size = size;
}

// Serves both plain and exclusive creation. Each refusal that can be decided beforehand comes
// before the open, because O_TRUNC destroys the old contents at once.
void DosKernel::Create(Registers& r, bool exclusive) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (p.device != dosfs::DosDevice::None) return OpenDevice(r, p.device);  // never a host file
  if (r.cx & (aVolume | aDirectory)) return Fail(r, eAccessDenied);
  if (p.exists) {
    if (exclusive) return Fail(r, eFileExists);
    if (p.isDir) return Fail(r, eAccessDenied);
  }
  const int h = FreeHandle();
  if (h < 0) return Fail(r, eTooManyOpenFiles);
  int64_t oldSize = 0;
  if (p.exists) {
    struct stat st {};
    if (stat(p.host.c_str(), &st) != 0) return Fail(r, eAccessDenied);
    if (!(st.st_mode & S_IWUSR)) return Fail(r, eAccessDenied);  // read-only
    oldSize = st.st_size;
  }
  // A name that did not exist is opened with O_EXCL, so a file that appears in the meantime yields
  // an error instead of being emptied. O_NONBLOCK keeps the open from hanging on a FIFO; it is
  // taken off once fstat has shown a regular file.
  const int flags = O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK |
                    (exclusive || !p.exists ? O_EXCL : O_TRUNC);
  // DOS knows one user: what the program creates is the host user's alone.
  const mode_t mode = (r.cx & aReadOnly) ? 0400 : 0600;
  // The mode applies only to a file made here. Even with 0400 this descriptor can write, since the
  // host checks permissions at later opens.
  const int fd = ::open(p.host.c_str(), flags, mode);
  if (fd < 0) return Fail(r, errno == EEXIST ? eFileExists : eAccessDenied);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(r, eAccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  // The emptied file's bytes go back to the drive's budget: a former size of 1000 gives -1000, a
  // new file 0.
  drives_.Grow(p.drive, -oldSize);
  const uint8_t extra = uint8_t(r.cx & (aHidden | aSystem | aArchive)) | aArchive;
  attrs_[p.host] = extra;
  handles_[h] = FileHandle(fd, 2, p, st);
  SetSize(*handles_[h], uint64_t(st.st_size));  // emptied: so for other handles on it too
  SetJft(h, uint8_t(h));
  r.ax = uint16_t(h);
  Ok(r);
}

// Open: AL bits 0-2 are the access; the sharing bits (4-6) and the inherit bit (7) are
// accepted and not enforced, since one program runs at a time.
void DosKernel::Open(Registers& r) {
  // Drops the sharing and inherit bits: AL = 42h leaves 2, read and write.
  const uint8_t access = r.al() & 7;
  if (access > 2) return Fail(r, eInvalidAccess);
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (p.device != dosfs::DosDevice::None) return OpenDevice(r, p.device);
  if (!p.exists) return Fail(r, eFileNotFound);
  if (p.isDir) return Fail(r, eAccessDenied);
  struct stat st {};
  if (stat(p.host.c_str(), &st) != 0) return Fail(r, eFileNotFound);
  // Tested here as well as by the host, whose own check would let a privileged user write to a
  // read-only file.
  if (access != 0 && !(st.st_mode & S_IWUSR)) return Fail(r, eAccessDenied);
  const int h = FreeHandle();
  if (h < 0) return Fail(r, eTooManyOpenFiles);
  const int flags = (access == 0   ? O_RDONLY
                     : access == 1 ? O_WRONLY
                                   : O_RDWR) |
                    O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK;
  const int fd = ::open(p.host.c_str(), flags);
  if (fd < 0) return Fail(r, errno == ENOENT ? eFileNotFound : eAccessDenied);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Fail(r, eAccessDenied);
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  handles_[h] = FileHandle(fd, access, p, st);
  SetJft(h, uint8_t(h));
  r.ax = uint16_t(h);
  Ok(r);
}

void DosKernel::Close(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (f->fd >= 0) ::close(f->fd);
  // Frees the slot for FreeHandle and ends the life of what f points to, so the descriptor has to
  // be closed first. FFh marks the job file table entry as unused.
  handles_[r.bx].reset();
  SetJft(r.bx, 0xFF);
  Ok(r);
}

void DosKernel::Read(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (f->kind != HandleKind::File) {  // no console input reaches DOS: end of file
    r.ax = 0;
    return Ok(r);
  }
  if (f->access == 1) return Fail(r, eAccessDenied);
  const uint32_t at = FarPtr(r.ds, r.dx).Linear();
  const std::size_t n = std::min<std::size_t>(r.cx, Memory::Room(at));
  // On EIO the critical error answer decides: 0 reports success with no bytes, 3 fails, and others
  // repeat the read until tries reaches 3. Passes repeated after EINTR count too.
  for (int tries = 0;; ++tries) {
    // The position is passed explicitly from f->pos, which is why Seek changes only that field and
    // leaves the host descriptor alone.
    const ssize_t got = transfer_.Read(f->fd, HostPtr(at), n, f->pos);
    if (got >= 0) {
      f->pos += uint64_t(got);
      r.ax = uint16_t(got);
      return Ok(r);
    }
    if (errno == EINTR) continue;
    if (errno != EIO) return Fail(r, eAccessDenied);
    const uint8_t answer = AskCritical(false, f->drive);
    if (answer == 0) {
      r.ax = 0;
      return Ok(r);
    }
    if (answer == 3 || tries >= 3) return Fail(r, eFailOnInt24);
  }
}

void DosKernel::Write(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  const uint32_t at = FarPtr(r.ds, r.dx).Linear();
  std::size_t n = std::min<std::size_t>(r.cx, Memory::Room(at));
  if (f->kind == HandleKind::Console) {
    ConsoleOut(reinterpret_cast<const char*>(HostPtr(at)), n);
    r.ax = uint16_t(n);
    return Ok(r);
  }
  if (f->kind != HandleKind::File) {  // no serial port or printer is attached
    r.ax = uint16_t(n);
    return Ok(r);
  }
  if (f->access == 0) return Fail(r, eAccessDenied);
  const uint64_t size = f->size, p = f->pos;
  // What the drive may still grow by: its free-space budget and the largest file size.
  uint64_t room = p < kMaxFileSize ? kMaxFileSize - p : 0;
  if (const auto left = drives_.BudgetLeft(f->drive)) {
    // With size 1000 and 500 bytes left the limit is 1500: writing at 1200 leaves room for 300, at
    // 200 for 1300 because overwriting costs nothing, and at 1600 for none.
    const uint64_t limit = size + *left;  // the file may end here at most
    room = std::min(room, limit > p ? limit - p : 0);
  }
  f->written = true;
  // Tests CX, not n: a count that was clamped to 0 must stay a short write and not cut the file.
  if (r.cx == 0) {  // a write of nothing cuts or extends the file at the position
    if (p > size) {
      const auto left = drives_.BudgetLeft(f->drive);
      if ((left && p - size > *left) || p > kMaxFileSize) {
        r.ax = 0;
        return Ok(r);  // the drive is full: nothing changes
      }
    }
    if (::ftruncate(f->fd, off_t(p)) != 0) return Fail(r, eAccessDenied);
    // Negative when the file is cut: from 1000 bytes to 300 returns 700 to the budget.
    drives_.Grow(f->drive, int64_t(p) - int64_t(size));
    SetSize(*f, p);
    r.ax = 0;
    return Ok(r);
  }
  n = std::min<uint64_t>(n, room);
  std::size_t done = 0;
  int tries = 0;
  while (done < n) {
    const ssize_t put = transfer_.Write(f->fd, HostPtr(at + uint32_t(done)), n - done, p + done);
    if (put > 0) {
      done += std::size_t(put);
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && errno == EIO) {
      const uint8_t answer = AskCritical(true, f->drive);
      // Retry is granted three times per call, and successful pieces do not reset the count.
      // Ignore ends the loop and reports the bytes done so far.
      if (answer == 1 && ++tries <= 3) continue;
      if (answer == 0) break;
      return Fail(r, eFailOnInt24);
    }
    break;  // the host disk is full (ENOSPC): a short count, as DOS reports a full disk
  }
  const uint64_t end = p + done;
  f->pos = end;
  // Only bytes beyond the old end are charged, including a gap left by seeking past it.
  if (end > size) {
    drives_.Grow(f->drive, int64_t(end - size));
    SetSize(*f, end);
  }
  r.ax = uint16_t(done);
  Ok(r);
}

void DosKernel::Delete(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (!p.exists) return Fail(r, eFileNotFound);
  struct stat st {};
  if (p.isDir || stat(p.host.c_str(), &st) != 0) return Fail(r, eAccessDenied);
  if (!(st.st_mode & S_IWUSR)) return Fail(r, eAccessDenied);  // read-only
  // Deletes the name the path reached (a link inside the drive goes, its target stays).
  if (::unlink(p.entry.c_str()) != 0) return Fail(r, eAccessDenied);
  drives_.Grow(p.drive, -int64_t(st.st_size));
  attrs_.erase(p.host);
  Ok(r);
}

void DosKernel::Seek(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (r.al() > 2) return Fail(r, eInvalidFunction);
  if (f->kind != HandleKind::File) {
    r.ax = r.dx = 0;
    return Ok(r);
  }
  const uint32_t raw = (uint32_t(r.cx) << 16) | r.dx;
  int64_t base = 0;
  if (r.al() == 1) base = int64_t(f->pos);
  // Asks the host for the size, so growth from outside is seen, and refreshes the other handles on
  // the file.
  if (r.al() == 2) {
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return Fail(r, eAccessDenied);
    SetSize(*f, uint64_t(st.st_size));
    base = st.st_size;
  }
  // The offset is unsigned from the start but signed otherwise: FFFFFFFEh means 4294967294 with
  // origin 0, and 98 from the end of a 100-byte file. A position past the end is accepted; the
  // file grows only on a write.
  const int64_t pos = r.al() == 0 ? int64_t(raw) : base + int32_t(raw);
  if (pos < 0 || pos > int64_t(0xFFFFFFFF)) return Fail(r, eSeek);
  f->pos = uint64_t(pos);
  r.ax = uint16_t(pos);
  r.dx = uint16_t(pos >> 16);
  Ok(r);
}

void DosKernel::Attributes(Registers& r) {
  if (r.al() > 1) return Fail(r, eInvalidFunction);
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (!p.exists) return Fail(r, eFileNotFound);
  struct stat st {};
  if (stat(p.host.c_str(), &st) != 0) return Fail(r, eFileNotFound);
  if (r.al() == 0) {
    r.cx = AttrOf(p.host, st);
    r.ax = r.cx;
    return Ok(r);
  }
  if (p.isDir || (r.cx & ~uint16_t(aReadOnly | aHidden | aSystem | aArchive)))
    return Fail(r, eAccessDenied);
  const mode_t writable = S_IWUSR | S_IWGRP | S_IWOTH;
  // Setting read-only clears all three write bits, clearing it restores the owner's alone: 0664
  // becomes 0444, then 0644.
  const mode_t mode = (r.cx & aReadOnly) ? (st.st_mode & ~writable) : (st.st_mode | S_IWUSR);
  if (::chmod(p.host.c_str(), mode & 07777) != 0) return Fail(r, eAccessDenied);
  // Read-only is left out because AttrOf reads it from the host mode.
  attrs_[p.host] = uint8_t(r.cx & (aHidden | aSystem | aArchive));
  Ok(r);
}

void DosKernel::Rename(Registers& r) {
  const dosfs::Resolved from = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (from.error) return Fail(r, from.error);
  const dosfs::Resolved to = ResolveAt(FarPtr(r.es, r.di), dosfs::PathKind::File);
  if (to.error) return Fail(r, to.error);
  if (!from.exists) return Fail(r, eFileNotFound);
  if (from.drive != to.drive) return Fail(r, eNotSameDevice);
  // The host's rename would silently replace an existing target.
  if (to.exists) return Fail(r, eAccessDenied);
  if (::rename(from.entry.c_str(), to.host.c_str()) != 0) return Fail(r, eAccessDenied);
  // Attributes are keyed by path, so they must move along; a stale entry would pass to a later
  // file with the old name.
  if (auto it = attrs_.find(from.host); it != attrs_.end()) {
    attrs_[to.host] = it->second;
    attrs_.erase(from.host);
  }
  Ok(r);
}

void DosKernel::FileTime(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (f->kind != HandleKind::File || r.al() > 1) return Fail(r, eInvalidFunction);
  if (r.al() == 0) {
    struct stat st {};
    if (fstat(f->fd, &st) != 0) return Fail(r, eAccessDenied);
    PackedTime(st.st_mtime, r.cx, r.dx);
    return Ok(r);
  }
  std::tm tm{};
  // DOS counts years from 1980 and struct tm from 1900. DX = 5A21h gives 45 + 80 = 125, month 0
  // and day 1: 1 January 2025.
  tm.tm_year = (r.dx >> 9) + 80;
  tm.tm_mon = ((r.dx >> 5) & 15) - 1;
  tm.tm_mday = r.dx & 31;
  tm.tm_hour = r.cx >> 11;
  tm.tm_min = (r.cx >> 5) & 63;
  // Seconds are stored in units of two, so 29 means 58.
  tm.tm_sec = (r.cx & 31) * 2;
  // Lets mktime work out whether daylight saving time applied on that date.
  tm.tm_isdst = -1;
  const time_t t = mktime(&tm);
  const struct timespec times[2] = {{t, 0}, {t, 0}};
  if (t == time_t(-1) || futimens(f->fd, times) != 0) return Fail(r, eAccessDenied);
  Ok(r);
}

void DosKernel::Commit(Registers& r) {
  Handle* f = HandleOf(r.bx);
  if (!f) return Fail(r, eInvalidHandle);
  if (f->fd >= 0) ::fsync(f->fd);
  Ok(r);
}

}  // namespace pane
