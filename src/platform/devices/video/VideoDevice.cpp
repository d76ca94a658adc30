// The display adapters: a colour card (CGA, EGA, MCGA or VGA) and a monochrome card (MDA,
// Hercules, Hercules Plus, InColor), either or both as configured. The parts live beside
// this file: the mode table, video memory, the CRT controllers, the attribute controller
// and DAC, the ports, the video BIOS and the rendering.
#include "platform/devices/video/VideoDevice.h"

namespace pane::video {

VideoDevice::VideoDevice(const MachineConfig& config) {
  extended = config.extendedVga;
  AdapterKind first = config.adapter, second = config.secondAdapter;
  // A second card must be of the other kind (one colour, one monochrome): two of a kind
  // would answer at the same ports and memory, so the second is left out.
  for (AdapterKind k : {first, second}) {
    if (IsColourCard(k) && colour.kind == AdapterKind::None) colour.kind = k;
    else if (IsMonoCard(k) && mono.kind == AdapterKind::None) mono.kind = k;
  }
  if (HasPlanes(colour.kind)) planes = std::make_unique<PlanarMemory>();
  attr.Reset(kModeEga640x350);  // the power-on palette and DAC of a graphics mode
  Card* primary = IsMonoCard(first) ? &mono : IsColourCard(first) ? &colour : nullptr;
  if (!primary) primary = colour.kind != AdapterKind::None ? &colour : &mono;
  active = primary;
}

}  // namespace pane::video
