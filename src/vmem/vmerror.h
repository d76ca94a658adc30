// The status word of the storage drivers and the virtual store (`VMMStatus`, 0 after a
// successful operation), its codes, the type of an error procedure, and the two stock
// error procedures: one that ends the program with the code, one that gives up quietly.
#pragma once

#include <cstdint>

namespace pane {

// Status of the last storage operation; 0 on success.
extern uint16_t VMMStatus;

// Status codes. A driver's own error code is added to the base of its store.
constexpr uint16_t VMM_OK = 0;
constexpr uint16_t VMM_XMS = 7000;              // no XMS driver; 7000 + n: XMS error n (BL)
constexpr uint16_t VMM_XMS_FULL = 7160;         // no extended memory left when opening (A0h)
constexpr uint16_t VMM_XMS_MAXSIZE = 7500;      // XMS position beyond maxsize
constexpr uint16_t VMM_DSK = 8000;              // 8000 + n: disk I/O error n
constexpr uint16_t VMM_DSK_MAXSIZE = 8500;      // disk position or write beyond maxsize
constexpr uint16_t VMM_DSK_NOSPACE = 8501;      // not enough free space on the swap drive
constexpr uint16_t VMM_EMS = 9000;              // no EMS driver; 9000 + n: EMS status n (AH)
constexpr uint16_t VMM_EMS_TOOMANY = 9135;      // more pages asked than exist (87h)
constexpr uint16_t VMM_EMS_FULL = 9136;         // no free EMS pages when opening (88h)
constexpr uint16_t VMM_EMS_MAXSIZE = 9500;      // EMS position beyond maxsize
constexpr uint16_t VMM_HEAP_CHECKSUM = 10000;   // virtual heap: header checksum mismatch
constexpr uint16_t VMM_HEAP_READRANGE = 10006;  // virtual heap: read outside a block
constexpr uint16_t VMM_HEAP_WRITERANGE = 6006;  // virtual heap: write outside a block

// A record for a store's own bookkeeping could not be taken from the standard heap (its
// heap error function answered nil): the store's base + this.
constexpr uint16_t VMM_NORECORD = 8;
// A read or write buffer that runs past the end of the machine's address space: the store's
// base + this. Nothing is transferred.
constexpr uint16_t VMM_BADBUFFER = 9;

// An error procedure: called with a status code, answers a Word.
using errorproc = uint16_t (*)(int32_t code);

// Ends the program through abortpgm(code); does not return.
uint16_t AbortVMMError(int32_t code);
// Answers 0: the failed operation is given up.
uint16_t returndiskerror(int32_t code);

}  // namespace pane
