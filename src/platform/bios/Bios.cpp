#include "platform/bios/Bios.h"

#include <ctime>

#include "platform/core/Cpu.h"
#include "platform/core/Devices.h"
#include "platform/devices/Keyboard.h"
#include "platform/core/Pit.h"

namespace pane {
namespace {

uint8_t B(uint16_t ofs) {
  return PeekB(bda::kSeg, ofs);
}
void SetB(uint16_t ofs, uint8_t v) {
  PokeB(bda::kSeg, ofs, v);
}
uint16_t W(uint16_t ofs) {
  return PeekW(bda::kSeg, ofs);
}
void SetW(uint16_t ofs, uint16_t v) {
  PokeW(bda::kSeg, ofs, v);
}

void EndOfInterrupt() {
  OutPort(0x20, 0x20);
}

// Bit 7 of port 61h high, then back: the keyboard may send its next byte.
void AcknowledgeKeyboard() {
  const uint8_t v = InPort(0x61);
  OutPort(0x61, uint8_t(v | 0x80));
  OutPort(0x61, v);
}

// ---- The keyboard buffer ------------------------------------------------------------------
// Head and tail are offsets in segment 0040h. A program may have written nonsense there; a
// pointer outside the buffer or between two words is taken as the buffer's start, so no
// access ever leaves the 16 words.
uint16_t BufferPointer(uint16_t at) {
  const uint16_t p = W(at);
  if (p < bda::kKbdBuffer || p >= bda::kKbdBufferEnd || (p - bda::kKbdBuffer) % 2)
    return bda::kKbdBuffer;
  return p;
}

uint16_t NextSlot(uint16_t p) {
  p = uint16_t(p + 2);
  return p >= bda::kKbdBufferEnd ? bda::kKbdBuffer : p;
}

// False when the buffer is full (15 words): the key is dropped.
bool StoreKey(uint16_t code) {
  const uint16_t tail = BufferPointer(bda::kKbdTail);
  const uint16_t next = NextSlot(tail);
  if (next == BufferPointer(bda::kKbdHead)) return false;
  SetW(tail, code);
  SetW(bda::kKbdTail, next);
  return true;
}

bool FirstKey(uint16_t& code) {
  const uint16_t head = BufferPointer(bda::kKbdHead);
  if (head == BufferPointer(bda::kKbdTail)) return false;
  code = W(head);
  return true;
}

void DropFirstKey() {
  const uint16_t head = BufferPointer(bda::kKbdHead);
  if (head != BufferPointer(bda::kKbdTail)) SetW(bda::kKbdHead, NextSlot(head));
}

void ClearBuffer() {
  SetW(bda::kKbdHead, bda::kKbdBuffer);
  SetW(bda::kKbdTail, bda::kKbdBuffer);
}

// The first key as the services give it. The buffer keeps what the extended services (10h,
// 11h) return; the old services (00h, 01h) see grey keys with ASCII 0 (keypad Enter and /
// with their old scan codes) and never see keys the old keyboard could not make (scan codes
// above 84h, and the combinations kept with ASCII F0h), which they throw away.
bool TakeKey(bool extended, bool remove, uint16_t& key) {
  for (;;) {
    uint16_t code;
    if (!FirstKey(code)) return false;
    const uint8_t ah = uint8_t(code >> 8), al = uint8_t(code);
    if (!extended) {
      if (ah == 0xE0) {
        code = uint16_t(((al == 0x2F ? 0x35 : 0x1C) << 8) | al);
      } else if (ah > 0x84 || (al == 0xF0 && ah != 0)) {
        DropFirstKey();
        continue;
      } else if (al == 0xE0 && ah != 0) {
        code = uint16_t(ah << 8);
      }
    } else if (al == 0xF0 && ah != 0) {
      code = uint16_t(ah << 8);
    }
    if (remove) DropFirstKey();
    key = code;
    return true;
  }
}

// ---- Translation tables (US layout) -------------------------------------------------------
// What INT 16h function 10h returns for each key: AH scan code, AL ASCII. 0 means the
// combination gives no key. ASCII F0h marks combinations only the extended services report.
struct KeyCodes {
  uint16_t normal, shift, ctrl, alt;
};

constexpr KeyCodes kMain[0x59] = {
    {0, 0, 0, 0},                      // 00
    {0x011B, 0x011B, 0x011B, 0x01F0},  // 01 Esc
    {0x0231, 0x0221, 0, 0x7800},       // 02 1 !
    {0x0332, 0x0340, 0x0300, 0x7900},  // 03 2 @
    {0x0433, 0x0423, 0, 0x7A00},       // 04 3 #
    {0x0534, 0x0524, 0, 0x7B00},       // 05 4 $
    {0x0635, 0x0625, 0, 0x7C00},       // 06 5 %
    {0x0736, 0x075E, 0x071E, 0x7D00},  // 07 6 ^
    {0x0837, 0x0826, 0, 0x7E00},       // 08 7 &
    {0x0938, 0x092A, 0, 0x7F00},       // 09 8 *
    {0x0A39, 0x0A28, 0, 0x8000},       // 0A 9 (
    {0x0B30, 0x0B29, 0, 0x8100},       // 0B 0 )
    {0x0C2D, 0x0C5F, 0x0C1F, 0x8200},  // 0C - _
    {0x0D3D, 0x0D2B, 0, 0x8300},       // 0D = +
    {0x0E08, 0x0E08, 0x0E7F, 0x0EF0},  // 0E Backspace
    {0x0F09, 0x0F00, 0x9400, 0xA500},  // 0F Tab
    {0x1071, 0x1051, 0x1011, 0x1000},  // 10 q
    {0x1177, 0x1157, 0x1117, 0x1100},  // 11 w
    {0x1265, 0x1245, 0x1205, 0x1200},  // 12 e
    {0x1372, 0x1352, 0x1312, 0x1300},  // 13 r
    {0x1474, 0x1454, 0x1414, 0x1400},  // 14 t
    {0x1579, 0x1559, 0x1519, 0x1500},  // 15 y
    {0x1675, 0x1655, 0x1615, 0x1600},  // 16 u
    {0x1769, 0x1749, 0x1709, 0x1700},  // 17 i
    {0x186F, 0x184F, 0x180F, 0x1800},  // 18 o
    {0x1970, 0x1950, 0x1910, 0x1900},  // 19 p
    {0x1A5B, 0x1A7B, 0x1A1B, 0x1AF0},  // 1A [ {
    {0x1B5D, 0x1B7D, 0x1B1D, 0x1BF0},  // 1B ] }
    {0x1C0D, 0x1C0D, 0x1C0A, 0x1CF0},  // 1C Enter
    {0, 0, 0, 0},                      // 1D Ctrl
    {0x1E61, 0x1E41, 0x1E01, 0x1E00},  // 1E a
    {0x1F73, 0x1F53, 0x1F13, 0x1F00},  // 1F s
    {0x2064, 0x2044, 0x2004, 0x2000},  // 20 d
    {0x2166, 0x2146, 0x2106, 0x2100},  // 21 f
    {0x2267, 0x2247, 0x2207, 0x2200},  // 22 g
    {0x2368, 0x2348, 0x2308, 0x2300},  // 23 h
    {0x246A, 0x244A, 0x240A, 0x2400},  // 24 j
    {0x256B, 0x254B, 0x250B, 0x2500},  // 25 k
    {0x266C, 0x264C, 0x260C, 0x2600},  // 26 l
    {0x273B, 0x273A, 0, 0x27F0},       // 27 ; :
    {0x2827, 0x2822, 0, 0x28F0},       // 28 ' "
    {0x2960, 0x297E, 0, 0x29F0},       // 29 ` ~
    {0, 0, 0, 0},                      // 2A left Shift
    {0x2B5C, 0x2B7C, 0x2B1C, 0x2BF0},  // 2B \ |
    {0x2C7A, 0x2C5A, 0x2C1A, 0x2C00},  // 2C z
    {0x2D78, 0x2D58, 0x2D18, 0x2D00},  // 2D x
    {0x2E63, 0x2E43, 0x2E03, 0x2E00},  // 2E c
    {0x2F76, 0x2F56, 0x2F16, 0x2F00},  // 2F v
    {0x3062, 0x3042, 0x3002, 0x3000},  // 30 b
    {0x316E, 0x314E, 0x310E, 0x3100},  // 31 n
    {0x326D, 0x324D, 0x320D, 0x3200},  // 32 m
    {0x332C, 0x333C, 0, 0x33F0},       // 33 , <
    {0x342E, 0x343E, 0, 0x34F0},       // 34 . >
    {0x352F, 0x353F, 0, 0x35F0},       // 35 / ?
    {0, 0, 0, 0},                      // 36 right Shift
    {0x372A, 0x372A, 0x9600, 0x37F0},  // 37 keypad *
    {0, 0, 0, 0},                      // 38 Alt
    {0x3920, 0x3920, 0x3920, 0x3920},  // 39 Space
    {0, 0, 0, 0},                      // 3A Caps Lock
    {0x3B00, 0x5400, 0x5E00, 0x6800},  // 3B F1
    {0x3C00, 0x5500, 0x5F00, 0x6900},  // 3C F2
    {0x3D00, 0x5600, 0x6000, 0x6A00},  // 3D F3
    {0x3E00, 0x5700, 0x6100, 0x6B00},  // 3E F4
    {0x3F00, 0x5800, 0x6200, 0x6C00},  // 3F F5
    {0x4000, 0x5900, 0x6300, 0x6D00},  // 40 F6
    {0x4100, 0x5A00, 0x6400, 0x6E00},  // 41 F7
    {0x4200, 0x5B00, 0x6500, 0x6F00},  // 42 F8
    {0x4300, 0x5C00, 0x6600, 0x7000},  // 43 F9
    {0x4400, 0x5D00, 0x6700, 0x7100},  // 44 F10
    {0, 0, 0, 0},                      // 45 Num Lock
    {0, 0, 0, 0},                      // 46 Scroll Lock
    {0, 0, 0, 0},                      // 47..53 the keypad, below
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0x4A2D, 0x4A2D, 0x8E00, 0x4AF0},  // 4A keypad -
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0x4E2B, 0x4E2B, 0x9000, 0x4EF0},  // 4E keypad +
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0, 0, 0, 0},                      // 54 SysRq
    {0, 0, 0, 0},                      // 55
    {0, 0, 0, 0},                      // 56
    {0x8500, 0x8700, 0x8900, 0x8B00},  // 57 F11
    {0x8600, 0x8800, 0x8A00, 0x8C00},  // 58 F12
};

