// Video memory: the four bit planes of the EGA/VGA (what its sequencer and graphics
// controller reach) and the two-colour frame buffers of the CGA and Hercules cards in the
// address space, each reached only through bounded accessors.
#include <cstring>

#include "platform/devices/video/VideoDevice.h"

namespace pane::video {

void VideoDevice::ClearMemory(const Card& c) {
  Memory& m = Mem();
  const uint32_t base = uint32_t(c.mode.segment) << 4;
  switch (c.mode.layout) {
    case VideoLayout::Text: {
      const uint32_t size = c.mode.pageBytes * c.mode.pages;
      for (uint32_t i = 0; i + 1 < size; i += 2) m.WriteW(base + i, 0x0720);
      break;
    }
    case VideoLayout::Cga2:
      m.Fill(base, 0, 0x4000);
      break;
    case VideoLayout::Herc2:
      m.Fill(base, 0, 0x10000);
      break;
    case VideoLayout::Planar:
      if (planes) std::memset(planes->bytes, 0, sizeof planes->bytes);
      break;
  }
}

PlanarMemory* VideoDevice::WritablePlanes() {
  ++touched;
  return planes.get();
}

namespace {
// The bytes a two-colour mode's card decodes from its segment.
uint32_t MonoLimit(const VideoModeInfo& m) {
  if (m.layout == VideoLayout::Cga2) return 0x4000;
  if (m.layout == VideoLayout::Herc2) return 0x10000;
  return 0;
}
}  // namespace

}  // namespace pane::video

namespace pane {

using video::TheVideo;

PlanarMemory* VgaPlanes() { return TheVideo() ? TheVideo()->WritablePlanes() : nullptr; }

uint8_t* VgaPlane(int p) {
  PlanarMemory* pm = VgaPlanes();
  return pm && unsigned(p) < kPlaneCount ? pm->bytes[p] : nullptr;
}

int32_t MonoRowOffset(uint16_t y, uint8_t page) {
  const VideoModeInfo& m = CurrentVideoMode();
  if (y >= m.height || page >= m.pages) return -1;
  if (m.layout == VideoLayout::Cga2) return (y & 1) * 0x2000 + (y >> 1) * 80;
  if (m.layout == VideoLayout::Herc2) return page * 0x8000 + (y & 3) * 0x2000 + (y >> 2) * 90;
  return -1;
}

uint8_t MonoReadByte(uint32_t ofs) {
  const VideoModeInfo& m = CurrentVideoMode();
  if (ofs >= video::MonoLimit(m)) return 0;
  return Mem().ReadB((uint32_t(m.segment) << 4) + ofs);
}

void MonoWriteByte(uint32_t ofs, uint8_t v) {
  const VideoModeInfo& m = CurrentVideoMode();
  if (ofs >= video::MonoLimit(m)) return;
  Mem().WriteB((uint32_t(m.segment) << 4) + ofs, v);
}

}  // namespace pane
