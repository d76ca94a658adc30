#include "vmem/VirtMem.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "diag/Errorlog.h"
#include "platform/core/Runtime.h"
#include "vmem/VMEMS.h"
#include "vmem/VMXMS.h"
#include "vmem/vmerror.h"

namespace pane {

int32_t VirtualHeapSize = 98304;
uint16_t TFreeMin = 320;

namespace {

constexpr int32_t kMaxRecord = 65535;
constexpr uint32_t kLiveMark = 0x56504C56u;  // "VLPV"
constexpr int64_t kEmsArea = 49152;          // three 16 KB pages of the frame
constexpr int64_t kMinTopRegion = 10000;
constexpr int64_t kMinUmb = 10240;
constexpr uint16_t kSlotTop = 0xFFF8;  // the topmost free-list slot's offset

FarPtr THeapOrg, THeapTop, THeapEnd, TFreePtr;
uint8_t HeapGuard = 0;
bool HeapReady = false;
bool InPageOut = false;
uint16_t UMBSegment = 0;
uint16_t EMSHandle = 0;
uint8_t VPLevel = 0;
VirtualPtr VPHead = nullptr;
VirtualPtr VPCursor = nullptr;
uint16_t VPPagedInUse = 0;
errorproc PaneHeapErrorFunc = returndiskerror;
ExitProcedure SavedExit = nullptr;
bool ExitChained = false;  // PaneHeapExit is in the chain of exit procedures
// What the set-up carved from the standard heap: the heap's end before (nil when nothing
// was carved) and the end it was given.
FarPtr CarvedFrom, CarvedAt;
// The machine in which the unit last started; 0 before the first start-up.
uint32_t StartedIn = 0;

uint32_t Lin(FarPtr p) {
  return p.Linear();
}
FarPtr Norm(int64_t linear) {
  return FarPtr::FromLinear(uint32_t(linear));
}
int64_t Diff(FarPtr a, FarPtr b) {
  const int64_t d = int64_t(Lin(a)) - int64_t(Lin(b));
  return d < 0 ? -d : d;
}

// ---- Bytes still in the heap after a page-out ------------------------------------------
// A block paged out leaves its bytes in the free heap until something writes there: the
// heap's own writes (a block handed out, a guard byte, a free-list slot) all pass through
// Touched. A block that comes back to the same place before any of them reached its bytes
// needs no read from the store. Only the first byte is lost at once (the release's guard).
struct Ghost {
  VirtualPtr vp = nullptr;  // nullptr: the entry is free
  uint32_t at = 0, size = 0;
  uint8_t first = 0;  // the byte the release's guard took
};
constexpr std::size_t kGhosts = 4;
// Only blocks whose read costs more than keeping their ghost: a small block's read is cheap,
// and the heap's every write would check its ghost.
constexpr int32_t kGhostMin = 4096;
Ghost Ghosts[kGhosts];
std::size_t NextGhost = 0;
std::size_t LiveGhosts = 0;  // entries in use: none, and every write passes at once
VirtualPtr Claimed = nullptr;  // the block being paged in, whose ghost its place may keep

void ForgetGhosts() {
  for (Ghost& g : Ghosts) g = Ghost();
  LiveGhosts = 0;
  Claimed = nullptr;
}

// The heap writes the bytes [lo, hi): every ghost they reach is forgotten.
void Forget(Ghost& g) {
  if (g.vp != nullptr) --LiveGhosts;
  g = Ghost();
}

void Touched(uint32_t lo, uint32_t hi) {
  if (LiveGhosts == 0) return;
  for (Ghost& g : Ghosts)
    if (g.vp != nullptr && lo < g.at + g.size && g.at < hi) Forget(g);
}

Ghost* GhostOf(VirtualPtr vp) {
  if (vp == nullptr) return nullptr;
  for (Ghost& g : Ghosts)
    if (g.vp == vp) return &g;
  return nullptr;
}

void SetGuard(FarPtr p) {
  Touched(Lin(p), Lin(p) + 1);
  Mem().WriteB(Lin(p), HeapGuard);
}

// ---- The free list: 8-byte slots at TFreePtr's segment, offsets TFreePtr.ofs .. FFF8 ----

// Blocks handed out by TGetMem and not yet given back. Each may leave a hole in front of it
// when it is released, and each lower region (the conventional part below an upper block,
// a frame area below the top) may end in one: the free list never holds more entries than
// that. The room it may still need is kept clear of the top area and of holes handed out,
// so that no release ever finds the list without room, however long the heap churns.
uint32_t HeapBlocks = 0;
constexpr uint32_t kLowerRegions = 2;
constexpr uint32_t kMaxEntries = 8191;  // slot offsets 8 .. FFF8

bool ListEmpty() {
  return TFreePtr.ofs == 0;
}
uint32_t SlotLin(uint32_t ofs) {
  return (uint32_t(TFreePtr.seg) << 4) + ofs;
}

// The slots read and written through one reference to the machine's memory.
struct Slots {
  Memory& m = Mem();
  uint32_t Start(uint32_t ofs) const { return At(SlotLin(ofs)); }
  uint32_t End(uint32_t ofs) const { return At(SlotLin(ofs) + 4); }
  // The linear value of the far pointer stored at linear (offset word, then segment word).
  uint32_t At(uint32_t linear) const {
    if (linear + 4 > memmap::kSize) return Lin(FarPtr::Unpack(m.ReadD(linear)));
    const uint8_t* b = m.Data() + linear;
    return ((uint32_t(b[2]) | uint32_t(b[3]) << 8) << 4) + (uint32_t(b[0]) | uint32_t(b[1]) << 8);
  }
  void Set(uint32_t ofs, uint32_t start, uint32_t end) {
    Touched(SlotLin(ofs), SlotLin(ofs) + 8);
    m.WriteD(SlotLin(ofs), Norm(start).Packed());
    m.WriteD(SlotLin(ofs) + 4, Norm(end).Packed());
  }
  // Moves an entry's start, its end staying: a hole handed out from its start, or a block
  // given back just below one.
  void SetStart(uint32_t ofs, uint32_t start) {
    Touched(SlotLin(ofs), SlotLin(ofs) + 4);
    m.WriteD(SlotLin(ofs), Norm(start).Packed());
  }
  // The first slot (from the lowest) whose entry starts at or above linear; FFF8 + 8 when none.
  // Entries stay sorted by start, so this is a binary search.
  uint32_t LowerBound(uint32_t linear) const {
    uint32_t lo = ListEmpty() ? 0x10000u : TFreePtr.ofs, hi = 0x10000u;
    while (lo < hi) {
      const uint32_t mid = lo + ((hi - lo) / 16) * 8;
      if (Start(mid) < linear)
        lo = mid + 8;
      else
        hi = mid;
    }
    return lo;
  }
};

// Moves the slots [from, to) by delta bytes (one slot up or down).
void MoveSlots(uint32_t from, uint32_t to, int delta) {
  if (to <= from) return;
  const uint32_t n = to - from;
  const uint32_t src = SlotLin(from);
  const uint32_t dst = uint32_t(int64_t(src) + delta);
  if (std::max(src, dst) + n > memmap::kSize)
    return;  // cannot happen: the list lies below THeapEnd
  Touched(dst, dst + n);
  std::memmove(Mem().Data() + dst, Mem().Data() + src, n);
}
// Removes the entry at ofs: the entries below it move up one slot.
void RemoveEntry(uint32_t ofs) {
  MoveSlots(TFreePtr.ofs, ofs, 8);
  TFreePtr.ofs = uint16_t(TFreePtr.ofs + 8);  // FFF8 + 8 wraps to 0: the list is empty
}

// The lowest byte the free list can reach while `blocks` blocks are handed out; -1 when the
// list could not hold that many entries at all.
int64_t ListFloor(uint32_t blocks) {
  if (blocks + kLowerRegions > kMaxEntries) return -1;
  return int64_t(Lin(THeapEnd)) - 8 * int64_t(blocks + kLowerRegions);
}

// A block may be handed out (the count of blocks rising to `blocks`) only while THeapTop
// stays below the lowest byte the list can then reach: the guard byte at THeapTop never
// lies in the list, and a release always finds a slot above THeapTop.
bool ListHasRoomFor(uint32_t blocks) {
  return int64_t(Lin(THeapTop)) < ListFloor(blocks);
}

// The most the top area can hand out as the blocks-th block. It ends at the reserve of
// TFreeMin bytes below THeapEnd, or lower where the free list may need more. The new
// THeapTop takes a guard byte: in the reserve that is harmless, but against the list's room
// the area ends one byte short, rounded to an even size so that an even request of the whole
// room still fits.
int64_t TopRoom(uint32_t blocks) {
  const int64_t top = Lin(THeapTop);
  const int64_t floor = ListFloor(blocks);
  if (floor < 0) return 0;
  int64_t room = std::max<int64_t>((floor - 1 - top) & ~int64_t(1), 0);
  if (TFreeMin != 0) room = std::min(room, int64_t(Lin(THeapEnd)) - int64_t(TFreeMin) - top);
  return std::max<int64_t>(room, 0);
}

// The first hole (from the lowest address) of at least n bytes as the blocks-th block;
// FFF8 + 8 when none may be used.
uint32_t FirstFit(const Slots& list, uint32_t n, uint32_t blocks) {
  if (ListEmpty() || !ListHasRoomFor(blocks)) return 0x10000u;
  for (uint32_t o = TFreePtr.ofs; o <= kSlotTop; o += 8) {
    const uint32_t start = list.Start(o), end = list.End(o);
    if (end >= start && end - start >= n) return o;
  }
  return 0x10000u;
}

// Merges the free range [start, end) with its neighbours and enters it into the free list
// or gives it back to the top area. The entries are sorted and never touch one another, so
// the only neighbours are the entry just below the range's place and the one at it.
void ReleaseRange(uint32_t start, uint32_t end) {
  Slots list;
  const uint32_t at = list.LowerBound(start);
  const bool above = at <= kSlotTop && list.Start(at) == end;
  const bool below = !ListEmpty() && at > TFreePtr.ofs && list.End(at - 8) == start;
  if (below && above) {  // the range fills the gap between two entries: they become one
    list.Set(at - 8, list.Start(at - 8), list.End(at));
    RemoveEntry(at);
    return;
  }
  if (above) {
    list.SetStart(at, start);
    return;
  }
  if (below) start = list.Start(at - 8);
  if (end == Lin(THeapTop)) {  // back to the top area
    if (below) RemoveEntry(at - 8);
    THeapTop = Norm(start);
    return;
  }
  if (below) {
    list.Set(at - 8, start, end);
    return;
  }
  const uint32_t lowest = ListEmpty() ? 0x10000u : TFreePtr.ofs;
  const uint32_t slot = lowest - 8;
  // A new slot must lie above THeapTop: the guard byte there stays clear of the list. The
  // room kept for the list makes this hold for every block TGetMem handed out; only a range
  // it never handed out can fail here.
  if (slot == 0 || SlotLin(slot) <= Lin(THeapTop)) abortpgm(vmcode::kFreeListFull);
  MoveSlots(lowest, at, -8);
  TFreePtr.ofs = uint16_t(slot);
  list.Set(at - 8, start, end);
}

// Checks a release of size bytes at p and releases the range.
void ReleaseChecked(FarPtr p, int32_t size) {
  if (size <= 0) abortpgm(vmcode::kFreeZero);
  if (p.IsNil()) abortpgm(vmcode::kFreeNil);
  if (Lin(p) < Lin(THeapOrg) || int64_t(Lin(p)) + size > int64_t(Lin(THeapEnd)) - int64_t(TFreeMin))
    abortpgm(vmcode::kFreeRange);
  ReleaseRange(Lin(p), Lin(p) + uint32_t(size));
  SetGuard(p);
}

// ---- Set-up ---------------------------------------------------------------------------------

void GiveBackUpperAndExpandedMemory() {
  if (UMBSegment != 0) DeallocateUpperMemoryBlocks(UMBSegment);
  if (EMSHandle != 0) DeallocateExpandedMemoryPages(EMSHandle);
  UMBSegment = 0;
  EMSHandle = 0;
}

void PaneHeapExit() {
  ExitProc = SavedExit;
  ExitChained = false;
  GiveBackUpperAndExpandedMemory();
}

// A heap's free list moves to a new top region: its entries go to the top of the new list.
void MoveFreeList(FarPtr oldFree, FarPtr newFree) {
  ForgetGhosts();
  TFreePtr = FarPtr(newFree.seg, oldFree.ofs);
  if (oldFree.ofs == 0) return;
  const uint32_t n = 0x10000u - oldFree.ofs;
  const uint32_t src = (uint32_t(oldFree.seg) << 4) + oldFree.ofs;
  const uint32_t dst = SlotLin(TFreePtr.ofs);
  if (std::max(src, dst) + n <= memmap::kSize)
    std::memmove(Mem().Data() + dst, Mem().Data() + src, n);
}

// Step 8: the three EMS pages mapped into physical pages 1..3 of the frame join the heap.
bool AddEmsArea() {
  uint16_t handle = 0, frame = 0;
  if (AllocateExpandedMemoryPages(3, handle) != 0) return false;
  bool mapped = GetPageFrameBaseAddress(frame) == 0 && frame <= 0xEFFF;
  for (uint16_t page = 0; mapped && page < 3; ++page)
    mapped = MapExpandedMemoryPages(handle, page, uint8_t(page + 1)) == 0;
  if (!mapped) {
    // Pages the heap cannot use are given back at once rather than held to the end.
    DeallocateExpandedMemoryPages(handle);
    return false;
  }
  EMSHandle = handle;
  const FarPtr area = Norm((int64_t(frame) << 4) + 0x4000);
  const FarPtr areaEnd(uint16_t(frame + 0x1000), 0);
  if (THeapEnd.IsNil() || Lin(THeapEnd) < Lin(areaEnd)) {
    // The area becomes the top region; the old region's free top is released into it.
    const FarPtr oldTop = THeapTop, oldFree = TFreePtr;
    const int64_t gap = THeapEnd.IsNil() ? 0 : Diff(THeapEnd, THeapTop);
    THeapTop = area;
    if (THeapEnd.IsNil()) THeapOrg = area;
    THeapEnd = areaEnd;
    MoveFreeList(oldFree, FarPtr(frame, 0));
    SetGuard(THeapTop);
    if (gap != 0) ReleaseChecked(oldTop, int32_t(gap));
  } else {
    if (Lin(area) < Lin(THeapOrg)) THeapOrg = area;
    ReleaseChecked(area, int32_t(kEmsArea));
  }
  return true;
}

// ---- Virtual pointer helpers ------------------------------------------------------------

// A record the caller hands in must be a live block: inside the machine's memory, aligned
// as a record, and marked live (the mark is cleared when the block is freed).
void CheckLive(VirtualPtr vp) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(vp);
  if (vp == nullptr || !InAddressSpace(bytes) || !InAddressSpace(bytes + sizeof(VirtualRec) - 1) ||
      reinterpret_cast<uintptr_t>(vp) % alignof(VirtualRec) != 0 || vp->liveMark != kLiveMark)
    abortpgm(vmcode::kNotVirtual);
}

bool IsHuge(const VirtualRec* r) {
  return r->MemoryHugeSize > r->MemorySize;
}

void AdvanceCursor() {
  while (VPCursor != nullptr && VPCursor->MemoryPageOut) VPCursor = VPCursor->lstptr;
}

void MoveToHead(VirtualPtr r) {
  if (VPHead == r) return;
  if (r->lstptr) r->lstptr->nxtptr = r->nxtptr;
  if (r->nxtptr) r->nxtptr->lstptr = r->lstptr;
  r->lstptr = nullptr;
  r->nxtptr = VPHead;
  if (VPHead) VPHead->lstptr = r;
  VPHead = r;
}

// Moves a resident block to the store. A block whose copy cannot be made stays resident:
// its bytes are never given up without a copy.
void PageOutVP(VirtualPtr r) {
  if (r->MemoryPageOut || r->MemoryPtr == nullptr) return;
  const FarPtr at = FarOf(r->MemoryPtr);
  if (IsHuge(r)) {
    if (r->MemoryPagePtr == 0 ||
        !VirtualWrite(at, r->MemoryPagePtr, r->MemoryOffset, r->MemorySize))
      return;
  } else {
    const int32_t addr = MoveToVirtual(at, r->MemorySize);
    if (addr == 0) return;
    r->MemoryPagePtr = addr;
  }
  if (r->MemoryInUse) ++VPPagedInUse;
  r->VPLastMemPtr = r->MemoryPtr;
  const uint8_t first = *r->MemoryPtr;
  TFreeMem(at, r->MemorySize);
  if (!IsHuge(r) && r->MemorySize >= kGhostMin) {
    Ghost& g = Ghosts[NextGhost++ % kGhosts];
    Forget(g);
    g = Ghost{r, Lin(at), uint32_t(r->MemorySize), first};
    ++LiveGhosts;
  }
  r->MemoryPageOut = true;
  r->MemoryPtr = nullptr;
  if (r == VPCursor) AdvanceCursor();
}

// Brings a paged-out block back, possibly at another address. When the store cannot give
// the bytes back (its error procedure chose to go on), the caller cannot either: the
// program ends with the store's status, the block's store copy left as it was.
void PageInVP(VirtualPtr r) {
  if (!r->MemoryPageOut) return;
  FarPtr at;
  const VirtualPtr claimedBefore = Claimed;
  Claimed = r;
  TGetMem(at, r->MemorySize);
  Claimed = claimedBefore;
  Ghost* ghost = GhostOf(r);  // still there only when nothing wrote into its bytes
  const bool kept = ghost != nullptr && ghost->at == Lin(at);
  const uint8_t first = ghost != nullptr ? ghost->first : 0;
  if (ghost != nullptr) Forget(*ghost);
  // Making room may already have brought r back: pass 2 of a page-out pages the blocks in
  // use at the current level back in. Its store copy is gone then; the new place is not
  // needed.
  if (!r->MemoryPageOut) {
    TFreeMem(at, r->MemorySize);
    return;
  }
  const bool huge = IsHuge(r);
  if (kept) Mem().WriteB(Lin(at), first);
  // Bytes kept in place still have their store copy checked (its header, no data), so a
  // damaged store ends the program as a read from it would.
  const bool ok = kept   ? VirtualRead(at, r->MemoryPagePtr, 0, 0)
                  : huge ? VirtualRead(at, r->MemoryPagePtr, r->MemoryOffset, r->MemorySize)
                         : MoveFromVirtual(at, r->MemoryPagePtr, r->MemorySize);
  if (!ok) {
    TFreeMem(at, r->MemorySize);
    abortpgm(VMMStatus != 0 ? VMMStatus : VMM_HEAP_CHECKSUM);
  }
  if (r->MemoryInUse && VPPagedInUse > 0) --VPPagedInUse;
  if (!huge) {
    FreeVirtual(r->MemoryPagePtr);
    r->MemoryPagePtr = 0;
  }
  r->MemoryPtr = HostPtr(at);
  r->MemoryPageOut = false;
  if (VPCursor == nullptr) VPCursor = r;
  MoveToHead(r);
  if (r->VPReferBack != nullptr) {
    if (*r->VPReferBack != r->VPLastMemPtr) abortpgm(vmcode::kReferChanged);
    *r->VPReferBack = r->MemoryPtr;
  }
}

}  // namespace

