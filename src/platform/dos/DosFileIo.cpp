// The program-side DOS helpers, untyped files: Assign, Reset, Rewrite, BlockRead,
// BlockWrite, Seek, FilePos, FileSize, Truncate, Close, Erase and Rename on a FileRec, with
// the runtime's pending error InOutRes, all through interrupt 21h.
#include <algorithm>
#include <string_view>

#include "platform/core/Cpu.h"
#include "platform/core/Memory.h"
#include "platform/dos/Dos.h"
#include "platform/dos/DosCalls.h"

namespace pane {

using namespace doscall;

namespace {

constexpr uint32_t kMaxChunk = 0xFFF0;  // largest transfer of one call from a normalized pointer

bool IsOpen(const FileRec& f) {
  return f.Mode == fmInput || f.Mode == fmOutput || f.Mode == fmInOut;
}

// True when a file helper may go on: nothing pending and the file open.
bool Usable(FileRec& f) {
  if (InOutRes) return false;
  if (!IsOpen(f)) {
    InOutRes = ioFileNotOpen;
    return false;
  }
  return true;
}

// Seek call: origin 0, 1, 2; the new position, or -1 with InOutRes set.
int64_t SeekCall(FileRec& f, uint8_t origin, uint32_t offset) {
  Registers r = Dos(uint16_t(0x4200 | origin));
  r.bx = f.Handle;
  r.cx = uint16_t(offset >> 16);
  r.dx = uint16_t(offset);
  Call(r);
  if (r.carry()) {
    InOutRes = r.ax;
    return -1;
  }
  return int64_t((uint32_t(r.dx) << 16) | r.ax);
}

void OpenCall(FileRec& f, uint16_t recSize, uint16_t ax, bool output) {
  if (InOutRes) return;
  if (IsOpen(f))
    Close(f);
  else if (f.Mode != fmClosed) {
    InOutRes = 102;  // not assigned
    return;
  }
  if (InOutRes) return;
  if (recSize == 0) {
    InOutRes = dosInvalidAccess;
    return;
  }
  if (f.BadName) {
    InOutRes = dosPathNotFound;
    return;
  }
  if (f.Name.empty()) {  // the standard input or output
    f.Handle = output ? 1 : 0;
    f.Mode = fmInOut;
    f.RecSize = recSize;
    return;
  }
  PutPath(f.Name.view(), kPathA);
  Registers r = Dos(ax);
  const FarPtr p = ScratchPtr(kPathA);
  r.ds = p.seg;
  r.dx = p.ofs;
  r.cx = 0;
  Call(r);
  if (r.carry()) {
    InOutRes = r.ax;
    return;
  }
  f.Handle = r.ax;
  f.Mode = fmInOut;
  f.RecSize = recSize;
}

// Moves bytes between a file and a buffer, directly when the buffer is in machine memory,
// else through the scratch area; the bytes done, with InOutRes set on a DOS error.
uint32_t Transfer(FileRec& f, uint8_t fn, uint8_t* buf, uint32_t bytes) {
  const bool inMachine = InAddressSpace(buf);
  uint32_t done = 0;
  while (done < bytes) {
    const uint32_t chunk = std::min(bytes - done, inMachine ? kMaxChunk : kDataSize);
    const FarPtr at = inMachine ? FarOf(buf + done) : ScratchPtr(kData);
    if (!inMachine && fn == 0x40) Mem().Write(at.Linear(), buf + done, chunk);
    Registers r = Dos(uint16_t(fn << 8));
    r.bx = f.Handle;
    r.cx = uint16_t(chunk);
    r.ds = at.seg;
    r.dx = at.ofs;
    Call(r);
    if (r.carry()) {
      InOutRes = r.ax;
      break;
    }
    const uint32_t n = std::min<uint32_t>(r.ax, chunk);
    if (!inMachine && fn == 0x3F) Mem().Read(at.Linear(), buf + done, n);
    done += n;
    if (n < chunk) break;  // end of file, or the disk is full
  }
  return done;
}

}  // namespace

int IOResult() {
  const int r = InOutRes;
  InOutRes = 0;
  return r;
}

void Assign(FileRec& f, std::string_view name) {
  f = FileRec{};
  if (name.size() > 127 || name.find('\0') != std::string_view::npos)
    f.BadName = 1;
  else
    f.Name = name;
}

void Reset(FileRec& f, uint16_t recSize) {
  OpenCall(f, recSize, uint16_t(0x3D00 | FileMode), false);
}
void Rewrite(FileRec& f, uint16_t recSize) {
  OpenCall(f, recSize, 0x3C00, true);
}
void RewriteNew(FileRec& f, uint16_t recSize) {
  OpenCall(f, recSize, 0x5B00, true);
}

void BlockRead(FileRec& f, void* buf, uint16_t count, uint16_t* result) {
  if (result) *result = 0;
  if (!Usable(f)) return;
  const uint32_t bytes = uint32_t(count) * f.RecSize;
  const uint32_t done = Transfer(f, 0x3F, static_cast<uint8_t*>(buf), bytes);
  const uint16_t records = uint16_t(done / f.RecSize);
  if (result)
    *result = records;
  else if (records < count && !InOutRes)
    InOutRes = ioDiskRead;
}

void BlockWrite(FileRec& f, const void* buf, uint16_t count, uint16_t* result) {
  if (result) *result = 0;
  if (!Usable(f) || count == 0) return;  // a write of nothing would cut the file
  const uint32_t bytes = uint32_t(count) * f.RecSize;
  const uint32_t done =
      Transfer(f, 0x40, const_cast<uint8_t*>(static_cast<const uint8_t*>(buf)), bytes);
  const uint16_t records = uint16_t(done / f.RecSize);
  if (result)
    *result = records;
  else if (records < count && !InOutRes)
    InOutRes = ioDiskWrite;
}

void Seek(FileRec& f, int32_t record) {
  if (!Usable(f)) return;
  const int64_t pos = int64_t(record) * f.RecSize;
  if (record < 0 || pos > int64_t(0xFFFFFFFF)) {
    InOutRes = dosSeekError;
    return;
  }
  SeekCall(f, 0, uint32_t(pos));
}

int32_t FilePos(FileRec& f) {
  if (!Usable(f)) return 0;
  const int64_t pos = SeekCall(f, 1, 0);
  return pos < 0 ? 0 : int32_t(pos / f.RecSize);
}

int32_t FileSize(FileRec& f) {
  if (!Usable(f)) return 0;
  const int64_t pos = SeekCall(f, 1, 0);
  if (pos < 0) return 0;
  const int64_t size = SeekCall(f, 2, 0);
  SeekCall(f, 0, uint32_t(pos));
  return size < 0 ? 0 : int32_t(size / f.RecSize);
}

void Truncate(FileRec& f) {
  if (!Usable(f)) return;
  Registers r = Dos(0x4000);
  r.bx = f.Handle;
  r.cx = 0;
  const FarPtr p = ScratchPtr(kData);
  r.ds = p.seg;
  r.dx = p.ofs;
  Call(r);
  if (r.carry()) InOutRes = r.ax;
}

void Close(FileRec& f) {
  if (!Usable(f)) return;
  if (f.Handle > 4) {  // the standard devices stay open
    Registers r = Dos(0x3E00);
    r.bx = f.Handle;
    Call(r);
    if (r.carry()) InOutRes = r.ax;
  }
  f.Mode = fmClosed;
}

void Erase(FileRec& f) {
  if (InOutRes) return;
  if (f.BadName) {
    InOutRes = dosPathNotFound;
    return;
  }
  PathCall(f.Name.view(), 0x4100);
}

void Rename(FileRec& f, std::string_view newName) {
  if (InOutRes) return;
  if (f.BadName || !PutPath(f.Name.view(), kPathA) || !PutPath(newName, kPathB)) {
    InOutRes = dosPathNotFound;
    return;
  }
  Registers r = Dos(0x5600);
  const FarPtr a = ScratchPtr(kPathA), b = ScratchPtr(kPathB);
  r.ds = a.seg;
  r.dx = a.ofs;
  r.es = b.seg;
  r.di = b.ofs;
  Call(r);
  if (r.carry())
    InOutRes = r.ax;
  else
    f.Name = newName;
}

}  // namespace pane
