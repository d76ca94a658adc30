// The node runner has no screen of its own: without --headless it says so, as a program
// does natively on a machine without a display.
#include "host/HostMain.h"

namespace pane {

int RunInWindow(const MachineConfig&, const WindowOptions&, const std::function<void()>&,
                std::string* why) {
  if (why) *why = "the node runner has no window";
  return kNoDisplay;
}

}  // namespace pane
