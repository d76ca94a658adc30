// The LIM EMS driver's services (interrupt 67h) as the virtual memory uses them. The driver
// is found once, by the name "EMMXXXX0" at offset 0Ah of the segment the 67h vector points
// to; after a failed check every wrapper answers 9000 at once. Every wrapper answers 0 on
// success, 9000 when no driver is installed, else 9000 + the driver's status (AH).
#pragma once

#include <cstdint>

#include "platform/core/PString.h"

namespace pane {

// True when an EMS driver is installed (checked once).
bool EmmInstalled();
// Function 41h: the segment of the page frame.
uint16_t GetPageFrameBaseAddress(uint16_t& segment);
// Function 42h: total pages (DX) and free pages (BX).
uint16_t EMSPagesAvailable(uint16_t& total, uint16_t& free);
// Function 43h: pages under one new handle.
uint16_t AllocateExpandedMemoryPages(uint16_t pages, uint16_t& handle);
// Function 44h: maps the handle's logical page into physical page 0..3 of the frame.
uint16_t MapExpandedMemoryPages(uint16_t handle, uint16_t logical, uint8_t physical);
// Function 45h: gives back the handle and its pages.
uint16_t DeallocateExpandedMemoryPages(uint16_t handle);
// Function 46h: s := the version, digit, point, digit ("4.0").
uint16_t GetEMSVersionNumber(PString<3>& s);
// Function 4Bh: the number of open handles.
uint16_t GetHandleCountUsed(uint16_t& n);

// Forgets the driver check: the unit's start-up state, for a new machine in one process.
void VMEMSInit();

}  // namespace pane