// The keypad's digit keys 47h..53h: the cursor key, its Ctrl code, the character in
// numeric mode (0 for the two keys handled through kMain).
struct KeypadKey {
  uint16_t cursor, ctrl;
  char digit;
};

constexpr KeypadKey kKeypad[13] = {
    {0x4700, 0x7700, '7'}, {0x4800, 0x8D00, '8'}, {0x4900, 0x8400, '9'}, {0, 0, 0},
    {0x4B00, 0x7300, '4'}, {0x4CF0, 0x8F00, '5'}, {0x4D00, 0x7400, '6'}, {0, 0, 0},
    {0x4F00, 0x7500, '1'}, {0x5000, 0x9100, '2'}, {0x5100, 0x7600, '3'}, {0x5200, 0x9200, '0'},
    {0x5300, 0x9300, '.'},
};

// The grey keys after E0h.
struct GreyKey {
  uint8_t scan;
  KeyCodes codes;
};

constexpr GreyKey kGrey[] = {
    {0x1C, {0xE00D, 0xE00D, 0xE00A, 0xA600}},  // keypad Enter
    {0x35, {0xE02F, 0xE02F, 0x9500, 0xA400}},  // keypad /
    {0x47, {0x47E0, 0x47E0, 0x77E0, 0x9700}},  // Home
    {0x48, {0x48E0, 0x48E0, 0x8DE0, 0x9800}},  // Up
    {0x49, {0x49E0, 0x49E0, 0x84E0, 0x9900}},  // Page Up
    {0x4B, {0x4BE0, 0x4BE0, 0x73E0, 0x9B00}},  // Left
    {0x4D, {0x4DE0, 0x4DE0, 0x74E0, 0x9D00}},  // Right
    {0x4F, {0x4FE0, 0x4FE0, 0x75E0, 0x9F00}},  // End
    {0x50, {0x50E0, 0x50E0, 0x91E0, 0xA000}},  // Down
    {0x51, {0x51E0, 0x51E0, 0x76E0, 0xA100}},  // Page Down
    {0x52, {0x52E0, 0x52E0, 0x92E0, 0xA200}},  // Insert
    {0x53, {0x53E0, 0x53E0, 0x93E0, 0xA300}},  // Delete
};

