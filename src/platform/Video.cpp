// Placeholder until the device is built: the machine has none of it.
#include "platform/Devices.h"

namespace pane {

void InstallVideo(Machine&) {}

}  // namespace pane