// ---- Records ----------------------------------------------------------------------------

void CGetMem(void*& p, int32_t size) {
  if (size == 0) abortpgm(vmcode::kGetZero);
  if (size < 0 || size > kMaxRecord) abortpgm(vmcode::kGetTooLarge);
  p = GetMem(uint32_t(size));
}

void CFreeMem(void* p, int32_t size) {
  if (size == 0) abortpgm(vmcode::kFreeZero);
  if (size < 0 || size > kMaxRecord) abortpgm(vmcode::kFreeRange);
  FreeMem(p, uint32_t(size));
}

// ---- The Pane heap ----------------------------------------------------------------------

void InitPaneHeap() {
  if (HeapReady) return;
  Randomize();
  HeapGuard = uint8_t(Random(256));

  VirtualHeapSize &= ~int32_t(15);
  const int64_t size = VirtualHeapSize;
  const int64_t split = size / 2;
  int64_t keep = int64_t(MaxAvail()) - size;

  THeapOrg = THeapTop = THeapEnd = TFreePtr = NilPtr;
  HeapBlocks = 0;
  VMMStatus = 0;

  int64_t umb = 0;
  if (XMMInstalled()) {
    int32_t bytes = 0;
    if (UpperMemoryBytesAvailable(bytes) == 0) umb = bytes;
  }
  int64_t ems = 0;
  if (EmmInstalled()) {
    uint16_t total = 0, free = 0;
    if (EMSPagesAvailable(total, free) == 0 && free >= 3) ems = kEmsArea;
  }

  // How much comes from conventional memory: Keep 0 carves nothing.
  if (umb >= size || ems >= size || (umb >= split && ems >= split))
    keep = 0;
  else if (umb >= split || ems >= split)
    keep += split;

  if (keep != 0) {
    const int64_t org = int64_t(Lin(HeapPtr)) + 8 + keep;
    // The heap may neither reach below the standard heap's allocation pointer nor above its end.
    if (org < int64_t(Lin(HeapPtr)) || org > int64_t(Lin(HeapEnd))) abortpgm(vmcode::kHeapSetup);
    THeapEnd = HeapEnd.Normalized();
    THeapOrg = Norm(org);
    THeapTop = THeapOrg;
    TFreePtr = FarPtr(uint16_t(THeapEnd.seg - 0x1000), 0);
    CarvedFrom = HeapEnd;
    HeapEnd = CarvedAt = THeapOrg;
    SetGuard(THeapTop);
  }

  bool tookExtra = false;
  if (umb >= kMinUmb || umb > split) {
    uint16_t seg = 0;
    int32_t got = 0;
    if (AllocateUpperMemoryBlocks(int32_t(umb), seg, got) == 0) {
      tookExtra = true;
      UMBSegment = seg;
      const int64_t gap = THeapEnd.IsNil() ? 0 : Diff(THeapEnd, THeapOrg);
      THeapTop = FarPtr(seg, 0);
      if (THeapEnd.IsNil()) THeapOrg = THeapTop;
      THeapEnd = Norm(int64_t(Lin(THeapTop)) + got);
      TFreePtr = FarPtr(uint16_t(THeapEnd.seg - 0x1000), 0);
      SetGuard(THeapTop);
      if (gap != 0) ReleaseChecked(THeapOrg, int32_t(gap));  // the conventional part: one entry
    }
  }

  if (ems != 0 && AddEmsArea()) tookExtra = true;

  if (tookExtra && !ExitChained) {
    SavedExit = ExitProc;
    ExitProc = PaneHeapExit;
    ExitChained = true;
  }

  if (Lin(THeapEnd) < Lin(THeapOrg) || Diff(THeapEnd, THeapTop) < kMinTopRegion || THeapEnd.IsNil())
    abortpgm(vmcode::kHeapSetup);
  HeapReady = true;
}

