// The system BIOS: its data area at 0040h and its default handlers.
//
// - 08h (IRQ 0): counts the tick at 0040:006C (midnight after 1800B0h ticks sets 0040:0070),
//   lets the keyboard controller send its due repeats, calls the user tick hook 1Ch, ends
//   the interrupt.
// - 09h (IRQ 1): scan code set 1 from port 60h into the keyboard buffer (0040:001E..003D, a
//   ring of 16 words of which one stays free) with the ASCII codes of a US keyboard; shift
//   and lock flags at 0040:0017/0018; grey keys after E0h; Pause (E1h) holds the keyboard
//   services until the next key; Ctrl+Break empties the buffer, sets bit 7 of 0040:0071 and
//   raises 1Bh; Print Screen raises 05h. It acknowledges the keyboard and ends the interrupt.
// - 16h: keyboard services 00h/10h (read, waiting while the buffer is empty), 01h/11h (key
//   waiting, ZF), 02h/12h (shift flags), 03h (typematic rate), 05h (store a key).
// - 1Ah: 00h/01h (read and set the tick count).
#pragma once

#include <cstdint>

#include "platform/core/Machine.h"

namespace pane {

// Offsets in the BIOS data area (segment 0040h).
namespace bda {
constexpr uint16_t kSeg = 0x0040;
constexpr uint16_t kKbdFlags = 0x17;         // shift and lock states (kbflag below)
constexpr uint16_t kKbdFlags2 = 0x18;        // keys held (kbflag2 below)
constexpr uint16_t kAltKeypad = 0x19;        // the code typed so far with Alt and the keypad
constexpr uint16_t kKbdHead = 0x1A;          // next word to read, offset in segment 0040h
constexpr uint16_t kKbdTail = 0x1C;          // next word to write
constexpr uint16_t kKbdBuffer = 0x1E;        // 16 words
constexpr uint16_t kKbdBufferEnd = 0x3E;     // one past the last word
constexpr uint16_t kVideoMode = 0x49;        // the video BIOS's; the keyboard never writes it
constexpr uint16_t kTicks = 0x6C;            // dword: ticks since midnight
constexpr uint16_t kMidnight = 0x70;         // set when the count passed midnight
constexpr uint16_t kBreak = 0x71;            // bit 7: Ctrl+Break was pressed
constexpr uint16_t kKbdBufStart = 0x80;      // word: the buffer's start offset (for programs)
constexpr uint16_t kKbdBufEndPtr = 0x82;     // word: the buffer's end offset (for programs)
constexpr uint16_t kKbdFlags3 = 0x96;        // E0h/E1h seen, right Ctrl/Alt, enhanced keyboard
constexpr uint16_t kKbdLeds = 0x97;          // lock lights
constexpr uint32_t kTicksPerDay = 0x1800B0;  // the count goes back to 0 here
}  // namespace bda

namespace kbflag {
constexpr uint8_t RShift = 0x01, LShift = 0x02, Ctrl = 0x04, Alt = 0x08, ScrollOn = 0x10,
                  NumOn = 0x20, CapsOn = 0x40, InsertOn = 0x80;
}
namespace kbflag2 {
constexpr uint8_t LCtrl = 0x01, LAlt = 0x02, SysReq = 0x04, Paused = 0x08, ScrollDown = 0x10,
                  NumDown = 0x20, CapsDown = 0x40, InsertDown = 0x80;
}
namespace kbflag3 {
constexpr uint8_t E1Seen = 0x01, E0Seen = 0x02, RCtrl = 0x04, RAlt = 0x08, Enhanced = 0x10;
}

// The keyboard's state in the BIOS data area.
struct KeyboardFlags {
  uint8_t flags = 0;      // 0040:0017 (kbflag)
  uint8_t flags2 = 0;     // 0040:0018 (kbflag2)
  uint8_t flags3 = 0;     // 0040:0096 (kbflag3)
  uint8_t altKeypad = 0;  // 0040:0019, the code typed so far with Alt and the keypad
  friend bool operator==(const KeyboardFlags&, const KeyboardFlags&) = default;
};

// What one byte from the keyboard does: the state after it and its effects, which the
// keyboard interrupt applies in this order.
struct KeyTransition {
  KeyboardFlags flags;
  bool lights = false;        // the lock lights (0040:0097) follow the lock flags
  bool controlBreak = false;  // empty the buffer, note the break at 0040:0071, raise 1Bh
  uint16_t key = 0;           // a key for the buffer (AH scan code, AL ASCII), 0 for none
  bool printScreen = false;   // raise 05h
};

// The keyboard interrupt's decision for one byte of scan code set 1, apart from its effects.
KeyTransition ScanCode(const KeyboardFlags& before, uint8_t code);

// The tick count at 0040:006C.
uint32_t BiosTicks();

}  // namespace pane
