#include "platform/bios/Bios.h"

#include <ctime>

#include "platform/bios/KeyTable.h"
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

void ControlBreak() {
  ClearBuffer();
  SetB(bda::kBreak, uint8_t(B(bda::kBreak) | 0x80));
  Registers r;
  Intr(0x1B, r);
  StoreKey(0x0000);  // a key for whoever waits on the buffer, so it looks at the break
}

// One byte from the keyboard, through the transition and then its effects.
void KeyboardByte(uint8_t code) {
  const KeyboardFlags before{B(bda::kKbdFlags), B(bda::kKbdFlags2), B(bda::kKbdFlags3),
                             B(bda::kAltKeypad)};
  const KeyTransition t = ScanCode(before, code);
  SetB(bda::kKbdFlags, t.flags.flags);
  SetB(bda::kKbdFlags2, t.flags.flags2);
  SetB(bda::kKbdFlags3, t.flags.flags3);
  SetB(bda::kAltKeypad, t.flags.altKeypad);
  if (t.lights)
    SetB(bda::kKbdLeds, uint8_t((B(bda::kKbdLeds) & 0xF8) | ((t.flags.flags >> 4) & 0x07)));
  if (t.controlBreak) ControlBreak();
  if (t.key) StoreKey(t.key);  // a full buffer drops the key
  if (t.printScreen) {
    Registers r;
    Intr(0x05, r);
  }
}