int32_t VMMaxavail() {
  if (!HeapReady) InitPaneHeap();
  const uint32_t blocks = HeapBlocks + 1;
  int64_t best = TopRoom(blocks);
  if (!ListEmpty() && ListHasRoomFor(blocks)) {
    const Slots list;
    for (uint32_t o = TFreePtr.ofs; o <= kSlotTop; o += 8)
      best = std::max<int64_t>(best, int64_t(list.End(o)) - list.Start(o));
  }
  // Even: a virtual block takes its size rounded up to even, and the figure is one that
  // TGetMem and VPGetMem both give.
  return int32_t(best & ~int64_t(1));
}

// Holes come first, lowest address first, and the top area only when no hole fits: the top
// area stays whole for large requests, and the list stays short.
void TGetMem(FarPtr& p, int32_t size) {
  if (size <= 0) abortpgm(vmcode::kGetZero);
  if (!HeapReady) InitPaneHeap();
  p = NilPtr;
  const uint32_t n = uint32_t(size);
  const uint32_t blocks = HeapBlocks + 1;
  Slots list;
  if (const uint32_t o = FirstFit(list, n, blocks); o <= kSlotTop) {
    const uint32_t start = list.Start(o), end = list.End(o);
    p = Norm(start);
    if (end - start > n) {
      list.SetStart(o, start + n);
      Touched(start + n, start + n + 1);
      list.m.WriteB(start + n, HeapGuard);
    } else {
      RemoveEntry(o);
    }
  } else if (TopRoom(blocks) >= n) {
    p = THeapTop;
    THeapTop = Norm(int64_t(Lin(THeapTop)) + n);
    SetGuard(THeapTop);
  }
  if (!p.IsNil()) {
    HeapBlocks = blocks;
    // The block's own bytes are the caller's now; a ghost of exactly this place that is
    // being claimed keeps them.
    for (Ghost& g : Ghosts) {
      if (LiveGhosts == 0) break;
      const bool own = g.vp != nullptr && g.vp == Claimed && g.at == Lin(p) && g.size == n;
      if (!own && g.vp != nullptr && Lin(p) < g.at + g.size && g.at < Lin(p) + n) Forget(g);
    }
  } else {
    if (InPageOut) abortpgm(vmcode::kGetTooLarge);
    InPageOut = true;
    if (!VMPageOut(size)) {
      PaneHeapErrorFunc(vmcode::kPageOutFailed);
      abortpgm(vmcode::kPageOutFailed);
    }
    TGetMem(p, size);
    InPageOut = false;
  }
  if (list.m.ReadB(Lin(p)) != HeapGuard) abortpgm(vmcode::kGuard);
}

