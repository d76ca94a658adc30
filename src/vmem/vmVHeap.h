// vmVHeap: a heap kept inside one storage file (vmdrive). Offset 0 holds the root header,
// blocks follow from offset 12, each behind a checksummed 12-byte header (size, data size or
// next free block, free flag, checksum), written and read byte by byte. Free blocks form a
// list in ascending offset order; allocation is first fit, release merges with neighbours
// and gives a free area at the top back to THeapPtr.
//
// Every transfer is bounded: headers and data are read and written only inside the heap's
// data (below THeapPtr) and never beyond the caller's buffer, whatever a damaged header says.
// Failures set VMMStatus and go to the heap's error procedure; an answer of 999 lets the
// operation go on as if nothing had happened (still within the bounds). Structural damage
// (a header or free-list link pointing outside the heap or against the list's order) is
// reported as 10000 and always ends the operation.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"
#include "vmem/vmdrive.h"
#include "vmem/vmerror.h"

namespace pane {

constexpr uint16_t datablk = 0;
constexpr uint16_t freeblk = 1;
constexpr int32_t VHeapHeaderSize = 12;
// An error procedure's answer that lets the failed operation go on.
constexpr uint16_t VHeapGoOn = 999;

// One block header as it lies in the file (bytes 0-3, 4-7, 8-9, 10-11, little-endian).
struct VHeapBlk {
  int32_t BLKSize = 0;   // the whole block, header included; a multiple of 16
  int32_t BLKData = 0;   // data block: the size asked for; free block: next free (0 ends)
  uint16_t BLKFree = 0;  // datablk or freeblk
  uint16_t Chksum = 0;   // sum of bytes 0-9 modulo 65536
};

// The record behind a VHeapFile, on the standard heap.
struct VHeapFileRecord {
  int32_t THeapPtr;    // just past the highest block
  VDRVFile HeapFile;   // the storage file
  uint8_t header[16];  // transfer buffer for headers (machine memory, as the drivers need)
};
using VHeapFile = VHeapFileRecord*;

void setVHeapErrorProc(errorproc p);
errorproc VHeapErrorProc();

// A heap over f: an empty file gets the root header, a non-empty one keeps its contents (its
// size becomes THeapPtr). nil when the size cannot be had (unless the error answer is 999).
VHeapFile VHeapInitialize(VDRVFile f);
// Offset of a new data block for size bytes; 0 when none could be made.
int32_t VHeapGetMem(VHeapFile h, int32_t size);
// Releases the data block at that offset. False when nothing was released.
bool VHeapFreeMem(VHeapFile h, int32_t block);
// The block's whole data (BLKData bytes) from / to buf, which holds capacity bytes.
bool VHeapWriteData(VHeapFile h, FarPtr buf, int32_t block, int32_t capacity);
bool VHeapReadData(VHeapFile h, FarPtr buf, int32_t block, int32_t capacity);
// count bytes at ofs inside the block's data (up to the block's rounded end); 6006 / 10006
// when the range leaves the block.
bool VHeapWriteDataOfs(VHeapFile h, FarPtr buf, int32_t block, int32_t ofs, int32_t count);
bool VHeapReadDataOfs(VHeapFile h, FarPtr buf, int32_t block, int32_t ofs, int32_t count);

// Reads the header at an offset (checksum checked). For tests and diagnostics.
bool VHeapReadHeader(VHeapFile h, int32_t at, VHeapBlk& blk);
// The header's checksum as the file keeps it.
uint16_t VHeapChecksum(const VHeapBlk& blk);

// The unit's start-up: AbortVMMError becomes the heap's error procedure.
void VHeapInit();

}  // namespace pane
