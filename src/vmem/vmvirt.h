// vmvirt: virtual blocks in up to three virtual heaps, one per store, opened on demand and
// tried in the order extended memory, expanded memory, disk. A virtual address says which
// heap holds the block: bits 30-31 are the tag (VirtXMSType, VirtEMSType, or 0 for the disk),
// bits 0-29 the block's offset in its heap. A full or absent extended or expanded store is
// passed over silently; other store failures go to the blocks' error procedure.
//
// Buffers are far pointers into the machine's memory.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"
#include "vmem/vmVHeap.h"
#include "vmem/vmerror.h"

namespace pane {

constexpr uint32_t VirtXMSType = 0xC0000000u;
constexpr uint32_t VirtEMSType = 0x80000000u;
constexpr uint32_t VirtDSKType = 0;
constexpr uint32_t VirtXXXType = 0xC0000000u;

extern VHeapFile VirtualXMSHeap, VirtualEMSHeap, VirtualDSKHeap;
extern bool TriedXMS, TriedEMS, TriedDSK;
extern int32_t XMSMaxSize, EMSMaxSize, DSKMaxSize;  // 268,435,455 each
extern int32_t DSKMinSize;                          // free disk space the swap file needs
extern bool VirtualInit;

// The blocks' error procedure (the virtual pointers pass theirs on through here).
void SetVirtualErrorProc(errorproc p);
errorproc VirtualErrorProc();

// Address of a new block of size bytes; 0 (after the error procedure) when no store had room.
int32_t VirtualGetmem(int32_t size);
// A new block holding size bytes from buf; 0 when it could not be made or written.
int32_t MoveToVirtual(FarPtr buf, int32_t size);
// The block's whole data into buf, which holds capacity bytes.
bool MoveFromVirtual(FarPtr buf, int32_t addr, int32_t capacity);
// count bytes between buf and the block's data at ofs.
bool VirtualWrite(FarPtr buf, int32_t addr, int32_t ofs, int32_t count);
bool VirtualRead(FarPtr buf, int32_t addr, int32_t ofs, int32_t count);
void FreeVirtual(int32_t addr);

// The unit's start-up: no heaps, nothing tried, AbortVMMError as the blocks' error procedure.
void VirtInit();

}  // namespace pane
