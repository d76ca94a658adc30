// VirtMem: memory for the toolkit, in three layers.
//  - CGetMem/CFreeMem: records on the standard heap with checked sizes (1..65535 bytes).
//  - The Pane heap: a private heap for the contents of virtual blocks, carved from the top of
//    the standard heap and extended into an upper memory block and three pages of the EMS
//    page frame; set up on first use. Its free list lives in machine memory at the top of
//    its last region, 8 bytes an entry (two normalized far pointers), growing downward.
//    A request takes the lowest hole that fits, and the top area only when none does; room
//    for one entry per block handed out stays clear of both, so no release runs out of slots.
//  - Virtual pointers: a VirtualPtr names a block whose bytes lie in the Pane heap while it is
//    resident and are paged out to the virtual store (vmvirt) when the heap runs short.
//
// Resident bytes are reached through host pointers into the machine's memory (MemoryPtr).
// VPAccess registers the address of the caller's own `uint8_t*` variable and keeps it up to
// date when the block is paged back in at another address; that variable must live until
// the matching VPUnUse.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/Memory.h"
#include "vmem/vmvirt.h"  // SetVirtualErrorProc: the store's error procedure

namespace pane {

// Abort codes of this unit (raised through abortpgm).
namespace vmcode {
constexpr uint16_t kHeapSetup = 6000;      // the Pane heap cannot be set up
constexpr uint16_t kGetZero = 6001;        // allocation of 0 bytes
constexpr uint16_t kGetTooLarge = 6002;    // CGetMem above 65535 / Pane heap short twice
constexpr uint16_t kGuard = 6003;          // the Pane heap has been overwritten
constexpr uint16_t kFreeZero = 6004;       // release of 0 bytes
constexpr uint16_t kFreeNil = 6005;        // release of a nil pointer
constexpr uint16_t kFreeRange = 6006;      // CFreeMem above 65535 / block outside the Pane heap
constexpr uint16_t kFreeListFull = 6007;   // no room for another free-list entry
constexpr uint16_t kReferChanged = 6008;   // the registered pointer variable was overwritten
constexpr uint16_t kReferTwice = 6009;     // VPAccess twice without VPUnUse
constexpr uint16_t kPageOutFailed = 6011;  // VMPageOut could not make room
constexpr uint16_t kNotVirtual = 6012;     // not a live virtual pointer
}  // namespace vmcode

// ---- Records on the standard heap ---------------------------------------------------------

// p := a new standard-heap block of size bytes. Size 0 aborts with 6001; a size above 65535
// (or below 0) with 6002. Failures of the standard heap go to its heap error function.
void CGetMem(void*& p, int32_t size);
// Gives p's block of size bytes back to the standard heap; p is left as it was. Size 0 aborts
// with 6004, a size above 65535 (or below 0) with 6006.
void CFreeMem(void* p, int32_t size);

// Typed forms for records: the size defaults to the record's own.
template <class T>
void CGetMem(T*& p, int32_t size = int32_t(sizeof(T))) {
  static_assert(std::is_trivially_copyable_v<T>, "records on the standard heap are plain structs");
  void* v = nullptr;
  CGetMem(v, size);
  p = static_cast<T*>(v);
}
template <class T>
void CFreeMem(T* p, int32_t size = int32_t(sizeof(T))) {
  CFreeMem(static_cast<void*>(p), size);
}

// ---- Virtual pointers ---------------------------------------------------------------------

struct VirtualRec;
using VirtualPtr = VirtualRec*;

// The record behind a VirtualPtr, on the standard heap (sizeof(VirtualRec) bytes; 40 in the
// 16-bit layout).
struct VirtualRec {
  VirtualPtr nxtptr;       // next record of the live list (toward older records)
  VirtualPtr lstptr;       // previous record (toward the head)
  int32_t MemorySize;      // bytes of the resident part, even
  uint8_t* MemoryPtr;      // the resident bytes in the Pane heap; nullptr while paged out
  bool MemoryLock;         // never paged out
  bool MemoryInUse;        // set by VPUse/VPAccess, cleared by VPUnUse
  bool MemoryPageOut;      // the bytes are in the virtual store
  int32_t MemoryPagePtr;   // virtual address of the store copy; 0 when none
  uint8_t** VPReferBack;   // the pointer variable registered by VPAccess; nullptr when none
  uint8_t* VPLastMemPtr;   // MemoryPtr when the block was last paged out
  uint8_t MemoryLevel;     // VPLevel when last marked in use
  int32_t MemoryHugeSize;  // full size, even; MemorySize for an ordinary block
  int32_t MemoryOffset;    // offset of the resident window within a huge block
  uint32_t liveMark;       // set while the record is a live block of this unit
};

// Settings.
extern int32_t VirtualHeapSize;  // wanted size of the Pane heap (98304); cut to a multiple of 16
extern uint16_t TFreeMin;        // bytes kept at the top for the free list's growth (320)

// Sets up the Pane heap (runs once; the first use of the heap calls it).
void InitPaneHeap();
// The largest block the Pane heap could hand out now, made even: a request of that many bytes
// through TGetMem or VPGetMem succeeds without paging.
int32_t VMMaxavail();

// The Pane heap's own allocation and release (normalized far pointers).
void TGetMem(FarPtr& p, int32_t size);
void TFreeMem(FarPtr p, int32_t size);

// VPGetHugeMem(vp, size, size).
void VPGetMem(VirtualPtr& vp, int32_t size);
// A block of hugesize bytes in the store, of which a window of size bytes is resident.
void VPGetHugeMem(VirtualPtr& vp, int32_t hugesize, int32_t size);
// Releases the block and its record; 6012 when vp is not a live block.
void VPFreeMem(VirtualPtr vp);
// Pages the block in, marks it in use, registers p and sets p to the block's address.
void VPAccess(VirtualPtr vp, uint8_t*& p);
// Pages the block in and marks it in use.
void VPUse(VirtualPtr vp);
// Marks the block not in use and forgets the registered pointer variable.
void VPUnUse(VirtualPtr vp);
void PushVPlevel();
// Lowers the level and pages back in the blocks in use at the level now current.
void PopVPlevel();
// Pages blocks out until VMMaxavail >= size; True if it got there.
bool VMPageOut(int32_t size);
// True when vp is a live block of this unit.
bool IsVirtual(VirtualPtr vp);

// The unit's start-up: the Pane heap is not set up, no blocks live, and the Pane heap's error
// function is returndiskerror. Run again in the same machine, it first gives back what the
// unit took from it (block records, the carved part of the standard heap, the upper block
// and the expanded pages) and unchains its exit procedure when that is the latest.
void VirtMemInit();

// A view of the Pane heap for diagnostics and tests.
struct PaneHeapLayout {
  bool ready = false;
  FarPtr org, top, end, freePtr;
  uint8_t guard = 0;
  uint16_t umbSegment = 0, emsHandle = 0;
  uint8_t level = 0;
  uint16_t pagedInUse = 0;
  std::vector<std::pair<FarPtr, FarPtr>> freeList;  // (start, end), lowest first
};
PaneHeapLayout InspectPaneHeap();

}  // namespace pane