bool IsLetter(uint8_t sc) {
  return (sc >= 0x10 && sc <= 0x19) || (sc >= 0x1E && sc <= 0x26) || (sc >= 0x2C && sc <= 0x32);
}

// ---- The keyboard handler -----------------------------------------------------------------

void SetLights(uint8_t f1) {
  SetB(bda::kKbdLeds, uint8_t((B(bda::kKbdLeds) & 0xF8) | ((f1 >> 4) & 0x07)));
}

void ControlBreak() {
  ClearBuffer();
  SetB(bda::kBreak, uint8_t(B(bda::kBreak) | 0x80));
  Registers r;
  Intr(0x1B, r);
  StoreKey(0x0000);  // a key for whoever waits on the buffer, so it looks at the break
}

void ToggleInsert(uint8_t& f1, uint8_t& f2) {
  if (f2 & kbflag2::InsertDown) return;  // the keyboard's repeat toggles nothing
  f1 ^= kbflag::InsertOn;
  f2 |= kbflag2::InsertDown;
}

// One byte from the keyboard.
void ScanCode(uint8_t code) {
  uint8_t f1 = B(bda::kKbdFlags), f2 = B(bda::kKbdFlags2), f3 = B(bda::kKbdFlags3);
  auto store = [&] {
    const bool ctrl = (f2 & kbflag2::LCtrl) || (f3 & kbflag3::RCtrl);
    const bool alt = (f2 & kbflag2::LAlt) || (f3 & kbflag3::RAlt);
    f1 = uint8_t((f1 & ~(kbflag::Ctrl | kbflag::Alt)) | (ctrl ? kbflag::Ctrl : 0) |
                 (alt ? kbflag::Alt : 0));
    SetB(bda::kKbdFlags, f1);
    SetB(bda::kKbdFlags2, f2);
    SetB(bda::kKbdFlags3, f3);
  };
  if (code == 0xE0) {
    f3 |= kbflag3::E0Seen;
    store();
    return;
  }
  if (code == 0xE1) {
    f3 = uint8_t((f3 | kbflag3::E1Seen) & ~kbflag3::E0Seen);
    store();
    return;
  }
  const bool e0 = f3 & kbflag3::E0Seen;
  f3 &= uint8_t(~kbflag3::E0Seen);
  // Inside the Pause sequence E1 1D 45 (and its release E1 9D C5): 45 holds the keyboard.
  if (f3 & kbflag3::E1Seen) {
    if ((code & 0x7F) != 0x1D) {
      f3 &= uint8_t(~kbflag3::E1Seen);
      if (code == 0x45) f2 |= kbflag2::Paused;
    }
    store();
    return;
  }
  const bool release = code & 0x80;
  const uint8_t sc = code & 0x7F;
  auto setBit = [release](uint8_t& flags, uint8_t bit) {
    flags = release ? uint8_t(flags & ~bit) : uint8_t(flags | bit);
  };

  // Shift and lock keys.
  switch (sc) {
    case 0x2A:
    case 0x36:
      if (!e0) setBit(f1, sc == 0x2A ? kbflag::LShift : kbflag::RShift);
      store();  // E0 2A and E0 36 are the keyboard's own shift notes around grey keys
      return;
    case 0x1D:
      if (e0)
        setBit(f3, kbflag3::RCtrl);
      else
        setBit(f2, kbflag2::LCtrl);
      store();
      return;
    case 0x38:
      if (e0)
        setBit(f3, kbflag3::RAlt);
      else
        setBit(f2, kbflag2::LAlt);
      store();
      // Alt released: the code typed on the keypad becomes a key.
      if (release && !(f1 & kbflag::Alt)) {
        const uint8_t typed = B(bda::kAltKeypad);
        SetB(bda::kAltKeypad, 0);
        if (typed) StoreKey(typed);
      }
      return;
    case 0x3A:
    case 0x45:
    case 0x46: {
      if (e0 && sc == 0x46) {  // Ctrl+Pause on the enhanced keyboard
        store();
        if (!release) ControlBreak();
        return;
      }
      if (e0) break;
      const uint8_t down = sc == 0x3A   ? kbflag2::CapsDown
                           : sc == 0x45 ? kbflag2::NumDown
                                        : kbflag2::ScrollDown;
      const uint8_t on = sc == 0x3A   ? kbflag::CapsOn
                         : sc == 0x45 ? kbflag::NumOn
                                      : kbflag::ScrollOn;
      if (release) {
        f2 &= uint8_t(~down);
        store();
        return;
      }
      if ((f1 & kbflag::Ctrl) && sc == 0x45) {  // Ctrl+Num Lock: Pause on the old keyboard
        f2 |= kbflag2::Paused;
        store();
        return;
      }
      if ((f1 & kbflag::Ctrl) && sc == 0x46) {  // Ctrl+Scroll Lock: Break on the old keyboard
        store();
        ControlBreak();
        return;
      }
      if (!(f2 & down)) {
        f1 ^= on;
        f2 |= down;
        SetLights(f1);
      }
      store();
      return;
    }
    default:
      break;
  }

  if (release) {
    if (sc == 0x52) f2 &= uint8_t(~kbflag2::InsertDown);
    store();
    return;
  }
  // The key that ends a pause is not kept.
  if (f2 & kbflag2::Paused) {
    f2 &= uint8_t(~kbflag2::Paused);
    store();
    return;
  }

  const bool alt = f1 & kbflag::Alt;
  const bool ctrl = f1 & kbflag::Ctrl;
  const bool shift = f1 & (kbflag::LShift | kbflag::RShift);
  uint16_t out = 0;
  bool printScreen = false;
  if (e0) {
    if (sc == 0x37) {
      if (ctrl)
        out = 0x7200;
      else
        printScreen = true;
    }
    for (const GreyKey& g : kGrey)
      if (g.scan == sc) {
        out = alt ? g.codes.alt : ctrl ? g.codes.ctrl : shift ? g.codes.shift : g.codes.normal;
        if (sc == 0x52 && !alt && !ctrl) ToggleInsert(f1, f2);
      }
  } else if (sc >= 0x47 && sc <= 0x53 && kKeypad[sc - 0x47].digit) {
    const KeypadKey& k = kKeypad[sc - 0x47];
    if (alt) {
      if (k.digit != '.') SetB(bda::kAltKeypad, uint8_t(B(bda::kAltKeypad) * 10 + (k.digit - '0')));
    } else if (ctrl) {
      out = k.ctrl;
    } else if (bool(f1 & kbflag::NumOn) != shift) {
      out = uint16_t((sc << 8) | uint8_t(k.digit));
    } else {
      out = k.cursor;
      if (sc == 0x52) ToggleInsert(f1, f2);
    }
  } else if (sc < sizeof kMain / sizeof kMain[0]) {
    const KeyCodes& k = kMain[sc];
    if (alt)
      out = k.alt;
    else if (ctrl)
      out = k.ctrl;
    else {
      const bool upper = IsLetter(sc) ? shift != bool(f1 & kbflag::CapsOn) : shift;
      out = upper ? k.shift : k.normal;
    }
  }
  store();
  if (out) StoreKey(out);  // a full buffer drops the key
  if (printScreen) {
    Registers r;
    Intr(0x05, r);
  }
}