void TFreeMem(FarPtr p, int32_t size) {
  ReleaseChecked(p, size);
  if (HeapBlocks > 0) --HeapBlocks;
}

// ---- Virtual pointers -------------------------------------------------------------------

void VPGetMem(VirtualPtr& vp, int32_t size) {
  VPGetHugeMem(vp, size, size);
}

void VPGetHugeMem(VirtualPtr& vp, int32_t hugesize, int32_t size) {
  // A resident part larger than any heap can hold cannot be made room for.
  if (size > 0x7FFFFFFE || hugesize > 0x7FFFFFFE) abortpgm(vmcode::kPageOutFailed);
  const int32_t even = size + (size & 1);
  const int32_t hugeEven = hugesize + (hugesize & 1);
  CGetMem(vp);
  vp = new (vp) VirtualRec{};
  vp->MemorySize = even;
  vp->MemoryHugeSize = hugeEven;
  FarPtr at;
  TGetMem(at, vp->MemorySize);
  vp->MemoryPtr = HostPtr(at);
  if (vp->MemorySize < vp->MemoryHugeSize) {
    vp->MemoryPagePtr = VirtualGetmem(vp->MemoryHugeSize);
    // The store block gets its full length at once, so that any window can be read back
    // (a swap file would otherwise end before windows that were never written).
    if (vp->MemoryPagePtr != 0) VirtualWrite(at, vp->MemoryPagePtr, vp->MemoryHugeSize - 1, 1);
  }
  vp->liveMark = kLiveMark;
  vp->nxtptr = VPHead;
  vp->lstptr = nullptr;
  if (VPHead) VPHead->lstptr = vp;
  if (VPCursor == nullptr) VPCursor = vp;
  VPHead = vp;
}

