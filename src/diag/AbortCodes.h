// The abort codes the toolkit raises, with the message each carries to the log. Codes raised
// through abortpgm carry no message of their own ("Program halted." with the default handler).
#pragma once

#include <cstdint>

namespace pane::abortcode {

// Through AbortError, with these messages.
constexpr uint16_t kSliderNotFound = 234;       // "Unable to locate slider information"
constexpr uint16_t kOptionMenuNotFound = 240;   // "Unable to find Option Menu Selection" / "Unable to locate Option Menu"
constexpr uint16_t kOptionMenuDrop = 246;       // "Unable to drop Option Menu"
constexpr uint16_t kSliderArea = 249;           // "Inavalid Slider Area Definition"
constexpr uint16_t kPicklist = 540;             // "Pick Item not found" / "Pick Menu not found" /
                                                // "Attempting to De-Activate a non-active Picklist"
constexpr uint16_t kPopTooMany = 1002;          // "Attempting to Pop too many image(s)"
constexpr uint16_t kMemory = 2500;              // "Standard Heap Memory!!" / "VIRTUAL DISK MEMORY ERROR"

// Through abortpgm.
constexpr uint16_t kFrameCoordinates = 5000;    // frame corners out of order or beyond the screen
constexpr uint16_t kUserDataDropRefused = 5001; // a terminate callback refused while dropping a frame's data
constexpr uint16_t kUserDataNotFound = 5003;
constexpr uint16_t kUserDataRefused = 5004;
constexpr uint16_t kClickAreaNoFrame = 5006;    // DefineMouseClickArea on a frame not on the stack
constexpr uint16_t kClickNumbersTaken = 5007;   // DefineMouseClickArea with every click number of the frame in use
constexpr uint16_t kLastMsPtrNoFrame = 5009;    // GetLastMSPtr on a frame not on the stack
constexpr uint16_t kClickPosNoFrame = 5011;     // CheckMouseClickPos on a frame not on the stack
constexpr uint16_t kGlobalKeysSuspended = 5013; // DefineGlobalKeyClickArea while suspended
constexpr uint16_t kLocalKeyNoFrame = 5014;     // DefineLocalKeyClickArea on a frame not on the stack
// 6000..6012: allocation and virtual pointer errors (the virtual pointers unit names them).

}  // namespace pane::abortcode
