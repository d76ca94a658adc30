/*
 * Turns key presses, key names and text into scan code bytes and hands them to the program one at
 * a time through port 60h. Whatever the source, bytes go through Feed into one queue; Pump moves
 * the front byte to the port and raises the interrupt, and Acknowledge, reached from a port 61h
 * write or from Poll, lets the next one through. Repeats of a held key are produced in Poll, so
 * they depend on it being called regularly. The same object answers the timer's channel 2 ports
 * and forwards the divisor and gate bits to the Speaker it was given.
 */
#include "platform/devices/Keyboard.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "platform/bios/KeyTable.h"
#include "platform/core/Cpu.h"
#include "platform/core/Devices.h"
#include "platform/core/Pit.h"

namespace pane {
namespace {

constexpr uint16_t kPortData = 0x60;
constexpr uint16_t kPortB = 0x61;
constexpr uint16_t kPortChannel2 = 0x42;
constexpr uint16_t kPortTimerCommand = 0x43;
constexpr uint16_t kPortStatus = 0x64;
constexpr uint8_t kAckBit = 0x80;

// Seconds on the machine's clock, the unit that delay_ and nextRepeat_ use.
double Now() {
  return TheMachine().pit().Elapsed();
}

struct NamedKey {
  const char* name;
  KeyId id;
};

// Searched from the top, ignoring case, with aliases as extra rows for the same id. Single letters
// and digits are absent because KeyByName resolves them before it looks here.
constexpr NamedKey kNames[] = {
    {"Esc", key::Esc},
    {"Escape", key::Esc},
    {"Minus", key::Minus},
    {"Equals", key::Equals},
    {"Backspace", key::Backspace},
    {"Tab", key::Tab},
    {"LBracket", key::LBracket},
    {"RBracket", key::RBracket},
    {"Enter", key::Enter},
    {"Return", key::Enter},
    {"LCtrl", key::LCtrl},
    {"Ctrl", key::LCtrl},
    {"Semicolon", key::Semicolon},
    {"Quote", key::Quote},
    {"Backquote", key::Backquote},
    {"LShift", key::LShift},
    {"Shift", key::LShift},
    {"Backslash", key::Backslash},
    {"Comma", key::Comma},
    {"Period", key::Period},
    {"Slash", key::Slash},
    {"RShift", key::RShift},
    {"KpStar", key::KpStar},
    {"LAlt", key::LAlt},
    {"Alt", key::LAlt},
    {"Space", key::Space},
    {"CapsLock", key::CapsLock},
    {"F1", key::F1},
    {"F2", key::F2},
    {"F3", key::F3},
    {"F4", key::F4},
    {"F5", key::F5},
    {"F6", key::F6},
    {"F7", key::F7},
    {"F8", key::F8},
    {"F9", key::F9},
    {"F10", key::F10},
    {"F11", key::F11},
    {"F12", key::F12},
    {"NumLock", key::NumLock},
    {"ScrollLock", key::ScrollLock},
    {"Kp7", key::Kp7},
    {"Kp8", key::Kp8},
    {"Kp9", key::Kp9},
    {"KpMinus", key::KpMinus},
    {"Kp4", key::Kp4},
    {"Kp5", key::Kp5},
    {"Kp6", key::Kp6},
    {"KpPlus", key::KpPlus},
    {"Kp1", key::Kp1},
    {"Kp2", key::Kp2},
    {"Kp3", key::Kp3},
    {"Kp0", key::Kp0},
    {"KpDot", key::KpDot},
    {"KpEnter", key::KpEnter},
    {"RCtrl", key::RCtrl},
    {"KpSlash", key::KpSlash},
    {"PrintScreen", key::PrintScreen},
    {"RAlt", key::RAlt},
    {"Home", key::Home},
    {"Up", key::Up},
    {"PgUp", key::PgUp},
    {"PageUp", key::PgUp},
    {"Left", key::Left},
    {"Right", key::Right},
    {"End", key::End},
    {"Down", key::Down},
    {"PgDn", key::PgDn},
    {"PageDown", key::PgDn},
    {"Insert", key::Insert},
    {"Ins", key::Insert},
    {"Delete", key::Delete},
    {"Del", key::Delete},
    {"Pause", key::Pause},
};

constexpr const char* kLetterRows[3] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
// Make code of the first key in the matching row; codes rise by one along a row. For 'd', row 1
// and position 2 give 1Eh + 2 = 20h, which is key::D.
constexpr uint8_t kLetterRowStart[3] = {0x10, 0x1E, 0x2C};

std::optional<KeyId> LetterKey(char c) {
  c = char(std::tolower(static_cast<unsigned char>(c)));
  for (int row = 0; row < 3; ++row)
    for (int i = 0; kLetterRows[row][i]; ++i)
      if (kLetterRows[row][i] == c) return KeyId(kLetterRowStart[row] + i);
  return std::nullopt;
}

std::optional<KeyId> DigitKey(char c) {
  if (c == '0') return key::D0;
  // Codes follow the key row, where 0 comes after 9, so '0' needs its own case above. '7' gives
  // 02h + 6 = 08h.
  if (c >= '1' && c <= '9') return KeyId(key::D1 + (c - '1'));
  return std::nullopt;
}

// The size test comes first because std::equal is given no end for b. The casts matter too:
// tolower is undefined for negative char values.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// The key and the Shift state that type an ASCII character on the US layout: the first key
// in the BIOS key table whose plain or shifted code gives the character, so typing and the
// keyboard interrupt agree by construction. Newline types Enter, as carriage return does.
struct CharKey {
  KeyId id;
  bool shift;
};

std::optional<CharKey> KeyOfChar(char c) {
  if (c == '\n') c = '\r';
  const auto ch = static_cast<unsigned char>(c);
  // Keeps out control codes and non-ASCII bytes that have no key here, before the table is
  // searched.
  if (!((ch >= 0x20 && ch < 0x7F) || c == '\r' || c == '\t' || c == '\b')) return std::nullopt;
  for (KeyId sc = 1; sc < std::size(keytable::kMain); ++sc) {
    const keytable::KeyCodes& k = keytable::kMain[sc];
    // The low byte of a table code is compared with the character. The plain code is tried before
    // the shifted one, so a key that gives the character both ways is typed without Shift.
    if (k.normal && uint8_t(k.normal) == ch) return CharKey{sc, false};
    if (k.shift && uint8_t(k.shift) == ch) return CharKey{sc, true};
  }
  return std::nullopt;
}

// Codes of 80h and above are refused because bit 7 marks a break code. Pause is accepted by name,
// as its E1h prefix would fail the general test.
bool ValidKey(KeyId k) {
  const uint8_t code = uint8_t(k), prefix = uint8_t(k >> 8);
  if (k == key::Pause) return true;
  return code != 0 && code < 0x80 && (prefix == 0 || prefix == 0xE0);
}

}  // namespace

// ---- Keyboard controller ------------------------------------------------------------------

KeyboardController::KeyboardController(Speaker& speaker) : speaker_(speaker) {
  for (uint16_t port : {kPortData, kPortB, kPortStatus, kPortChannel2, kPortTimerCommand})
    AttachPort(port, *this);
}

uint8_t KeyboardController::In(uint16_t port) {
  switch (port) {
    case kPortData:
      // Reading does not consume the byte: it can be read again until an acknowledge lets Pump
      // replace it.
      return data_;
    case kPortB:
      return ReadPortB();
    case kPortStatus:  // output buffer full (bit 0), self test passed (bit 2), enabled (bit 4)
      return uint8_t((full_ ? 0x01 : 0) | 0x14);
    case kPortChannel2:
      return ReadChannel2();
  }
  return 0xFF;
}

void KeyboardController::Out(uint16_t port, uint8_t v) {
  switch (port) {
    case kPortB:
      WritePortB(v);
      break;
    case kPortChannel2:
      WriteChannel2(v);
      break;
    case kPortTimerCommand:
      WriteTimerCommand(v);
      break;
  }
}

void KeyboardController::Feed(std::span<const uint8_t> bytes) {
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
  Pump();
}

// Puts the next byte at port 60h and raises its interrupt, unless a byte still waits there.
void KeyboardController::Pump() {
  // One byte is outstanding at a time. The data and the flag are set before the interrupt is
  // raised, so a handler finds its byte at the port.
  if (full_ || queue_.empty()) return;
  data_ = queue_.front();
  queue_.pop_front();
  full_ = true;
  RaiseIrq(1);
}

void KeyboardController::Acknowledge() {
  if (!full_) return;
  full_ = false;
  Pump();
}

void KeyboardController::Poll() {
  // A handler that ended its interrupt without the acknowledge pulse still took the byte.
  if (full_ && !IrqPending(1) && !IrqInService(1)) Acknowledge();
  if (!repeating_) return;
  const double now = Now();
  const double period = 1.0 / rate_;
  // Catches up on the repeats due since the last call. With the default 0.5 s delay and a period
  // of about 0.092 s, a first call 0.7 s after the press finds three due, at about 0.5, 0.59 and
  // 0.68 s.
  for (int sent = 0; now >= nextRepeat_; ++sent) {
    if (sent == 64) {  // far behind (the clock jumped): start the rhythm again from now
      nextRepeat_ = now + period;
      break;
    }
    // The keyboard's own buffer is small: while the program does not take bytes, repeats
    // are dropped rather than piled up.
    if (Waiting() < kRepeatRoom) SendMake(repeating_);
    // Advances even when the repeat was dropped, and by one period rather than from now, so the
    // rhythm does not drift with the times of the calls.
    nextRepeat_ += period;
  }
}

void KeyboardController::SendMake(KeyId k) {
  if (k == key::PrintScreen) {
    if (IsDown(key::LAlt) || IsDown(key::RAlt))
      Feed({0x54});  // Alt+Print Screen is SysRq
    else
      Feed({0xE0, 0x2A, 0xE0, 0x37});
    return;
  }
  // A grey key sends its prefix as a separate byte: Up (E048h) becomes E0h, 48h.
  if ((k >> 8) == 0xE0)
    Feed({0xE0, uint8_t(k)});
  else
    Feed({uint8_t(k)});
}

// Break codes are the make codes with bit 7 set: Up sends E0h, C8h. Print Screen undoes its two
// make codes in reverse order.
void KeyboardController::SendBreak(KeyId k) {
  if (k == key::PrintScreen) {
    if (IsDown(key::LAlt) || IsDown(key::RAlt))
      Feed({0xD4});
    else
      Feed({0xE0, 0xB7, 0xE0, 0xAA});
    return;
  }
  if ((k >> 8) == 0xE0)
    Feed({0xE0, uint8_t(k | 0x80)});
  else
    Feed({uint8_t(k | 0x80)});
}

void KeyboardController::Press(KeyId k) {
  if (!ValidKey(k)) return;
  // Pause sends its whole sequence here and is not recorded in held_, so it has no release. It
  // still ends the repeat of the key before it.
  if (k == key::Pause) {
    if (IsDown(key::LCtrl) || IsDown(key::RCtrl))
      Feed({0xE0, 0x46, 0xE0, 0xC6});  // Break
    else
      Feed({0xE1, 0x1D, 0x45, 0xE1, 0x9D, 0xC5});
    repeating_ = 0;
    return;
  }
  if (held_.test(HeldIndex(k))) return;
  held_.set(HeldIndex(k));
  SendMake(k);
  // Only the key pressed last repeats.
  repeating_ = k == key::PrintScreen ? KeyId(0) : k;
  nextRepeat_ = Now() + delay_;
}

void KeyboardController::Release(KeyId k) {
  // Pause must be turned away before HeldIndex: its low byte is 45h, so it would share the bit of
  // NumLock. IsDown excludes it for the same reason.
  if (!ValidKey(k) || k == key::Pause || !held_.test(HeldIndex(k))) return;
  held_.reset(HeldIndex(k));
  SendBreak(k);
  if (repeating_ == k) repeating_ = 0;
}

bool KeyboardController::IsDown(KeyId k) const {
  return ValidKey(k) && k != key::Pause && held_.test(HeldIndex(k));
}

void KeyboardController::ReleaseAll() {
  // Undoes HeldIndex: the upper half of the set holds the grey keys, so index 328 is 256 + 48h and
  // gives E048h, Up.
  for (std::size_t i = 0; i < held_.size(); ++i)
    if (held_.test(i)) Release(i < 256 ? KeyId(i) : KeyId(0xE000 | (i - 256)));
}

std::optional<KeyId> KeyboardController::KeyByName(std::string_view name) {
  if (name.size() == 1) {
    if (auto k = LetterKey(name[0])) return k;
    if (auto k = DigitKey(name[0])) return k;
  }
  for (const NamedKey& n : kNames)
    if (SameName(name, n.name)) return n.id;
  return std::nullopt;
}

bool KeyboardController::TypeChord(std::string_view chord) {
  if (SameName(chord, "Break")) chord = "Ctrl+Pause";
  std::vector<KeyId> keys;
  // Every name is resolved before a key is pressed, so an unknown one returns false with nothing
  // sent.
  while (!chord.empty()) {
    const std::size_t plus = chord.find('+', 1);  // "+" alone is not a separator
    const std::string_view part = chord.substr(0, plus);
    const auto k = KeyByName(part);
    if (!k) return false;
    keys.push_back(*k);
    if (plus == std::string_view::npos) break;
    chord.remove_prefix(plus + 1);
  }
  if (keys.empty()) return false;
  std::vector<KeyId> pressed;
  // Modifiers that were already down are neither pressed nor listed in pressed, so they stay down
  // after the chord.
  for (std::size_t i = 0; i + 1 < keys.size(); ++i)
    if (!IsDown(keys[i])) {
      Press(keys[i]);
      pressed.push_back(keys[i]);
    }
  Tap(keys.back());
  for (auto it = pressed.rbegin(); it != pressed.rend(); ++it) Release(*it);
  return true;
}

bool KeyboardController::TypeText(std::string_view text) {
  std::vector<CharKey> keys;
  for (char c : text) {
    const auto k = KeyOfChar(c);
    if (!k) return false;
    keys.push_back(*k);
  }
  // Shift goes down and up around each character that needs it, unless a Shift key is already
  // held. "Hi" sends 2Ah 23h A3h AAh for the H, then 17h 97h.
  for (const CharKey& k : keys) {
    const bool shift = k.shift && !IsDown(key::LShift) && !IsDown(key::RShift);
    if (shift) Press(key::LShift);
    Tap(k.id);
    if (shift) Release(key::LShift);
  }
  return true;
}

void KeyboardController::SetTypematic(double delay, double rate) {
  // The lower bound on the rate also keeps the period in Poll, 1 / rate_, finite. A new delay
  // counts from the next press, a new rate from the next Poll.
  delay_ = std::clamp(delay, 0.05, 5.0);
  rate_ = std::clamp(rate, 0.5, 60.0);
}

// Port 61h: bits 0-1 gate the speaker, bit 7 pulsed high then low acknowledges the keyboard.
// Bit 4 (memory refresh) changes on every read, as programs that time with it expect.
uint8_t KeyboardController::ReadPortB() {
  refresh_ = !refresh_;
  return uint8_t((portB_ & 0xCF) | (refresh_ ? 0x10 : 0));
}

void KeyboardController::WritePortB(uint8_t v) {
  const uint8_t old = portB_;
  portB_ = uint8_t(v & 0xCF);
  speaker_.SetGate(v & 3);
  // The acknowledge is the falling edge of bit 7, hence the old value saved above. Writing the bit
  // high alone, or low twice, releases nothing.
  if ((old & kAckBit) && !(v & kAckBit)) Acknowledge();
}

// Port 43h: only commands for channel 2 (bits 7-6 = 10) concern the speaker.
void KeyboardController::WriteTimerCommand(uint8_t v) {
  if ((v >> 6) != 2) return;
  // Bits 5-4 choose the bytes that follow: B6h selects channel 2 with access 3, low then high.
  // Both byte toggles restart below, so a half-finished pair cannot shift the next one.
  const uint8_t access = (v >> 4) & 3;
  if (access == 0) return;  // counter latch
  ch2Access_ = access;
  ch2High_ = false;
  ch2ReadHigh_ = false;
}

void KeyboardController::WriteChannel2(uint8_t v) {
  switch (ch2Access_) {
    case 1:
      ch2Divisor_ = uint16_t((ch2Divisor_ & 0xFF00) | v);
      break;
    case 2:
      ch2Divisor_ = uint16_t((ch2Divisor_ & 0x00FF) | (v << 8));
      break;
    default:
      // In low-then-high access, A9h then 04h gives 04A9h = 1193, a tone near 1000 Hz. Passing on
      // the divisor after the first byte would sound a mix of old and new halves.
      if (!ch2High_) {
        ch2Divisor_ = uint16_t((ch2Divisor_ & 0xFF00) | v);
        ch2High_ = true;
        return;  // the count takes effect when both bytes are in
      }
      ch2Divisor_ = uint16_t((ch2Divisor_ & 0x00FF) | (v << 8));
      ch2High_ = false;
      break;
  }
  speaker_.SetDivisor(ch2Divisor_);
}

uint8_t KeyboardController::ReadChannel2() {
  if (ch2Access_ == 1) return uint8_t(ch2Divisor_);
  if (ch2Access_ == 2) return uint8_t(ch2Divisor_ >> 8);
  const bool high = ch2ReadHigh_;  // low then high, alternately
  ch2ReadHigh_ = !high;
  return high ? uint8_t(ch2Divisor_ >> 8) : uint8_t(ch2Divisor_);
}

void InstallKeyboard(Machine& m) {
  // The speaker is created first because the controller keeps a reference to it, so it must
  // outlive the controller's use of it.
  Speaker& s = m.Add(std::make_unique<Speaker>());
  m.Add(std::make_unique<KeyboardController>(s));
}

}  // namespace pane
