// The CRT controllers (3B4h/3B5h monochrome, 3D4h/3D5h colour): the display start, the
// active page and the cursor, and the Hercules card's mode registers.
#include "platform/devices/video/VideoDevice.h"

namespace pane::video {

// The bytes of text memory a card decodes (its text pages wrap there).
uint16_t VideoDevice::TextMaskOf(const Card& c) const {
  if (&c == &mono) return mono.kind == AdapterKind::MDA ? 0x0FFF : 0x7FFF;
  return colour.kind == AdapterKind::CGA || colour.kind == AdapterKind::MCGA ? 0x3FFF : 0x7FFF;
}

uint32_t VideoDevice::DisplayStartOf(const Card& c) const {
  switch (c.mode.layout) {
    case VideoLayout::Planar:
      return c.crtc.Start();
    case VideoLayout::Herc2:
      return (hercModeControl & 0x80) && (hercConfig & 0x02) ? 0x8000 : 0;
    case VideoLayout::Cga2:
      return 0;
    case VideoLayout::Text:
      return (uint32_t(c.crtc.Start()) * 2) & TextMaskOf(c);
  }
  return 0;
}

// Port 3B8h / 3BFh: a Hercules card shows graphics when its configuration allows it and the
// mode control asks for it; the display page is bit 7 when the upper page is enabled.
void VideoDevice::SetHerculesRegisters() {
  const bool graphics = (hercModeControl & 0x02) && (hercConfig & 0x01);
  if (graphics) {
    if (mono.mode.layout != VideoLayout::Herc2) mono.mode = HerculesGraphicsMode();
    active = &mono;
  } else if (mono.mode.layout == VideoLayout::Herc2) {
    ModeDef d;
    FindMode(mono.kind, kModeMonoText, extended, d);
    mono.mode = InfoOf(d);
    active = &mono;
  }
  ++version;
}

bool VideoDevice::SelectPage(uint8_t page) {
  Card& c = *active;
  if (page >= c.mode.pages || c.mode.layout == VideoLayout::Herc2) return false;
  c.page = page;
  const uint32_t start = PageStart(c, page);
  c.crtc.SetStart(uint16_t(c.mode.layout == VideoLayout::Text ? start / 2 : start));
  PokeW(memmap::kBiosDataSeg, kBdaPageStart, uint16_t(start));
  PokeB(memmap::kBiosDataSeg, kBdaPage, page);
  SyncCursor();
  ++version;
  return true;
}

// The hardware cursor follows the BIOS cursor of the active page.
void VideoDevice::SyncCursor() {
  Card& c = *active;
  if (c.mode.layout != VideoLayout::Text) return;
  const uint16_t pos = PeekW(memmap::kBiosDataSeg, uint16_t(kBdaCursorPos + 2 * (c.page & 7)));
  const uint32_t cell = PageStart(c, c.page) / 2 + (pos >> 8) * c.mode.columns + (pos & 0xFF);
  c.crtc.SetCursorAddress(uint16_t(cell));
}

}  // namespace pane::video
