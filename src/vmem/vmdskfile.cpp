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
    FreeMem(f, sizeof(DSKFileRec));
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
  while (count > 0) {
    const int32_t piece = std::min(count, DSKPieceBytes);
    BlockWrite(f->Handle, HostPtr(at), uint16_t(piece));
    if ((VMMStatus = IoStatus())) return;
    at += uint32_t(piece);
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
  uint32_t at = buf.Linear();
  while (count > 0) {
    const int32_t piece = std::min(count, DSKPieceBytes);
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
  FreeMem(f, sizeof(DSKFileRec));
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
