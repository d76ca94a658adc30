// The name of the virtual store's swap file: "~" + hundredths (3 digits) + seconds (2) +
// minutes (2) + ".V" + hours (2) from the clock, placed in the directory of "TMP" when that
// exists, else in the current directory of a drive with more free space than
// DSKMinFreeSpace (the current drive first, then C: upward), and made afresh while a file of
// that name exists.
#pragma once

#include <cstdint>

#include "platform/core/PString.h"

namespace pane {

// The free space a drive needs to take the swap file; DSKOpen sets it.
extern int32_t DSKMinFreeSpace;

// The full DOS path of a new swap file.
PString<80> virtname();
// The name part for a time of day: at 14:05:09.07 "~0070905.V14".
PString<12> VirtFreshName(uint8_t hour, uint8_t minute, uint8_t second, uint8_t hundredths);

}  // namespace pane
