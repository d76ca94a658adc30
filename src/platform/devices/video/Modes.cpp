// The modes each card can be put in, as its BIOS knows them.
#include "platform/devices/video/VideoDevice.h"

namespace pane::video {

VideoModeInfo InfoOf(const ModeDef& d) {
  VideoModeInfo m;
  m.mode = d.mode;
  m.layout = d.layout;
  m.width = d.width;
  m.height = d.height;
  m.columns = d.columns;
  m.rows = d.rows;
  m.cellWidth = d.cellWidth;
  m.cellHeight = d.cellHeight;
  m.bytesPerRow = d.bytesPerRow;
  m.pages = d.pages;
  m.pageBytes = d.pageBytes;
  m.segment = d.segment;
  // The 200-, 350- and 400-line modes fill a 4:3 monitor with pixels taller than wide; the
  // 480-line and extended modes show them square.
  const bool stretched = d.height == 200 || d.height == 350 || d.height == 400;
  m.displayWidth = d.width;
  // The width stays and the height is derived from it: 640x200 and 640x350 both show as 640x480,
  // 720x350 as 720x540.
  m.displayHeight = stretched ? uint16_t(d.width * 3 / 4) : d.height;
  return m;
}

// Text modes take the card's character cell.
bool FindMode(AdapterKind card, uint8_t mode, bool extended, ModeDef& out) {
  // The cell sets the height of a text mode: 25 rows make 400 lines with 16, 350 with 14 and 200
  // with 8.
  const uint8_t cell = card == AdapterKind::VGA || card == AdapterKind::MCGA ? 16
                       : card == AdapterKind::EGA                            ? 14
                                                                             : 8;
  // Four pages of 4096 bytes fill the 16 KB of text memory that TextMaskOf gives these cards;
  // eight fill 32 KB.
  const uint8_t textPages = card == AdapterKind::CGA || card == AdapterKind::MCGA ? 4 : 8;
  using L = VideoLayout;
  if (IsColourCard(card)) {
    if (mode <= 3) {
      const uint16_t cols = mode < 2 ? 40 : 80;
      // Page sizes are rounded up from the 2000 and 4000 bytes that the characters and attributes
      // take.
      const uint16_t size = mode < 2 ? 2048 : 4096;
      out = {mode, L::Text, uint16_t(cols * 8), uint16_t(25 * cell), cols, 25, 8, cell,
             uint16_t(cols * 2), uint8_t(mode < 2 ? 8 : textPages), size, 0xB800, size};
      return true;
    }
    if (mode == kModeCga640) {
      out = {mode, L::Cga2, 640, 200, 80, 25, 8, 8, 80, 1, 0x4000, 0xB800, 0x4000};
      return true;
    }
  }
  if (HasPlanes(card) && mode == kModeEga640x350) {
    // A page needs 80 * 350 = 28000 bytes per plane, so two pages of 0x8000 fill the 64 KB
    // segment.
    out = {mode, L::Planar, 640, 350, 80, 25, 8, 14, 80, 2, 0x8000, 0xA000, 0x8000};
    return true;
  }
  if (card == AdapterKind::VGA) {
    if (mode == kModeVga640x480) {
      out = {mode, L::Planar, 640, 480, 80, 30, 8, 16, 80, 1, 0x9600, 0xA000, 0x9600};
      return true;
    }
    if (extended && mode == kModeExt800x600) {
      // One page is 100 * 600 = 60000 bytes per plane, within one segment. The 42 rows of 14 lines
      // cover 588, leaving 12 lines below the text.
      out = {mode, L::Planar, 800, 600, 100, 42, 8, 14, 100, 1, 60000, 0xA000, 60000};
      return true;
    }
    if (extended && mode == kModeExt800x564) {
      out = {mode, L::Planar, 800, 564, 100, 40, 8, 14, 100, 1, 56400, 0xA000, 56400};
      return true;
    }
    if (extended && mode == kModeExt752x564) {
      out = {mode, L::Planar, 752, 564, 94, 40, 8, 14, 94, 1, 53016, 0xA000, 53016};
      return true;
    }
  }
  if (IsMonoCard(card) && mode == kModeMonoText) {
    out = {mode, L::Text, 720, 350, 80, 25, 9, 14, 160, 1, 4096, 0xB000, 4096};
    return true;
  }
  // `out` is left unwritten when the card lacks the mode.
  return false;
}

VideoModeInfo HerculesGraphicsMode() {
  VideoModeInfo m;
  m.mode = kModeHercGraphics;
  m.layout = VideoLayout::Herc2;
  m.width = 720;
  m.height = 348;
  m.columns = 90;
  m.rows = 25;
  m.cellWidth = 8;
  m.cellHeight = 14;
  m.bytesPerRow = 90;
  m.pages = 2;
  m.pageBytes = 0x8000;
  m.segment = 0xB000;
  m.displayWidth = 720;
  // Set here as 720 * 3 / 4, because InfoOf does not stretch a height of 348.
  m.displayHeight = 540;
  return m;
}

}  // namespace pane::video
