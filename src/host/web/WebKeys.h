// The page's keys: a KeyboardEvent.code (the key's physical position, as the browser names
// it) to the PC key at that position on a US layout; 0 for positions a PC/AT keyboard does
// not have.
#pragma once

#include <string_view>

#include "platform/devices/Keyboard.h"

namespace pane {

KeyId KeyOfCode(std::string_view code);

}  // namespace pane