void Int09(Registers&) {
  ScanCode(InPort(0x60));
  AcknowledgeKeyboard();
  EndOfInterrupt();
}

// ---- The timer ----------------------------------------------------------------------------

void Int08(Registers&) {
  uint32_t ticks = PeekD(bda::kSeg, bda::kTicks) + 1;
  if (ticks >= bda::kTicksPerDay) {
    ticks = 0;
    SetB(bda::kMidnight, 1);
  }
  PokeD(bda::kSeg, bda::kTicks, ticks);
  if (auto* kbd = TheMachine().Find<KeyboardController>()) kbd->Poll();
  Registers r;
  Intr(0x1C, r);
  EndOfInterrupt();
}

// ---- Keyboard services --------------------------------------------------------------------

void SetTypematic(uint8_t delayCode, uint8_t rateCode) {
  auto* kbd = TheMachine().Find<KeyboardController>();
  if (!kbd) return;
  // Delay 250 ms steps; period (8 + A) * 2^B * 4.17 ms with A bits 0-2, B bits 3-4.
  const double delay = ((delayCode & 3) + 1) * 0.25;
  const double period = (8 + (rateCode & 7)) * double(1 << ((rateCode >> 3) & 3)) * 0.0041667;
  kbd->SetTypematic(delay, 1.0 / period);
}

