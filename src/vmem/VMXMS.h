// The XMS driver's services as the virtual store uses them: finding the driver (interrupt
// 2Fh, 4300h and 4310h), its version, free extended memory, allocating, freeing and moving
// extended memory blocks, and upper memory blocks. Every wrapper answers 0 on success, 7000
// when no driver is installed, else 7000 + the driver's error code (BL).
//
// Pointers in conventional memory are machine far pointers (FarPtr); the move block is
// passed to the driver from a buffer in the unit's own static data.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"
#include "platform/core/PString.h"

namespace pane {

// The XMS move block. A handle of 0 means conventional memory; the offset then holds a
// segment:offset pointer (offset in the low word), as XMSConvOffset makes it.
struct ExtMemMoveStruct {
  int32_t Length = 0;
  uint16_t SourceHandle = 0;
  int32_t SourceOffset = 0;
  uint16_t DestHandle = 0;
  int32_t DestOffset = 0;
};

inline int32_t XMSConvOffset(FarPtr p) {
  return int32_t(p.Packed());
}

// Looks for the driver (2Fh, AX 4300h answers AL 80h) and keeps its entry (AX 4310h).
bool XMMInstalled();
// Function 00h: s := the XMS version, digit, point, two digits ("3.00").
uint16_t GetXMSVersionNumber(PString<4>& s);
// Function 08h: the largest free block and the total free memory, in bytes.
uint16_t XMSBytesAvailable(int32_t& largest, int32_t& total);
// Function 09h: a block of (bytes + 1023) div 1024 KB.
uint16_t AllocateExtendedMemoryBytes(int32_t bytes, uint16_t& handle);
// Function 0Ah.
uint16_t DeallocateExtendedMemoryBytes(uint16_t handle);
// Function 0Bh. The driver refuses an odd length (A7h).
uint16_t MoveExtMemBlockXMS(const ExtMemMoveStruct& move);
// Function 10h: an upper memory block of (bytes + 15) div 16 paragraphs; size := its size in
// bytes.
uint16_t AllocateUpperMemoryBlocks(int32_t bytes, uint16_t& segment, int32_t& size);
// Function 10h asked for F000h paragraphs: bytes := the largest free upper memory block in
// bytes (error B0h, a smaller block is available, counts as success).
uint16_t UpperMemoryBytesAvailable(int32_t& bytes);
// Function 11h.
uint16_t DeallocateUpperMemoryBlocks(uint16_t segment);

// Forgets the driver entry: the unit's start-up state. The move block stays placed for the
// machine it was placed in; another machine of the process gets its own.
void VMXMSInit();

}  // namespace pane