void Int09(Registers&) {
  KeyboardByte(InPort(0x60));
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

// ---- Scan codes -----------------------------------------------------------------------------

namespace {

using namespace keytable;

bool IsLetter(uint8_t sc) {
  return (sc >= 0x10 && sc <= 0x19) || (sc >= 0x1E && sc <= 0x26) || (sc >= 0x2C && sc <= 0x32);
}

void SetBit(uint8_t& flags, uint8_t bit, bool on) {
  flags = on ? uint8_t(flags | bit) : uint8_t(flags & ~bit);
}

// The Ctrl and Alt bits of the first flags byte follow the keys of either side held.
void SyncCtrlAlt(KeyboardFlags& f) {
  SetBit(f.flags, kbflag::Ctrl, (f.flags2 & kbflag2::LCtrl) || (f.flags3 & kbflag3::RCtrl));
  SetBit(f.flags, kbflag::Alt, (f.flags2 & kbflag2::LAlt) || (f.flags3 & kbflag3::RAlt));
}

// Insert turns its mode over once per press; the keyboard's repeats turn nothing.
void ToggleInsert(KeyboardFlags& f) {
  if (f.flags2 & kbflag2::InsertDown) return;
  f.flags ^= kbflag::InsertOn;
  f.flags2 |= kbflag2::InsertDown;
}

// Shift, Ctrl and Alt: the flags follow the key; Alt let go turns the code typed on the
// keypad into a key.
void ShiftKey(KeyTransition& t, uint8_t sc, bool e0, bool release) {
  KeyboardFlags& f = t.flags;
  switch (sc) {
    case 0x2A:
    case 0x36:  // E0 2A and E0 36 are the keyboard's own shift notes around grey keys
      if (!e0) SetBit(f.flags, sc == 0x2A ? kbflag::LShift : kbflag::RShift, !release);
      break;
    case 0x1D:
      if (e0) SetBit(f.flags3, kbflag3::RCtrl, !release);
      else SetBit(f.flags2, kbflag2::LCtrl, !release);
      break;
    case 0x38:
      if (e0) SetBit(f.flags3, kbflag3::RAlt, !release);
      else SetBit(f.flags2, kbflag2::LAlt, !release);
      SyncCtrlAlt(f);
      if (release && !(f.flags & kbflag::Alt)) {
        t.key = f.altKeypad;
        f.altKeypad = 0;
      }
      break;
  }
}

// Caps, Num and Scroll Lock turn their mode over once per press; with Ctrl, Num Lock is the
// old keyboard's Pause and Scroll Lock its Break.
void LockKey(KeyTransition& t, uint8_t sc, bool release) {
  KeyboardFlags& f = t.flags;
  const uint8_t down = sc == 0x3A   ? kbflag2::CapsDown
                       : sc == 0x45 ? kbflag2::NumDown
                                    : kbflag2::ScrollDown;
  const uint8_t on = sc == 0x3A ? kbflag::CapsOn : sc == 0x45 ? kbflag::NumOn : kbflag::ScrollOn;
  if (release) {
    f.flags2 &= uint8_t(~down);
  } else if ((f.flags & kbflag::Ctrl) && sc == 0x45) {
    f.flags2 |= kbflag2::Paused;
  } else if ((f.flags & kbflag::Ctrl) && sc == 0x46) {
    t.controlBreak = true;
  } else if (!(f.flags2 & down)) {
    f.flags ^= on;
    f.flags2 |= down;
    t.lights = true;
  }
}

// What a pressed key that is no shift or lock key gives.
void PressedKey(KeyTransition& t, uint8_t sc, bool e0) {
  KeyboardFlags& f = t.flags;
  const bool alt = f.flags & kbflag::Alt;
  const bool ctrl = f.flags & kbflag::Ctrl;
  const bool shift = f.flags & (kbflag::LShift | kbflag::RShift);
  if (e0) {
    if (sc == 0x37) {
      if (ctrl) t.key = 0x7200;
      else t.printScreen = true;
    }
    for (const GreyKey& g : kGrey)
      if (g.scan == sc) {
        t.key = alt ? g.codes.alt : ctrl ? g.codes.ctrl : shift ? g.codes.shift : g.codes.normal;
        if (sc == 0x52 && !alt && !ctrl) ToggleInsert(f);
      }
  } else if (sc >= 0x47 && sc <= 0x53 && kKeypad[sc - 0x47].digit) {
    const KeypadKey& k = kKeypad[sc - 0x47];
    if (alt) {
      if (k.digit != '.') f.altKeypad = uint8_t(f.altKeypad * 10 + (k.digit - '0'));
    } else if (ctrl) {
      t.key = k.ctrl;
    } else if (bool(f.flags & kbflag::NumOn) != shift) {
      t.key = uint16_t((sc << 8) | uint8_t(k.digit));
    } else {
      t.key = k.cursor;
      if (sc == 0x52) ToggleInsert(f);
    }
  } else if (sc < sizeof kMain / sizeof kMain[0]) {
    const KeyCodes& k = kMain[sc];
    if (alt) {
      t.key = k.alt;
    } else if (ctrl) {
      t.key = k.ctrl;
    } else {
      const bool upper = IsLetter(sc) ? shift != bool(f.flags & kbflag::CapsOn) : shift;
      t.key = upper ? k.shift : k.normal;
    }
  }
}

}  // namespace

KeyTransition ScanCode(const KeyboardFlags& before, uint8_t code) {
  KeyTransition t{before};
  KeyboardFlags& f = t.flags;
  if (code == 0xE0) {
    f.flags3 |= kbflag3::E0Seen;
  } else if (code == 0xE1) {
    f.flags3 = uint8_t((f.flags3 | kbflag3::E1Seen) & ~kbflag3::E0Seen);
  } else if (f.flags3 & kbflag3::E1Seen) {
    // Inside the Pause sequence E1 1D 45 (and its release E1 9D C5): 45 holds the keyboard.
    f.flags3 &= uint8_t(~kbflag3::E0Seen);
    if ((code & 0x7F) != 0x1D) {
      f.flags3 &= uint8_t(~kbflag3::E1Seen);
      if (code == 0x45) f.flags2 |= kbflag2::Paused;
    }
  } else {
    const bool e0 = f.flags3 & kbflag3::E0Seen;
    f.flags3 &= uint8_t(~kbflag3::E0Seen);
    const bool release = code & 0x80;
    const uint8_t sc = code & 0x7F;
    if (sc == 0x2A || sc == 0x36 || sc == 0x1D || sc == 0x38) {
      ShiftKey(t, sc, e0, release);
    } else if (e0 && sc == 0x46) {  // Ctrl+Pause on the enhanced keyboard
      t.controlBreak = !release;
    } else if (!e0 && (sc == 0x3A || sc == 0x45 || sc == 0x46)) {
      LockKey(t, sc, release);
    } else if (release) {
      if (sc == 0x52) f.flags2 &= uint8_t(~kbflag2::InsertDown);
    } else if (f.flags2 & kbflag2::Paused) {
      f.flags2 &= uint8_t(~kbflag2::Paused);  // the key that ends a pause is not kept
    } else {
      PressedKey(t, sc, e0);
    }
  }
  SyncCtrlAlt(f);
  return t;
}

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
