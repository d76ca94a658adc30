// The machine's DOS, drives, directories and search: the current drive, free space, making,
// removing and changing directories, and the search by pattern and attribute (4Eh, 4Fh)
// that walks a listing kept per search.
#include <dirent.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string_view>

#include "platform/core/Memory.h"
#include "platform/dos/DosKernelImpl.h"

namespace pane {

using namespace doskernel;

namespace {

bool EmptyHostDir(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  bool empty = true;
  while (const dirent* e = readdir(d)) {
    const std::string_view n = e->d_name;
    if (n != "." && n != "..") {
      empty = false;
      break;
    }
  }
  closedir(d);
  return empty;
}

bool Wanted(uint8_t entryAttr, uint8_t searchAttr) {
  if (entryAttr & aVolume) return searchAttr & aVolume;
  if (searchAttr == aVolume) return false;  // the volume label alone
  return (entryAttr & (aHidden | aSystem | aDirectory) & ~searchAttr) == 0;
}

}  // namespace

void DosKernel::SelectDrive(Registers& r) {
  drives_.Select(r.dl());
  r.set_al(uint8_t(std::max(5, drives_.LastMapped() + 1)));
}

void DosKernel::FreeSpace(Registers& r) {
  const int d = r.dl() == 0 ? drives_.current() : r.dl() - 1;
  if (!drives_.Mapped(d)) {
    r.ax = 0xFFFF;
    return;
  }
  constexpr uint64_t kSector = 512, kMaxClusters = 65535;
  const uint64_t free = drives_.FreeBytes(d);
  const uint64_t total = std::max(drives_.TotalBytes(d), free);
  // Clusters small enough that the free space is told exactly, big enough that it fits.
  uint64_t spc = 1;
  while (spc < 64 && free / (kSector * spc) > kMaxClusters) spc *= 2;
  const uint64_t cluster = kSector * spc;
  r.ax = uint16_t(spc);
  r.bx = uint16_t(std::min(kMaxClusters, free / cluster));
  r.cx = uint16_t(kSector);
  r.dx = uint16_t(std::max<uint64_t>(r.bx, std::min(kMaxClusters, total / cluster)));
}

void DosKernel::MakeDir(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::File);
  if (p.error) return Fail(r, p.error);
  if (p.exists) return Fail(r, eAccessDenied);
  std::size_t length = p.name.size();
  for (const auto& d : p.dirs) length += d.size() + 1;
  if (length > dosfs::kMaxDir) return Fail(r, ePathNotFound);  // could never be made current
  if (::mkdir(p.host.c_str(), 0777) != 0) return Fail(r, eAccessDenied);
  Ok(r);
}

void DosKernel::RemoveDir(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::Dir);
  if (p.error) return Fail(r, p.error);
  if (!p.exists || !p.isDir) return Fail(r, ePathNotFound);
  if (p.isRoot) return Fail(r, eAccessDenied);
  if (drives_.IsCurrentDir(p)) return Fail(r, eCurrentDirectory);
  if (p.entry != p.host) {
    // A link to a directory: the name goes, as DOS would remove a directory (only while it
    // is empty); the directory it leads to stays.
    if (!EmptyHostDir(p.host) || ::unlink(p.entry.c_str()) != 0) return Fail(r, eAccessDenied);
    return Ok(r);
  }
  if (::rmdir(p.host.c_str()) != 0) return Fail(r, eAccessDenied);  // not empty
  Ok(r);
}

void DosKernel::ChangeDir(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::Dir);
  if (const uint16_t e = p.error ? p.error : drives_.ChangeDir(p)) return Fail(r, e);
  Ok(r);
}

void DosKernel::GetCurrentDir(Registers& r) {
  const int d = r.dl() == 0 ? drives_.current() : r.dl() - 1;
  if (!drives_.Mapped(d)) return Fail(r, eInvalidDrive);
  const std::string s = drives_.CurrentDir(d).substr(0, dosfs::kMaxDir);
  const uint32_t at = FarPtr(r.ds, r.si).Linear();
  Mem().Write(at, s.data(), s.size());
  Mem().WriteB(at + uint32_t(s.size()), 0);
  r.ax = 0x0100;
  Ok(r);
}

// ---- Directory search ---------------------------------------------------------------------
// The DTA's first 21 bytes keep the search: drive + 1, the 11-character pattern, the search
// attribute, the index of the next entry, and the id and stamp of the listing it walks.

