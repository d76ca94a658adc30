#include "vmem/vmVHeap.h"

#include <algorithm>

#include "platform/dos/Dos.h"
#include "vmem/VirtMem.h"

namespace pane {

namespace {

errorproc g_heapError = AbortVMMError;

constexpr int32_t kFirstBlock = VHeapHeaderSize;  // blocks start behind the root header
constexpr int64_t kMaxOffset = 0x3FFFFFFF;        // what a virtual address can name

// Reports code through the error procedure; true when it lets the operation go on.
bool Report(uint16_t code) {
  VMMStatus = code;
  return g_heapError(code) == VHeapGoOn;
}

// Structural damage: reported, and the operation always ends.
bool Damage() {
  Report(VMM_HEAP_CHECKSUM);
  return false;
}

int32_t NoBlock() {
  Damage();
  return 0;
}

// After a storage operation: true when it went well or the error procedure lets it go on.
bool StorageOk() {
  return VMMStatus == 0 || g_heapError(VMMStatus) == VHeapGoOn;
}

FarPtr Advance(FarPtr p, int64_t n) {
  return FarPtr::FromLinear(uint32_t(p.Linear() + n));
}

// The swap file ends where its last write ended, which may fall short of the heap's top: the
// rest of the top block's rounding is never written. A read that ran into the file's end
// there (pos + count within THeapPtr, as Transfer checks) finds zeros beyond it, as the
// memory stores give their never-written bytes, instead of failing. True when it did.
bool ReadPastSwapFileEnd(VHeapFile h, FarPtr buf, int64_t pos, int64_t count) {
  if (h->HeapFile->FileType != dsktype || VMMStatus != VMM_DSK + ioDiskRead) return false;
  const int64_t size = VDRVFileSize(h->HeapFile);
  if (VMMStatus != 0 || size < 0 || size >= pos + count) {
    VMMStatus = VMM_DSK + ioDiskRead;
    return false;
  }
  const int64_t got = std::max<int64_t>(size - pos, 0);  // the bytes the file had
  Mem().Fill(buf.Linear() + uint32_t(got), 0, std::size_t(count - got));
  return true;
}

// count bytes between buf and the file at pos. The last line of defence: whatever a header
// says, nothing outside the heap's data (0 .. THeapPtr) is read or written.
bool Transfer(VHeapFile h, bool write, FarPtr buf, int64_t pos, int64_t count) {
  if (pos < 0 || count < 0 || pos + count > h->THeapPtr) return Damage();
  VMMStatus = 0;
  VDRVSeek(h->HeapFile, int32_t(pos));
  if (!StorageOk()) return false;
  VMMStatus = 0;
  if (write) {
    VDRVBlockWrite(h->HeapFile, buf, int32_t(count));
  } else {
    VDRVBlockRead(h->HeapFile, buf, int32_t(count));
    if (ReadPastSwapFileEnd(h, buf, pos, count)) return true;
  }
  return StorageOk();
}

uint8_t* HeaderBytes(VHeapFile h) {
  return h->header;
}

void PutD(uint8_t* b, int32_t v) {
  const auto u = uint32_t(v);
  for (int i = 0; i < 4; ++i) b[i] = uint8_t(u >> (8 * i));
}
int32_t GetD(const uint8_t* b) {
  uint32_t u = 0;
  for (int i = 0; i < 4; ++i) u |= uint32_t(b[i]) << (8 * i);
  return int32_t(u);
}

uint16_t SumOf(const uint8_t* b) {
  uint32_t sum = 0;
  for (int i = 0; i < 10; ++i) sum += b[i];
  return uint16_t(sum);
}

// The header at an offset inside the heap's data, its checksum checked.
bool ReadHeader(VHeapFile h, int64_t at, VHeapBlk& blk) {
  if (at < 0 || at + VHeapHeaderSize > h->THeapPtr) return Damage();
  if (!Transfer(h, false, FarOf(h->header), at, VHeapHeaderSize)) return false;
  const uint8_t* b = HeaderBytes(h);
  blk.BLKSize = GetD(b);
  blk.BLKData = GetD(b + 4);
  blk.BLKFree = uint16_t(b[8] | (b[9] << 8));
  blk.Chksum = uint16_t(b[10] | (b[11] << 8));
  if (blk.Chksum != SumOf(b) && !Report(VMM_HEAP_CHECKSUM)) return false;
  return true;
}

bool WriteHeader(VHeapFile h, int64_t at, VHeapBlk blk) {
  if (at < 0 || at + VHeapHeaderSize > h->THeapPtr) return Damage();
  uint8_t* b = HeaderBytes(h);
  PutD(b, blk.BLKSize);
  PutD(b + 4, blk.BLKData);
  b[8] = uint8_t(blk.BLKFree);
  b[9] = uint8_t(blk.BLKFree >> 8);
  blk.Chksum = SumOf(b);
  b[10] = uint8_t(blk.Chksum);
  b[11] = uint8_t(blk.Chksum >> 8);
  return Transfer(h, true, FarOf(h->header), at, VHeapHeaderSize);
}

// A block header whose extent lies inside the heap's data.
bool InHeap(VHeapFile h, int64_t at, const VHeapBlk& blk) {
  return at >= kFirstBlock && blk.BLKSize >= 16 && blk.BLKSize % 16 == 0 &&
         at + blk.BLKSize <= h->THeapPtr;
}
bool IsFreeBlock(VHeapFile h, int64_t at, const VHeapBlk& blk) {
  return blk.BLKFree == freeblk && InHeap(h, at, blk);
}
bool IsDataBlock(VHeapFile h, int64_t at, const VHeapBlk& blk) {
  return blk.BLKFree == datablk && InHeap(h, at, blk) && blk.BLKData >= 0 &&
         blk.BLKData <= blk.BLKSize - VHeapHeaderSize;
}

// A free-list link must point forward, past the block before it, to a header in the heap.
bool LinkOk(VHeapFile h, int64_t link, int64_t lowest) {
  return link >= lowest && link + VHeapHeaderSize <= h->THeapPtr;
}

// Transfers count bytes at ofs of the block's data, bounded to the block (its rounded end)
// and to the caller's count.
bool DataOfs(VHeapFile h, bool write, FarPtr buf, int32_t b, int32_t ofs, int32_t count) {
  if (h == nullptr) return false;
  VHeapBlk blk;
  if (!ReadHeader(h, b, blk)) return false;
  if (!InHeap(h, b, blk)) return Damage();
  const int64_t lo = int64_t(b) + VHeapHeaderSize, hi = int64_t(b) + blk.BLKSize;
  const int64_t start = lo + ofs, end = start + count;
  if (ofs < 0 || count < 0 || end > hi) {
    if (!Report(write ? VMM_HEAP_WRITERANGE : VMM_HEAP_READRANGE)) return false;
  }
  const int64_t s = std::max(start, lo), e = std::min(end, hi);
  if (e <= s) return true;
  return Transfer(h, write, Advance(buf, s - start), s, e - s);
}

// Transfers the block's whole data (BLKData bytes), bounded to the block and to capacity.
bool DataAll(VHeapFile h, bool write, FarPtr buf, int32_t b, int32_t capacity) {
  if (h == nullptr) return false;
  VHeapBlk blk;
  if (!ReadHeader(h, b, blk)) return false;
  if (!InHeap(h, b, blk)) return Damage();
  const int64_t room = std::min<int64_t>(blk.BLKSize - VHeapHeaderSize, std::max(capacity, 0));
  int64_t count = blk.BLKData;
  if (count < 0 || count > room) {
    if (!Report(write ? VMM_HEAP_WRITERANGE : VMM_HEAP_READRANGE)) return false;
    count = std::clamp<int64_t>(count, 0, room);
  }
  if (count == 0) return true;
  return Transfer(h, write, buf, int64_t(b) + VHeapHeaderSize, count);
}

}  // namespace

void setVHeapErrorProc(errorproc p) {
  g_heapError = p ? p : AbortVMMError;
}
errorproc VHeapErrorProc() {
  return g_heapError;
}

uint16_t VHeapChecksum(const VHeapBlk& blk) {
  uint8_t b[12];
  PutD(b, blk.BLKSize);
  PutD(b + 4, blk.BLKData);
  b[8] = uint8_t(blk.BLKFree);
  b[9] = uint8_t(blk.BLKFree >> 8);
  return SumOf(b);
}

bool VHeapReadHeader(VHeapFile h, int32_t at, VHeapBlk& blk) {
  return h != nullptr && ReadHeader(h, at, blk);
}

VHeapFile VHeapInitialize(VDRVFile f) {
  if (f == nullptr) return nullptr;
  VHeapFile h = nullptr;
  CGetMem(h);
  h->THeapPtr = kFirstBlock;
  h->HeapFile = f;
  VMMStatus = 0;
  const int32_t size = VDRVFileSize(f);
  if (VMMStatus != 0 && g_heapError(VMMStatus) != VHeapGoOn) {
    CFreeMem(h);
    return nullptr;
  }
  if (size > 0) {
    h->THeapPtr = size;  // an existing heap keeps its contents
  } else if (!WriteHeader(h, 0, VHeapBlk{0, 0, freeblk, 0})) {
    CFreeMem(h);
    return nullptr;
  }
  return h;
}

int32_t VHeapGetMem(VHeapFile h, int32_t size) {
  if (h == nullptr) return 0;
  if (size < 0) {
    Report(VMM_HEAP_WRITERANGE);
    return 0;
  }
  const int64_t blocksize = (int64_t(size) + 31) & ~int64_t(15);

  // First fit along the free list, keeping the header before the current one.
  VHeapBlk prev;
  int64_t prevAt = 0;
  if (!ReadHeader(h, 0, prev)) return 0;
  int64_t lowest = kFirstBlock;
  int64_t cur = prev.BLKData;
  VHeapBlk blk;
  while (cur != 0) {
    if (!LinkOk(h, cur, lowest)) return NoBlock();
    if (!ReadHeader(h, cur, blk)) return 0;
    if (!IsFreeBlock(h, cur, blk)) return NoBlock();
    if (blk.BLKSize >= blocksize) break;
    prev = blk;
    prevAt = cur;
    lowest = cur + blk.BLKSize;
    cur = blk.BLKData;
  }

  int64_t result = 0;
  if (cur != 0) {
    result = cur;
    if (blk.BLKSize == blocksize) {
      prev.BLKData = blk.BLKData;  // unlinked
      if (!WriteHeader(h, prevAt, prev)) return 0;
    } else {
      const int64_t restAt = cur + blocksize;
      if (!WriteHeader(h, restAt,
                       VHeapBlk{int32_t(blk.BLKSize - blocksize), blk.BLKData, freeblk, 0}))
        return 0;
      prev.BLKData = int32_t(restAt);
      if (!WriteHeader(h, prevAt, prev)) return 0;
    }
  } else {
    // Grow at the top: seeking to the new end grows an XMS or EMS file and checks the limit.
    const int64_t end = int64_t(h->THeapPtr) + blocksize;
    if (end > kMaxOffset) {
      Report(VMM_HEAP_WRITERANGE);
      return 0;
    }
    VMMStatus = 0;
    VDRVSeek(h->HeapFile, int32_t(end));
    if (!StorageOk()) return 0;
    result = h->THeapPtr;
    h->THeapPtr = int32_t(end);
    if (!WriteHeader(h, result, VHeapBlk{int32_t(blocksize), size, datablk, 0})) {
      h->THeapPtr = int32_t(result);  // the block never came to be
      return 0;
    }
    return int32_t(result);
  }
  if (!WriteHeader(h, result, VHeapBlk{int32_t(blocksize), size, datablk, 0})) return 0;
  return int32_t(result);
}

bool VHeapFreeMem(VHeapFile h, int32_t b) {
  if (h == nullptr) return false;
  if (b < kFirstBlock || int64_t(b) + VHeapHeaderSize > h->THeapPtr) return Damage();

  // p: the last free block before b (the root when none), pp the one before p, n the first
  // free block after b.
  VHeapBlk pp, p, nb;
  int64_t ppAt = 0, pAt = 0;
  if (!ReadHeader(h, 0, p)) return false;
  int64_t lowest = kFirstBlock;
  int64_t n = p.BLKData;
  while (n != 0) {
    if (!LinkOk(h, n, lowest)) return Damage();
    if (n >= b) break;
    if (!ReadHeader(h, n, nb)) return false;
    if (!IsFreeBlock(h, n, nb)) return Damage();
    pp = p;
    ppAt = pAt;
    p = nb;
    pAt = n;
    lowest = n + nb.BLKSize;
    n = nb.BLKData;
  }
  // b must be a data block lying between its free neighbours (a block freed twice is not).
  if (n == b || lowest > b) return Damage();
  VHeapBlk bb;
  if (!ReadHeader(h, b, bb)) return false;
  if (!IsDataBlock(h, b, bb)) return Damage();
  const int64_t s = bb.BLKSize;
  if (n != 0) {
    if (b + s > n) return Damage();
    if (!ReadHeader(h, n, nb)) return false;
    if (!IsFreeBlock(h, n, nb)) return Damage();
  }

  if (pAt != 0 && pAt + p.BLKSize == b) {
    // b follows p: p grows, and takes n too when it now reaches it.
    p.BLKSize = int32_t(p.BLKSize + s);
    if (n != 0 && pAt + p.BLKSize == n) {
      p.BLKSize += nb.BLKSize;
      p.BLKData = nb.BLKData;
      return WriteHeader(h, pAt, p);
    }
    if (pAt + p.BLKSize == h->THeapPtr) {
      h->THeapPtr = int32_t(pAt);  // p goes back to the top and leaves the list
      pp.BLKData = 0;
      return WriteHeader(h, ppAt, pp);
    }
    p.BLKData = int32_t(n);
    return WriteHeader(h, pAt, p);
  }
  if (n != 0 && b + s == n) {
    // b runs into n: they become one free block.
    if (!WriteHeader(h, b, VHeapBlk{int32_t(s + nb.BLKSize), nb.BLKData, freeblk, 0})) return false;
    p.BLKData = b;
    return WriteHeader(h, pAt, p);
  }
  if (b + s == h->THeapPtr) {
    h->THeapPtr = b;
    p.BLKData = 0;
    return WriteHeader(h, pAt, p);
  }
  if (!WriteHeader(h, b, VHeapBlk{int32_t(s), int32_t(n), freeblk, 0})) return false;
  p.BLKData = b;
  return WriteHeader(h, pAt, p);
}

bool VHeapWriteData(VHeapFile h, FarPtr buf, int32_t block, int32_t capacity) {
  return DataAll(h, true, buf, block, capacity);
}
bool VHeapReadData(VHeapFile h, FarPtr buf, int32_t block, int32_t capacity) {
  return DataAll(h, false, buf, block, capacity);
}
bool VHeapWriteDataOfs(VHeapFile h, FarPtr buf, int32_t block, int32_t ofs, int32_t count) {
  return DataOfs(h, true, buf, block, ofs, count);
}
bool VHeapReadDataOfs(VHeapFile h, FarPtr buf, int32_t block, int32_t ofs, int32_t count) {
  return DataOfs(h, false, buf, block, ofs, count);
}

void VHeapInit() {
  g_heapError = AbortVMMError;
}

}  // namespace pane