void Int16(Registers& r) {
  const bool extended = r.ah() >= 0x10;
  switch (r.ah()) {
    case 0x00:
    case 0x10: {
      EnableInterrupts();  // the keys come in through the keyboard interrupt
      for (;;) {
        uint16_t k;
        if (!(B(bda::kKbdFlags2) & kbflag2::Paused) && TakeKey(extended, true, k)) {
          r.ax = k;
          return;
        }
        WaitForInterrupt();
      }
    }
    case 0x01:
    case 0x11: {
      uint16_t k;
      if (TakeKey(extended, false, k)) {
        r.ax = k;
        r.set_zero(false);
      } else {
        r.set_zero(true);
      }
      break;
    }
    case 0x02:
      r.set_al(B(bda::kKbdFlags));
      break;
    case 0x12: {
      const uint8_t f2 = B(bda::kKbdFlags2), f3 = B(bda::kKbdFlags3);
      r.set_al(B(bda::kKbdFlags));
      r.set_ah(uint8_t((f2 & 0x73) | (f3 & 0x0C) | ((f2 & kbflag2::SysReq) ? 0x80 : 0)));
      break;
    }
    case 0x03:
      if (r.al() == 0x00)
        SetTypematic(1, 0x0B);
      else if (r.al() == 0x05)
        SetTypematic(r.bh(), r.bl());
      break;
    case 0x05:
      r.set_al(StoreKey(r.cx) ? 0 : 1);
      break;
    default:
      break;
  }
}

