// The keyboard controller at ports 60h, 61h and 64h. It also answers the speaker's timer
// ports 42h and 43h, and passes them with the gate bits of 61h on to the Speaker.
//
// KeyboardController: a queue of scan code bytes (set 1) fed by the host, the script runner
// and tests. Each byte raises IRQ 1 and can be read at port 60h while its interrupt runs; the
// next byte is raised only after the handler acknowledged the keyboard (bit 7 of port 61h
// pulsed high, then low), so bytes arrive in order and none is lost. Keys can be pressed and
// released by id or by name; a held key repeats its make code at the keyboard's typematic
// delay and rate (500 ms, 10.9 per second by default), timed on the machine's clock.
#pragma once

#include <bitset>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/devices/Speaker.h"

namespace pane {

// A key of the keyboard: its make code in the low byte; E0h in the high byte for the grey
// keys that send an E0h prefix; E1h for Pause, which sends a sequence of its own.
using KeyId = uint16_t;

namespace key {
constexpr KeyId Esc = 0x01, D1 = 0x02, D2 = 0x03, D3 = 0x04, D4 = 0x05, D5 = 0x06, D6 = 0x07,
                D7 = 0x08, D8 = 0x09, D9 = 0x0A, D0 = 0x0B, Minus = 0x0C, Equals = 0x0D,
                Backspace = 0x0E, Tab = 0x0F, Q = 0x10, W = 0x11, E = 0x12, R = 0x13, T = 0x14,
                Y = 0x15, U = 0x16, I = 0x17, O = 0x18, P = 0x19, LBracket = 0x1A, RBracket = 0x1B,
                Enter = 0x1C, LCtrl = 0x1D, A = 0x1E, S = 0x1F, D = 0x20, F = 0x21, G = 0x22,
                H = 0x23, J = 0x24, K = 0x25, L = 0x26, Semicolon = 0x27, Quote = 0x28,
                Backquote = 0x29, LShift = 0x2A, Backslash = 0x2B, Z = 0x2C, X = 0x2D, C = 0x2E,
                V = 0x2F, B = 0x30, N = 0x31, M = 0x32, Comma = 0x33, Period = 0x34, Slash = 0x35,
                RShift = 0x36, KpStar = 0x37, LAlt = 0x38, Space = 0x39, CapsLock = 0x3A, F1 = 0x3B,
                F2 = 0x3C, F3 = 0x3D, F4 = 0x3E, F5 = 0x3F, F6 = 0x40, F7 = 0x41, F8 = 0x42,
                F9 = 0x43, F10 = 0x44, NumLock = 0x45, ScrollLock = 0x46, Kp7 = 0x47, Kp8 = 0x48,
                Kp9 = 0x49, KpMinus = 0x4A, Kp4 = 0x4B, Kp5 = 0x4C, Kp6 = 0x4D, KpPlus = 0x4E,
                Kp1 = 0x4F, Kp2 = 0x50, Kp3 = 0x51, Kp0 = 0x52, KpDot = 0x53, F11 = 0x57,
                F12 = 0x58;
// Grey keys (E0h prefix).
constexpr KeyId KpEnter = 0xE01C, RCtrl = 0xE01D, KpSlash = 0xE035, PrintScreen = 0xE037,
                RAlt = 0xE038, Home = 0xE047, Up = 0xE048, PgUp = 0xE049, Left = 0xE04B,
                Right = 0xE04D, End = 0xE04F, Down = 0xE050, PgDn = 0xE051, Insert = 0xE052,
                Delete = 0xE053;
// Pause: E1 1D 45 E1 9D C5 on press, nothing on release. With a Ctrl key down it is Break:
// E0 46 E0 C6.
constexpr KeyId Pause = 0xE145;
}  // namespace key

class KeyboardController : public Device, public PortHandler {
 public:
  static constexpr double kDefaultDelay = 0.5;    // seconds before a held key repeats
  static constexpr double kDefaultRate = 10.9;    // repeats a second
  static constexpr std::size_t kRepeatRoom = 16;  // repeats wait only while fewer bytes wait

