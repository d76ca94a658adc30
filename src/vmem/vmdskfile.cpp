#include "vmem/vmdskfile.h"

#include <algorithm>
#include <new>

#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "vmem/virtname.h"
#include "vmem/vmerror.h"
#include "vmem/vmstorefile.h"

namespace pane {

uint16_t DSKFileMode = DskTemporary;
DSKFile DSKFileList = nullptr;

namespace {

constexpr int kCreateTries = 5;

using Exit = storefile::ClosingExit<DSKFileRec, DSKFileList, DSKClose>;

// The pending I/O error as a status: 0, or 8000 + the code.
uint16_t IoStatus() {
  const int io = IOResult();
  return io ? uint16_t(VMM_DSK + io) : 0;
}

bool BufferFits(FarPtr buf, int32_t count) {
  return uint64_t(buf.Linear()) + uint64_t(count) <= memmap::kSize;
}

// Unlinks f from the open list; false when it is not an open file.
bool Unlink(DSKFile f) {
  DSKFile* link = &DSKFileList;
  while (*link && *link != f) link = &(*link)->nxtdskfile;
  if (!*link) return false;
  *link = f->nxtdskfile;
  return true;
}

// Serves a read of count bytes at the file position from the sector buffer, loading the
// sector first when it holds another; false when the read is not one for the buffer (too
// large, across a sector's end, past the file's end), the position then unchanged.
bool ReadFromSector(DSKFile f, FarPtr buf, int32_t count) {
  if (!f->sector || count > DSKSectorBytes) return false;
  const int32_t pos = FilePos(f->Handle);
  if ((VMMStatus = IoStatus())) return true;
  const int32_t at = pos & ~(DSKSectorBytes - 1);
  if (pos + count > at + DSKSectorBytes) return false;
  if (f->sectorAt != at) {
    f->sectorAt = -1;
    uint16_t got = 0;
    Seek(f->Handle, at);
    BlockRead(f->Handle, f->sector, uint16_t(DSKSectorBytes), &got);
    if ((VMMStatus = IoStatus())) return true;
    f->sectorAt = at;
    f->sectorBytes = got;
  }
  const bool inFile = pos + count <= at + f->sectorBytes;
  if (inFile) Mem().Write(buf.Linear(), f->sector + (pos - at), std::size_t(count));
  Seek(f->Handle, inFile ? pos + count : pos);
  if ((VMMStatus = IoStatus())) return true;
  return inFile;
}

// Keeps the sector buffer as the file is after count bytes from buf were written at pos.
void WriteThroughSector(DSKFile f, uint32_t buf, int32_t pos, int32_t count) {
  if (f->sectorAt < 0) return;
  const int32_t lo = std::max(pos, f->sectorAt);
  const int32_t hi = int32_t(std::min<int64_t>(int64_t(pos) + count, f->sectorAt + DSKSectorBytes));
  if (lo >= hi) return;
  if (lo > f->sectorAt + f->sectorBytes) {
    f->sectorAt = -1;  // a gap the file fills with zeros: simpler to load again
    return;
  }
  Mem().Read(buf + uint32_t(lo - pos), f->sector + (lo - f->sectorAt), std::size_t(hi - lo));
  f->sectorBytes = std::max(f->sectorBytes, hi - f->sectorAt);
}

void FreeRecord(DSKFile f) {
  if (f->sector) FreeMem(f->sector, DSKSectorBytes);
  FreeMem(f, sizeof(DSKFileRec));
}

}  // namespace

DSKFile DSKOpen(int32_t minfree, int32_t maxsize) {
  Exit::Install();
  IOResult();  // nothing pending from before
  VMMStatus = 0;
  DSKMinFreeSpace = minfree;
  void* mem = GetMem(sizeof(DSKFileRec));
  if (!mem) {
    VMMStatus = VMM_DSK + VMM_NORECORD;
    return nullptr;
  }
  DSKFile f = new (mem) DSKFileRec{};
  f->maxsize = maxsize;
  f->fileattribute = DSKFileMode;
  f->sector = static_cast<uint8_t*>(GetMem(DSKSectorBytes));
  f->sectorAt = -1;
  f->nxtdskfile = DSKFileList;
  DSKFileList = f;
  // The file is always made new, never an existing one opened or emptied: a name taken
  // between the search and the creation makes a fresh name.
  for (int tries = 0; tries < kCreateTries; ++tries) {
    if (tries) WaitForInterrupt();  // the clock moves on: the next name differs
    const PString<80> name = virtname();
    const char letter = char(name[1] & ~0x20);
    if (letter < 'A' || letter > 'Z' || DiskFree(uint8_t(letter - 'A' + 1)) < minfree) {
      VMMStatus = VMM_DSK_NOSPACE;
      break;
    }
    f->filename = name;
    Assign(f->Handle, name.view());
    RewriteNew(f->Handle, 1);
    VMMStatus = IoStatus();
    if (VMMStatus != VMM_DSK + dosFileExists) break;
  }
  if (VMMStatus) {
    if (f->Handle.Mode != fmClosed) {
      Close(f->Handle);
      IOResult();
    }
    Unlink(f);
    FreeRecord(f);
    return nullptr;
  }
  return f;
}

void DSKSeek(DSKFile f, int32_t pos) {
  IOResult();
  VMMStatus = 0;
  if (pos < 0 || pos > f->maxsize) {
    VMMStatus = VMM_DSK_MAXSIZE;
    return;
  }
  Seek(f->Handle, pos);
  VMMStatus = IoStatus();
}

void DSKBlockWrite(DSKFile f, FarPtr buf, int32_t count) {
  IOResult();
  VMMStatus = 0;
  if (count <= 0) return;
  if (!BufferFits(buf, count)) {
    VMMStatus = VMM_DSK + VMM_BADBUFFER;
    return;
  }
  const int32_t pos = FilePos(f->Handle);
  if ((VMMStatus = IoStatus())) return;
  if (int64_t(pos) + count > f->maxsize) {
    VMMStatus = VMM_DSK_MAXSIZE;
    return;
  }
  uint32_t at = buf.Linear();
  int32_t written = pos;
  while (count > 0) {
    const int32_t piece = std::min(count, DSKPieceBytes);
    BlockWrite(f->Handle, HostPtr(at), uint16_t(piece));
    if ((VMMStatus = IoStatus())) {
      f->sectorAt = -1;  // how much of the piece went is not known
      return;
    }
    WriteThroughSector(f, at, written, piece);
    at += uint32_t(piece);
    written += piece;
    count -= piece;
  }
}

void DSKBlockRead(DSKFile f, FarPtr buf, int32_t count) {
  IOResult();
  VMMStatus = 0;
  if (count <= 0) return;
  if (!BufferFits(buf, count)) {
    VMMStatus = VMM_DSK + VMM_BADBUFFER;
    return;
  }
  if (ReadFromSector(f, buf, count)) return;
  uint32_t at = buf.Linear();
  while (count > 0) {
    const int32_t piece = std::min(count, DSKReadPieceBytes);
    BlockRead(f->Handle, HostPtr(at), uint16_t(piece));
    if ((VMMStatus = IoStatus())) return;
    at += uint32_t(piece);
    count -= piece;
  }
}

void DSKClose(DSKFile f) {
  IOResult();  // an error left pending elsewhere must not keep the file from going
  VMMStatus = 0;
  if (!Unlink(f)) return;  // not an open file: nothing of it is touched
  Close(f->Handle);
  const uint16_t closed = IoStatus();
  uint16_t erased = 0;
  if (f->fileattribute == DskTemporary) {
    Erase(f->Handle);
    erased = IoStatus();
  }
  FreeRecord(f);
  VMMStatus = closed ? closed : erased;
}

int32_t DSKFileSize(DSKFile f) {
  IOResult();
  VMMStatus = 0;
  const int32_t size = FileSize(f->Handle);
  VMMStatus = IoStatus();
  return VMMStatus ? 0 : size;
}

void vmdskfileInit() {
  DSKFileMode = DskTemporary;
  DSKFileList = nullptr;
  Exit::Reset();
  DSKMinFreeSpace = 500000;
}

}  // namespace pane