void DosKernel::FindFirst(Registers& r) {
  const dosfs::Resolved p = ResolveAt(FarPtr(r.ds, r.dx), dosfs::PathKind::Pattern);
  if (p.error) return Fail(r, p.error);
  SearchSlot& slot = slots_[nextSlot_];  // the oldest search gives way
  slot.id = nextSlot_;
  slot.stamp = nextStamp_++;
  slot.entries.clear();
  nextSlot_ = uint16_t((nextSlot_ + 1) % kSearchSlots);
  const bool root = p.dirs.empty();
  struct stat dirSt {};
  stat(p.parentHost.c_str(), &dirSt);
  uint16_t t, d;
  PackedTime(dirSt.st_mtime, t, d);
  if (root) {
    const std::string label = std::string("DRIVE_") + char('A' + p.drive);
    slot.entries.push_back({label, aVolume, t, d, 0});
  } else {
    slot.entries.push_back({".", aDirectory, t, d, 0});
    slot.entries.push_back({"..", aDirectory, t, d, 0});
  }
  for (const dosfs::Entry& e : dosfs::ListHostDir(p.parentHost)) {
    std::string host = p.parentHost + "/" + e.hostName;
    struct stat st {};
    if (lstat(host.c_str(), &st) != 0) continue;
    if (S_ISLNK(st.st_mode)) {
      char buf[PATH_MAX];
      if (!realpath(host.c_str(), buf) || !drives_.Inside(p.drive, buf)) continue;
      host = buf;
      if (stat(host.c_str(), &st) != 0) continue;
    }
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) continue;
    FoundEntry f{e.dosName, AttrOf(host, st), 0, 0, 0};
    PackedTime(st.st_mtime, f.time, f.date);
    f.size =
        S_ISDIR(st.st_mode) ? 0 : uint32_t(std::min<uint64_t>(uint64_t(st.st_size), 0xFFFFFFFF));
    slot.entries.push_back(std::move(f));
  }
  if (!FindFrom(r, slot, 0, p.name, uint8_t(r.cx), uint8_t(p.drive + 1))) Fail(r, eNoMoreFiles);
}

void DosKernel::FindNext(Registers& r) {
  const uint32_t dta = dta_.Linear();
  std::string pattern(11, ' ');
  for (int i = 0; i < 11; ++i) pattern[i] = char(Mem().ReadB(dta + 1 + uint32_t(i)));
  const uint8_t drive = Mem().ReadB(dta);
  const uint8_t attr = Mem().ReadB(dta + 12);
  const uint16_t index = Mem().ReadW(dta + 13);
  const uint16_t id = Mem().ReadW(dta + 15);
  const uint32_t stamp = Mem().ReadD(dta + 17);
  if (id < kSearchSlots && stamp != 0 && slots_[id].stamp == stamp) {
    if (!FindFrom(r, slots_[id], index, pattern, attr, drive)) Fail(r, eNoMoreFiles);
    return;
  }
  Fail(r, eNoMoreFiles);  // a search this DOS does not know (or one long given up)
}

bool DosKernel::FindFrom(Registers& r, const SearchSlot& slot, uint16_t index,
                         const std::string& pattern, uint8_t attr, uint8_t drive) {
  for (std::size_t i = index; i < slot.entries.size(); ++i) {
    const FoundEntry& e = slot.entries[i];
    if (!Wanted(e.attr, attr) || !dosfs::FcbMatch(pattern, dosfs::Fcb(e.name))) continue;
    const uint32_t dta = dta_.Linear();
    Mem().Fill(dta, 0, 43);
    Mem().WriteB(dta, drive);
    Mem().Write(dta + 1, pattern.data(), 11);
    Mem().WriteB(dta + 12, attr);
    Mem().WriteW(dta + 13, uint16_t(i + 1));
    Mem().WriteW(dta + 15, slot.id);
    Mem().WriteD(dta + 17, slot.stamp);
    Mem().WriteB(dta + 21, e.attr);
    Mem().WriteW(dta + 22, e.time);
    Mem().WriteW(dta + 24, e.date);
    Mem().WriteD(dta + 26, e.size);
    Mem().Write(dta + 30, e.name.data(), std::min<std::size_t>(e.name.size(), 12));
    r.ax = 0;
    Ok(r);
    return true;
  }
  return false;
}

}  // namespace pane
