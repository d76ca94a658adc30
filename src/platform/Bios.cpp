// Placeholder until the device is built: the machine has none of it.
#include "platform/Devices.h"

namespace pane {

void InstallBios(Machine&) {}

}  // namespace pane
