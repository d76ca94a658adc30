#include "vmem/vmemsfile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/core/HostCopy.h"
#include "platform/core/Runtime.h"
#include "vmem/VMEMS.h"
#include "vmem/vmerror.h"
#include "vmem/vmstorefile.h"

namespace pane {

uint16_t EMSgrowthpages = 16;
EMSFile EMSFileList = nullptr;

namespace {

constexpr uint16_t kDefaultGrowth = 16;
constexpr uint8_t kBadLogicalPage = 0x8A;
constexpr uint8_t kWindow = 0;  // the physical page the file is seen through

using Exit = storefile::ClosingExit<EMSFileRec, EMSFileList, EMSClose>;
using storefile::FreeRecord;
using storefile::NewRecord;

// Maps the page holding pos into the window and sets the position; false (with VMMStatus)
// when the page lies beyond the file's pages or the mapping fails.
bool MapPosition(EMSFile f, int32_t pos) {
  int32_t page = pos / EMSPageBytes;
  f->PageOffset = uint16_t(pos % EMSPageBytes);
  f->EMSPosition = pos;
  EMSBlockPtr b = f->RootBlkPtr;
  while (b && page >= b->EMSPage) {
    page -= b->EMSPage;
    b = b->nextblockptr;
  }
  if (!b) {
    VMMStatus = VMM_EMS + kBadLogicalPage;
    return false;
  }
  if (const uint16_t s = MapExpandedMemoryPages(b->Handle, uint16_t(page), kWindow)) {
    VMMStatus = s;
    return false;
  }
  return true;
}

bool BufferFits(FarPtr buf, int32_t count) {
  return uint64_t(buf.Linear()) + uint64_t(count) <= memmap::kSize;
}

// Copies count bytes between buf and the file at its position, piece by piece, each piece
// inside one page and its page mapped first.
void Transfer(EMSFile f, FarPtr buf, int32_t count, bool write) {
  uint32_t at = buf.Linear();
  Memory& mem = Mem();
  while (count > 0) {
    if (!MapPosition(f, f->EMSPosition)) return;
    const int32_t chunk = std::min<int32_t>(count, EMSPageBytes - f->PageOffset);
    const uint32_t window = FarPtr(f->BaseAddress, f->PageOffset).Linear();
    uint8_t* data = mem.Data();
    if (write)
      CopyBytes(data + window, data + at, std::size_t(chunk));
    else
      CopyBytes(data + at, data + window, std::size_t(chunk));
    at += uint32_t(chunk);
    count -= chunk;
    const int32_t next = f->EMSPosition + chunk;
    if (write) f->Maxposition = std::max(f->Maxposition, next);
    f->EMSPosition = next;
    f->PageOffset = uint16_t(next % EMSPageBytes);
  }
}

}  // namespace

EMSFile EMSOpen(int32_t initsize, int32_t maxsize) {
  VMMStatus = 0;
  if (!EmmInstalled()) {
    VMMStatus = VMM_EMS;
    return nullptr;
  }
  Exit::Install();
  uint16_t total = 0, free = 0;
  if (const uint16_t s = EMSPagesAvailable(total, free)) {
    VMMStatus = s;
    return nullptr;
  }
  const int64_t pages =
      std::min<int64_t>((std::max<int64_t>(initsize, 0) + EMSPageBytes - 1) / EMSPageBytes, free);
  if (pages <= 0) {
    VMMStatus = VMM_EMS_FULL;
    return nullptr;
  }
  uint16_t frame = 0;
  if (const uint16_t s = GetPageFrameBaseAddress(frame)) {
    VMMStatus = s;
    return nullptr;
  }
  uint16_t handle = 0;
  if (const uint16_t s = AllocateExpandedMemoryPages(uint16_t(pages), handle)) {
    VMMStatus = s;
    return nullptr;
  }
  EMSBlock* block = NewRecord<EMSBlock>();
  EMSFileRec* f = block ? NewRecord<EMSFileRec>() : nullptr;
  if (!f) {
    if (block) FreeRecord(block);
    DeallocateExpandedMemoryPages(handle);
    VMMStatus = VMM_EMS + VMM_NORECORD;
    return nullptr;
  }
  block->nextblockptr = nullptr;
  block->Handle = handle;
  block->EMSPage = uint16_t(pages);
  f->PageOffset = 0;
  f->BaseAddress = frame;
  f->EMSPosition = 0;
  f->TotalPages = uint16_t(pages);
  f->RootBlkPtr = block;
  f->maxsize = maxsize;
  f->Maxposition = 0;
  // A file whose first page cannot be mapped is given up whole: its pages go back and no
  // record of it stays in the list, so nothing frees the handle a second time.
  if (const uint16_t s = MapExpandedMemoryPages(handle, 0, kWindow)) {
    DeallocateExpandedMemoryPages(handle);
    FreeRecord(block);
    FreeRecord(f);
    VMMStatus = s;
    return nullptr;
  }
  f->nxtemsfile = EMSFileList;
  EMSFileList = f;
  return f;
}

void EMSSeek(EMSFile f, int32_t pos) {
  VMMStatus = 0;
  if (pos < 0 || pos > f->maxsize) {
    VMMStatus = VMM_EMS_MAXSIZE;
    return;
  }
  const int32_t page = pos / EMSPageBytes;
  if (page >= f->TotalPages) {
    const int32_t need = page - f->TotalPages + 1;
    uint16_t total = 0, free = 0;
    if (const uint16_t s = EMSPagesAvailable(total, free)) {
      VMMStatus = s;
      return;
    }
    int32_t take = need;
    if (need < EMSgrowthpages && EMSgrowthpages <= free)
      take = EMSgrowthpages;
    else if (need < free && free < EMSgrowthpages)
      take = free;
    if (int64_t(f->TotalPages) + take > 0xFFFF) {
      VMMStatus = VMM_EMS_TOOMANY;
      return;
    }
    uint16_t handle = 0;
    if (const uint16_t s = AllocateExpandedMemoryPages(uint16_t(take), handle)) {
      VMMStatus = s;
      return;
    }
    EMSBlock* block = NewRecord<EMSBlock>();
    if (!block) {
      DeallocateExpandedMemoryPages(handle);
      VMMStatus = VMM_EMS + VMM_NORECORD;
      return;
    }
    block->nextblockptr = nullptr;
    block->Handle = handle;
    block->EMSPage = uint16_t(take);
    EMSBlockPtr* tail = &f->RootBlkPtr;
    while (*tail) tail = &(*tail)->nextblockptr;
    *tail = block;
    f->TotalPages = uint16_t(f->TotalPages + take);
  }
  // The page is mapped by the read or write that follows, not here: a seek is mostly
  // followed by a transfer in the page mapped last, or by another seek.
  f->EMSPosition = pos;
  f->PageOffset = uint16_t(pos % EMSPageBytes);
}

void EMSBlockWrite(EMSFile f, FarPtr buf, int32_t count) {
  VMMStatus = 0;
  if (count <= 0) return;
  if (!BufferFits(buf, count)) {
    VMMStatus = VMM_EMS + VMM_BADBUFFER;
    return;
  }
  const int32_t p0 = f->EMSPosition;
  if (int64_t(p0) + count > f->maxsize) {
    VMMStatus = VMM_EMS_MAXSIZE;
    return;
  }
  EMSSeek(f, p0 + count);  // grows the file to hold the whole write
  if (VMMStatus) return;
  f->EMSPosition = p0;
  Transfer(f, buf, count, true);
}

void EMSBlockRead(EMSFile f, FarPtr buf, int32_t count) {
  VMMStatus = 0;
  if (count <= 0) return;
  if (!BufferFits(buf, count)) {
    VMMStatus = VMM_EMS + VMM_BADBUFFER;
    return;
  }
  Transfer(f, buf, count, false);
}

void EMSClose(EMSFile f) {
  storefile::CloseBlockFile<&EMSFileRec::nxtemsfile>(EMSFileList, f, DeallocateExpandedMemoryPages);
}

int32_t EMSFileSize(EMSFile f) {
  VMMStatus = 0;
  return f->Maxposition;
}

void vmemsfileInit() {
  EMSgrowthpages = kDefaultGrowth;
  EMSFileList = nullptr;
  Exit::Reset();
}

}  // namespace pane
