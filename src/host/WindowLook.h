// What a host's window says and how large it first opens, shared by every windowed host: the
// title names the program and the adapter, and says when the program has ended and with
// which status; the first size is a whole multiple of the screen's 4:3 display size.
#pragma once

#include <string>

#include "platform/core/Machine.h"

namespace pane {

// "VGA", "Hercules", ... for a display adapter; a second adapter after " and ".
std::string AdapterLabel(AdapterKind first, AdapterKind second = AdapterKind::None);

// "bookpick - VGA" while the program runs.
std::string RunningTitle(const std::string& program, const MachineConfig& config);
// "bookpick - VGA - ended with status 0 (a key or a click closes the window)".
std::string EndedTitle(const std::string& program, const MachineConfig& config, int status);

// The largest whole multiple (at least 1) of a display size that fits three quarters of the
// screen in both directions.
int FirstWindowScale(int displayW, int displayH, int screenW, int screenH);

}  // namespace pane