void VPFreeMem(VirtualPtr vp) {
  if (!IsVirtual(vp)) abortpgm(vmcode::kNotVirtual);
  if (Ghost* g = GhostOf(vp)) Forget(*g);
  // Only a block that is in use and paged out counts in VPPagedInUse.
  if (vp->MemoryInUse && vp->MemoryPageOut && VPPagedInUse > 0) --VPPagedInUse;
  if ((vp->MemoryPageOut || IsHuge(vp)) && vp->MemoryPagePtr != 0) FreeVirtual(vp->MemoryPagePtr);
  if (vp->MemoryPtr != nullptr) TFreeMem(FarOf(vp->MemoryPtr), vp->MemorySize);
  vp->MemoryPageOut = true;
  vp->MemoryPtr = nullptr;
  if (vp == VPCursor) AdvanceCursor();
  if (vp->lstptr)
    vp->lstptr->nxtptr = vp->nxtptr;
  else
    VPHead = vp->nxtptr;
  if (vp->nxtptr) vp->nxtptr->lstptr = vp->lstptr;
  vp->liveMark = 0;
  CFreeMem(vp);
}

void VPAccess(VirtualPtr vp, uint8_t*& p) {
  CheckLive(vp);
  PageInVP(vp);
  if (vp->VPReferBack != nullptr) abortpgm(vmcode::kReferTwice);
  vp->VPReferBack = &p;
  vp->MemoryLevel = VPLevel;
  vp->MemoryInUse = true;
  p = vp->MemoryPtr;
}