// ---- Time of day --------------------------------------------------------------------------

void Int1A(Registers& r) {
  switch (r.ah()) {
    case 0x00: {
      const uint32_t t = BiosTicks();
      r.cx = uint16_t(t >> 16);
      r.dx = uint16_t(t);
      r.set_al(B(bda::kMidnight));
      SetB(bda::kMidnight, 0);
      break;
    }
    case 0x01: {
      const uint32_t t = (uint32_t(r.cx) << 16) | r.dx;
      PokeD(bda::kSeg, bda::kTicks, t < bda::kTicksPerDay ? t : bda::kTicksPerDay - 1);
      SetB(bda::kMidnight, 0);
      break;
    }
    default:
      break;
  }
}

// Real clock: the ticks of the host's local time of day. Virtual clock: midnight, so runs
// replay exactly.
uint32_t StartTicks(const Machine& m) {
  if (m.config().clock == ClockMode::Virtual) return 0;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  const double seconds = local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec;
  const auto ticks = uint32_t(seconds / Pit::kTickSeconds);
  return ticks < bda::kTicksPerDay ? ticks : bda::kTicksPerDay - 1;
}

}  // namespace

uint32_t BiosTicks() {
  return PeekD(bda::kSeg, bda::kTicks);
}

void InstallBios(Machine& m) {
  SetB(bda::kKbdFlags, 0);
  SetB(bda::kKbdFlags2, 0);
  SetB(bda::kAltKeypad, 0);
  SetB(bda::kKbdFlags3, kbflag3::Enhanced);
  SetB(bda::kKbdLeds, 0);
  ClearBuffer();
  SetW(bda::kKbdBufStart, bda::kKbdBuffer);
  SetW(bda::kKbdBufEndPtr, bda::kKbdBufferEnd);
  PokeD(bda::kSeg, bda::kTicks, StartTicks(m));
  SetB(bda::kMidnight, 0);
  SetB(bda::kBreak, 0);
  SetIntVec(0x08, InstallRoutine(CodeArea::Bios, Int08));
  SetIntVec(0x09, InstallRoutine(CodeArea::Bios, Int09));
  SetIntVec(0x16, InstallRoutine(CodeArea::Bios, Int16));
  SetIntVec(0x1A, InstallRoutine(CodeArea::Bios, Int1A));
  // 05h (print screen), 1Bh (break) and 1Ch (user tick) stay at the bare IRET.
}

}  // namespace pane
