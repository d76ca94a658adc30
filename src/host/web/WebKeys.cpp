#include "host/web/WebKeys.h"

#include <utility>

namespace pane {
namespace {

struct Named {
  std::string_view code;
  KeyId key;
};

constexpr Named kKeys[] = {
    {"Escape", key::Esc},
    {"Minus", key::Minus},
    {"Equal", key::Equals},
    {"Backspace", key::Backspace},
    {"Tab", key::Tab},
    {"BracketLeft", key::LBracket},
    {"BracketRight", key::RBracket},
    {"Enter", key::Enter},
    {"ControlLeft", key::LCtrl},
    {"Semicolon", key::Semicolon},
    {"Quote", key::Quote},
    {"Backquote", key::Backquote},
    {"ShiftLeft", key::LShift},
    {"Backslash", key::Backslash},
    {"IntlBackslash", 0x56},
    {"Comma", key::Comma},
    {"Period", key::Period},
    {"Slash", key::Slash},
    {"ShiftRight", key::RShift},
    {"NumpadMultiply", key::KpStar},
    {"AltLeft", key::LAlt},
    {"Space", key::Space},
    {"CapsLock", key::CapsLock},
    {"NumLock", key::NumLock},
    {"ScrollLock", key::ScrollLock},
    {"Numpad7", key::Kp7},
    {"Numpad8", key::Kp8},
    {"Numpad9", key::Kp9},
    {"NumpadSubtract", key::KpMinus},
    {"Numpad4", key::Kp4},
    {"Numpad5", key::Kp5},
    {"Numpad6", key::Kp6},
    {"NumpadAdd", key::KpPlus},
    {"Numpad1", key::Kp1},
    {"Numpad2", key::Kp2},
    {"Numpad3", key::Kp3},
    {"Numpad0", key::Kp0},
    {"NumpadDecimal", key::KpDot},
    {"F11", key::F11},
    {"F12", key::F12},
    {"NumpadEnter", key::KpEnter},
    {"ControlRight", key::RCtrl},
    {"NumpadDivide", key::KpSlash},
    {"PrintScreen", key::PrintScreen},
    {"AltRight", key::RAlt},
    {"Home", key::Home},
    {"ArrowUp", key::Up},
    {"PageUp", key::PgUp},
    {"ArrowLeft", key::Left},
    {"ArrowRight", key::Right},
    {"End", key::End},
    {"ArrowDown", key::Down},
    {"PageDown", key::PgDn},
    {"Insert", key::Insert},
    {"Delete", key::Delete},
    {"Pause", key::Pause},
};

constexpr KeyId kLetters[26] = {key::A, key::B, key::C, key::D, key::E, key::F, key::G,
                                key::H, key::I, key::J, key::K, key::L, key::M, key::N,
                                key::O, key::P, key::Q, key::R, key::S, key::T, key::U,
                                key::V, key::W, key::X, key::Y, key::Z};

}  // namespace

KeyId KeyOfCode(std::string_view code) {
  if (code.size() == 4 && code.substr(0, 3) == "Key" && code[3] >= 'A' && code[3] <= 'Z')
    return kLetters[code[3] - 'A'];
  // "Digit1".."Digit9", "Digit0": the row's make codes run 1..9 then 0.
  if (code.size() == 6 && code.substr(0, 5) == "Digit" && code[5] >= '0' && code[5] <= '9')
    return code[5] == '0' ? key::D0 : KeyId(key::D1 + (code[5] - '1'));
  if ((code.size() == 2 || code.size() == 3) && code[0] == 'F') {
    int n = 0;
    for (const char c : code.substr(1)) {
      if (c < '0' || c > '9') return 0;
      n = n * 10 + (c - '0');
    }
    if (n >= 1 && n <= 10) return KeyId(key::F1 + (n - 1));
  }
  for (const Named& k : kKeys)
    if (k.code == code) return k.key;
  return 0;
}

}  // namespace pane