  explicit KeyboardController(Speaker& speaker);

  // Raw scan code bytes, delivered in order, one interrupt each.
  void Feed(std::span<const uint8_t> bytes);
  void Feed(std::initializer_list<uint8_t> bytes) { Feed(std::span(bytes.begin(), bytes.size())); }

  // A key goes down: its make code is sent and, unless it is Pause or Print Screen, it
  // repeats while held. Pressing a key that is already down does nothing (the keyboard makes
  // its own repeats). Release sends the break code and ends the repeat of that key.
  void Press(KeyId k);
  void Release(KeyId k);
  void Tap(KeyId k) {
    Press(k);
    Release(k);
  }
  bool IsDown(KeyId k) const;
  // Releases every key that is down.
  void ReleaseAll();

  // Names: letters, digits, "F1".."F12", "Enter", "Esc", "Space", "Tab", "Backspace",
  // "Up", "Down", "Left", "Right", "Home", "End", "PgUp", "PgDn", "Insert", "Delete",
  // "LShift", "RShift", "LCtrl", "RCtrl", "LAlt", "RAlt", "Shift", "Ctrl", "Alt",
  // "CapsLock", "NumLock", "ScrollLock", "Pause", "PrintScreen", "Kp0".."Kp9", "KpDot",
  // "KpEnter", "KpPlus", "KpMinus", "KpStar", "KpSlash", "Minus", "Equals", "LBracket",
  // "RBracket", "Semicolon", "Quote", "Backquote", "Backslash", "Comma", "Period", "Slash".
  // Case does not matter.
  static std::optional<KeyId> KeyByName(std::string_view name);
  // A chord such as "Ctrl+Shift+F1", "Alt+X", "Enter" or "Break" (Ctrl+Pause): modifiers
  // pressed in order, the key tapped, modifiers released. False (and nothing typed) when a
  // name is unknown.
  bool TypeChord(std::string_view chord);
  // Printable ASCII, newline, carriage return, tab and backspace, with Shift where the US
  // layout needs it. False (and nothing typed) when a character has no key.
  bool TypeText(std::string_view text);

  // Typematic delay (seconds) and rate (repeats a second).
  void SetTypematic(double delay, double rate);
  double TypematicDelay() const { return delay_; }
  double TypematicRate() const { return rate_; }

  // Sends the repeats that are due by the machine's clock, and moves on past a byte whose
  // interrupt ended without an acknowledge. The BIOS timer handler calls it on every tick;
  // a host may call it too.
  void Poll();

  // Bytes not yet delivered, counting the one at port 60h until it is acknowledged.
  std::size_t Waiting() const { return queue_.size() + (full_ ? 1 : 0); }
  // The byte at port 60h.
  uint8_t Data() const { return data_; }

  // Ports 60h (data), 61h (port B), 64h (status) and the timer's 42h/43h.
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

 private:
  void Pump();
  void Acknowledge();
  void SendMake(KeyId k);
  void SendBreak(KeyId k);
  static std::size_t HeldIndex(KeyId k) { return (k >> 8) == 0xE0 ? 256u + (k & 0xFF) : k & 0xFF; }
  uint8_t ReadPortB();
  void WritePortB(uint8_t v);
  void WriteTimerCommand(uint8_t v);
  void WriteChannel2(uint8_t v);
  uint8_t ReadChannel2();

  Speaker& speaker_;
  std::deque<uint8_t> queue_;
  uint8_t data_ = 0;
  bool full_ = false;  // data_ waits for its acknowledge

  std::bitset<512> held_;
  KeyId repeating_ = 0;
  double nextRepeat_ = 0;
  double delay_ = kDefaultDelay;
  double rate_ = kDefaultRate;

  uint8_t portB_ = 0;
  bool refresh_ = false;
  uint8_t ch2Access_ = 3;  // 1 low byte, 2 high byte, 3 low then high
  bool ch2High_ = false;   // the next byte of a low-then-high access is the high one
  uint16_t ch2Divisor_ = 0;
  bool ch2ReadHigh_ = false;
};

}  // namespace pane
