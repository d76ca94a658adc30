// videochk: display adapter detection. VideoID finds up to two adapters through the video
// BIOS (display combination, EGA information) and the display controllers' ports;
// VideoAutoDetect turns the active adapter into the name of the mode to start with, as far
// as the VideoChoices switches allow.
#pragma once

#include <cstdint>

#include "platform/core/PString.h"

namespace pane {

// Adapter types.
constexpr uint8_t PG_MDA = 1;
constexpr uint8_t PG_CGA = 2;
constexpr uint8_t PG_EGA = 3;
constexpr uint8_t PG_MCGA = 4;
constexpr uint8_t PG_VGA = 5;
constexpr uint8_t PG_HGC = 128;
constexpr uint8_t PG_HGCPlus = 129;
constexpr uint8_t PG_InColor = 130;
// Display types.
constexpr uint8_t PG_MDADisplay = 1;
constexpr uint8_t PG_CGADisplay = 2;
constexpr uint8_t PG_EGAColorDisplay = 3;
constexpr uint8_t PG_PS2MonoDisplay = 4;
constexpr uint8_t PG_PS2ColorDisplay = 5;

struct VidID {
  uint8_t Video0Type = 0, Display0Type = 0;  // the active adapter and its display
  uint8_t Video1Type = 0, Display1Type = 0;  // a second adapter (0 when none)
};

// Display combination code -> (adapter, display).
extern const uint8_t DCCtable[13][2];
// EGA switch setting (CL shr 1) -> display.
extern const uint8_t EGADisplays[6];

extern bool VideoChoicesCGA640x200x2;
extern bool VideoChoicesEGA640x350x16;
extern bool VideoChoicesVGA640x480x16;
extern bool VideoChoicesHerc720x348x2;

void VideoID(VidID& id);
String VideoAutoDetect();

// Unit start-up: the switches to True.
void VideochkInit();

}  // namespace pane