void VPUse(VirtualPtr vp) {
  CheckLive(vp);
  PageInVP(vp);
  vp->MemoryInUse = true;
  vp->MemoryLevel = VPLevel;
}

void VPUnUse(VirtualPtr vp) {
  CheckLive(vp);
  vp->MemoryInUse = false;
  vp->VPReferBack = nullptr;
  vp->MemoryLevel = 0;
}

void PushVPlevel() {
  ++VPLevel;
}

void PopVPlevel() {
  --VPLevel;
  uint32_t remaining = VPPagedInUse;
  for (VirtualPtr r = VPHead; r != nullptr && remaining > 0;) {
    VirtualPtr next = r->nxtptr;
    if (r->MemoryInUse && r->MemoryPageOut) {
      --remaining;
      if (r->MemoryLevel == VPLevel) PageInVP(r);
    }
    r = next;
  }
}

bool VMPageOut(int32_t size) {
  if (!HeapReady) InitPaneHeap();
  // Pass 1, oldest first: blocks not in use at the current level. Only a page-out changes
  // the room, so it is measured again only after one: the records passed over on the way
  // (paged out, locked, in use) cost a test each, not a walk of the free list.
  int32_t room = VMMaxavail();
  for (VirtualPtr r = VPCursor; r != nullptr && room < size;) {
    VirtualPtr next = r->lstptr;
    if (r->MemoryPtr != nullptr && !r->MemoryLock && !r->MemoryPageOut &&
        (!r->MemoryInUse || r->MemoryLevel != VPLevel)) {
      PageOutVP(r);
      room = VMMaxavail();
    }
    r = next;
  }
  if (room < size) {
    // Pass 2: everything unlocked goes out, then the blocks in use at this level come back,
    // packed at the bottom of the free space.
    VirtualPtr start = VPCursor;
    for (VirtualPtr r = start; r != nullptr; r = r->lstptr)
      if (r->MemoryPtr != nullptr && !r->MemoryLock) PageOutVP(r);
    for (VirtualPtr r = start; r != nullptr && (r->MemoryPageOut || r->MemoryLock);) {
      VirtualPtr next = r->lstptr;
      if (r->MemoryInUse && r->MemoryLevel == VPLevel) PageInVP(r);
      r = next;
    }
  }
  return VMMaxavail() >= size;
}

