#include "vmem/vmxmsfile.h"

#include <algorithm>
#include <new>

#include "platform/core/Runtime.h"
#include "vmem/VMXMS.h"
#include "vmem/pointers.h"
#include "vmem/vmerror.h"
#include "vmem/vmstorefile.h"

namespace pane {

int32_t XMSsectorsize = 262144;
XMSFile XMSFileList = nullptr;

namespace {

constexpr int32_t kDefaultSectorSize = 262144;
constexpr uint8_t kBadSourceOffset = 0xA4;

FarPtr g_bounce;  // 2 bytes of the unit's data for the odd byte of a move
uint32_t g_bounceMachine = 0;  // the machine whose static data holds them

using Exit = storefile::ClosingExit<XMSFileRec, XMSFileList, XMSClose>;
using storefile::FreeRecord;
using storefile::NewRecord;

// Sizes are whole KB; the largest value stays a valid Longint.
int32_t RoundKB(int32_t bytes) {
  if (bytes <= 0) return 0;
  return int32_t(std::min<int64_t>((int64_t(bytes) + 1023) & ~int64_t(1023), 0x7FFFFC00));
}

// The largest block the driver can give now (0 when none, or on an error, which is then
// in status).
int32_t LargestFree(uint16_t& status) {
  int32_t largest = 0, total = 0;
  status = XMSBytesAvailable(largest, total);
  if (status == VMM_XMS_FULL) status = 0;  // nothing free: not an error here
  return status ? 0 : largest;
}

// A conventional-memory pointer for the move block: normalized below 1 MB, FFFF:xxxx above.
int32_t ConvOffset(uint32_t linear) {
  const FarPtr p =
      linear < 0x100000 ? FarPtr::FromLinear(linear) : FarPtr(0xFFFF, uint16_t(linear - 0xFFFF0));
  return XMSConvOffset(p);
}

uint16_t Move(int32_t length, uint16_t sh, int32_t so, uint16_t dh, int32_t dof) {
  ExtMemMoveStruct m;
  m.Length = length;
  m.SourceHandle = sh;
  m.SourceOffset = so;
  m.DestHandle = dh;
  m.DestOffset = dof;
  return MoveExtMemBlockXMS(m);
}

// Placed once per machine, so a second start-up in the same machine takes no more.
FarPtr Bounce() {
  if (g_bounce.IsNil() || g_bounceMachine != MachineSerial()) {
    g_bounce = AllocStatic(2, 2);
    g_bounceMachine = MachineSerial();
  }
  return g_bounce;
}

// n bytes from conventional memory to (handle, ofs). The driver moves even lengths only: the
// even part goes straight, the last byte of an odd length is merged into the aligned pair of
// the block that holds it (blocks are whole KB, so the pair lies inside the block), so no
// byte outside the caller's buffer or the target range is read or written.
uint16_t ToXms(uint32_t conv, uint16_t handle, int32_t ofs, int32_t n) {
  const int32_t even = n & ~1;
  if (even)
    if (const uint16_t s = Move(even, 0, ConvOffset(conv), handle, ofs)) return s;
  if (n & 1) {
    const int32_t last = ofs + n - 1;
    const int32_t pair = last & ~1;
    const FarPtr b = Bounce();
    if (const uint16_t s = Move(2, handle, pair, 0, XMSConvOffset(b))) return s;
    Mem().WriteB(b.Linear() + uint32_t(last - pair), Mem().ReadB(conv + uint32_t(n - 1)));
    if (const uint16_t s = Move(2, 0, XMSConvOffset(b), handle, pair)) return s;
  }
  return 0;
}

// n bytes from (handle, ofs) to conventional memory, the odd last byte through the bounce
// buffer.
uint16_t FromXms(uint16_t handle, int32_t ofs, uint32_t conv, int32_t n) {
  const int32_t even = n & ~1;
  if (even)
    if (const uint16_t s = Move(even, handle, ofs, 0, ConvOffset(conv))) return s;
  if (n & 1) {
    const int32_t last = ofs + n - 1;
    const int32_t pair = last & ~1;
    const FarPtr b = Bounce();
    if (const uint16_t s = Move(2, handle, pair, 0, XMSConvOffset(b))) return s;
    Mem().WriteB(conv + uint32_t(n - 1), Mem().ReadB(b.Linear() + uint32_t(last - pair)));
  }
  return 0;
}

// Finds the block that holds pos; none (nil) when pos lies at or past the allocated bytes.
void Locate(XMSFile f, int32_t pos) {
  f->XMSPosition = pos;
  int32_t rest = pos;
  XMSBlockPtr b = f->RootBlkPtr;
  while (b && rest >= b->XMSBytes) {
    rest -= b->XMSBytes;
    b = b->nextblockptr;
  }
  f->XMSCurrent = b;
  f->byteOffset = rest;
}

bool BufferFits(FarPtr buf, int32_t count) {
  return uint64_t(buf.Linear()) + uint64_t(count) <= memmap::kSize;
}

}  // namespace

XMSFile XMSOpen(int32_t initsize, int32_t maxsize) {
  VMMStatus = 0;
  if (!XMMInstalled()) {
    VMMStatus = VMM_XMS;
    return nullptr;
  }
  Exit::Install();
  initsize = RoundKB(initsize);
  maxsize = RoundKB(maxsize);
  uint16_t status = 0;
  // The whole file must fit one block: cut to the largest free one (with memory in one
  // piece, all the free memory).
  const int32_t largest = LargestFree(status);
  if (status) {
    VMMStatus = status;
    return nullptr;
  }
  initsize = std::min(initsize, largest);
  if (initsize == 0) {
    VMMStatus = VMM_XMS_FULL;
    return nullptr;
  }
  uint16_t handle = 0;
  if (const uint16_t s = AllocateExtendedMemoryBytes(initsize, handle)) {
    VMMStatus = s;
    return nullptr;
  }
  XMSBlock* block = NewRecord<XMSBlock>();
  XMSFileRec* f = block ? NewRecord<XMSFileRec>() : nullptr;
  if (!f) {
    if (block) FreeRecord(block);
    DeallocateExtendedMemoryBytes(handle);
    VMMStatus = VMM_XMS + VMM_NORECORD;
    return nullptr;
  }
  block->nextblockptr = nullptr;
  block->Handle = handle;
  block->XMSBytes = initsize;
  f->nxtxmsfile = XMSFileList;
  f->XMSCurrent = block;
  f->byteOffset = 0;
  f->XMSPosition = 0;
  f->TotalBytes = initsize;
  f->RootBlkPtr = block;
  f->maxsize = maxsize;
  f->Maxposition = 0;
  XMSFileList = f;
  return f;
}

void XMSSeek(XMSFile f, int32_t pos) {
  VMMStatus = 0;
  if (pos < 0 || pos > f->maxsize) {
    VMMStatus = VMM_XMS_MAXSIZE;
    return;
  }
  if (pos >= f->TotalBytes) {
    const int32_t need = RoundKB(pos + 1 - f->TotalBytes);
    uint16_t status = 0;
    const int32_t t = LargestFree(status);
    if (status) {
      VMMStatus = status;
      return;
    }
    int32_t take = need;
    if (need < XMSsectorsize && XMSsectorsize <= t)
      take = XMSsectorsize;
    else if (need < t && t < XMSsectorsize)
      take = t;
    uint16_t handle = 0;
    if (const uint16_t s = AllocateExtendedMemoryBytes(take, handle)) {
      VMMStatus = s;
      return;
    }
    XMSBlock* block = NewRecord<XMSBlock>();
    if (!block) {
      DeallocateExtendedMemoryBytes(handle);
      VMMStatus = VMM_XMS + VMM_NORECORD;
      return;
    }
    block->nextblockptr = nullptr;
    block->Handle = handle;
    block->XMSBytes = RoundKB(take);
    XMSBlockPtr* tail = &f->RootBlkPtr;
    while (*tail) tail = &(*tail)->nextblockptr;
    *tail = block;
    f->TotalBytes += block->XMSBytes;
  }
  Locate(f, pos);
}

void XMSBlockWrite(XMSFile f, FarPtr buf, int32_t count) {
  VMMStatus = 0;
  if (count <= 0) return;
  if (!BufferFits(buf, count)) {
    VMMStatus = VMM_XMS + VMM_BADBUFFER;
    return;
  }
  const int32_t p0 = f->XMSPosition;
  if (int64_t(p0) + count > f->maxsize) {
    VMMStatus = VMM_XMS_MAXSIZE;
    return;
  }
  XMSSeek(f, p0 + count);  // grows the file to hold the whole write
  if (VMMStatus) return;
  Locate(f, p0);
  uint32_t conv = buf.Linear();
  while (count > 0) {
    const XMSBlockPtr b = f->XMSCurrent;
    const int32_t chunk = std::min(count, b->XMSBytes - f->byteOffset);
    if (const uint16_t s = ToXms(conv, b->Handle, f->byteOffset, chunk)) {
      VMMStatus = s;
      return;
    }
    conv += uint32_t(chunk);
    count -= chunk;
    f->Maxposition = std::max(f->Maxposition, f->XMSPosition + chunk);
    Locate(f, f->XMSPosition + chunk);
  }
}

void XMSBlockRead(XMSFile f, FarPtr buf, int32_t count) {
  VMMStatus = 0;
  if (count <= 0) return;
  if (!BufferFits(buf, count)) {
    VMMStatus = VMM_XMS + VMM_BADBUFFER;
    return;
  }
  Locate(f, f->XMSPosition);
  uint32_t conv = buf.Linear();
  while (count > 0) {
    const XMSBlockPtr b = f->XMSCurrent;
    if (!b) {  // past the allocated bytes: there is nothing to read there
      VMMStatus = VMM_XMS + kBadSourceOffset;
      return;
    }
    const int32_t chunk = std::min(count, b->XMSBytes - f->byteOffset);
    if (const uint16_t s = FromXms(b->Handle, f->byteOffset, conv, chunk)) {
      VMMStatus = s;
      return;
    }
    conv += uint32_t(chunk);
    count -= chunk;
    Locate(f, f->XMSPosition + chunk);
  }
}

void XMSClose(XMSFile f) {
  storefile::CloseBlockFile<&XMSFileRec::nxtxmsfile>(XMSFileList, f, DeallocateExtendedMemoryBytes);
}

int32_t XMSFileSize(XMSFile f) {
  VMMStatus = 0;
  return f->Maxposition;
}

void vmxmsfileInit() {
  XMSsectorsize = kDefaultSectorSize;
  XMSFileList = nullptr;
  Exit::Reset();
}

}  // namespace pane