bool IsVirtual(VirtualPtr vp) {
  if (vp == nullptr) return false;
  for (VirtualPtr r = VPHead; r != nullptr; r = r->nxtptr)
    if (r == vp) return true;
  return false;
}

namespace {

// A start-up again in the machine where the unit started before gives back what the unit
// took from it: the records of live blocks, the part carved from the standard heap (while
// nothing moved its end since), the upper block and the expanded pages. The exit procedure
// is unchained when it is the latest; one chained further down stays, and the result says
// so, so that it is not chained twice. The store's copies are the store's start-up's.
bool TakeOutOfThisMachine() {
  for (VirtualPtr r = VPHead; r != nullptr;) {
    const VirtualPtr next = r->nxtptr;
    r->liveMark = 0;
    CFreeMem(r);
    r = next;
  }
  if (!CarvedAt.IsNil() && Lin(HeapEnd) == Lin(CarvedAt)) HeapEnd = CarvedFrom;
  if (ExitChained && ExitProc == PaneHeapExit) PaneHeapExit();
  GiveBackUpperAndExpandedMemory();
  return ExitChained;
}

}  // namespace

void VirtMemInit() {
  bool keepExit = false;
  if (StartedIn == MachineSerial()) keepExit = TakeOutOfThisMachine();
  StartedIn = MachineSerial();
  THeapOrg = THeapTop = THeapEnd = TFreePtr = NilPtr;
  CarvedFrom = CarvedAt = NilPtr;
  HeapGuard = 0;
  HeapReady = false;
  InPageOut = false;
  UMBSegment = 0;
  EMSHandle = 0;
  VPLevel = 0;
  VPHead = nullptr;
  VPCursor = nullptr;
  VPPagedInUse = 0;
  HeapBlocks = 0;
  ForgetGhosts();
  PaneHeapErrorFunc = returndiskerror;
  if (!keepExit) {
    SavedExit = nullptr;
    ExitChained = false;
  }
  VirtualHeapSize = 98304;
  TFreeMin = 320;
}

PaneHeapLayout InspectPaneHeap() {
  PaneHeapLayout l;
  l.ready = HeapReady;
  l.org = THeapOrg;
  l.top = THeapTop;
  l.end = THeapEnd;
  l.freePtr = TFreePtr;
  l.guard = HeapGuard;
  l.umbSegment = UMBSegment;
  l.emsHandle = EMSHandle;
  l.level = VPLevel;
  l.pagedInUse = VPPagedInUse;
  if (HeapReady && !ListEmpty())
    for (uint32_t o = TFreePtr.ofs; o <= kSlotTop; o += 8)
      l.freeList.emplace_back(FarPtr::Unpack(Mem().ReadD(SlotLin(o))),
                              FarPtr::Unpack(Mem().ReadD(SlotLin(o) + 4)));
  return l;
}

}  // namespace pane
