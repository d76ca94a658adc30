// The video BIOS (int 10h) of the machine's ROM: setting modes and pages, the text services
// (cursor, scrolling, characters, teletype), palette and DAC services, EGA information, the
// display combination code and, with extended modes, the VESA services.
#include <algorithm>

#include "platform/core/Devices.h"
#include "platform/devices/video/VideoDevice.h"

namespace pane::video {

// Publishes the new mode in the BIOS data area, where programs and the other services here read
// it. SetMode must have filled in the card's mode first.
void VideoDevice::WriteBdaForMode(const Card& c, bool keepMemory) {
  const uint16_t s = memmap::kBiosDataSeg;
  const VideoModeInfo& m = c.mode;
  PokeB(s, kBdaMode, m.mode);
  PokeW(s, kBdaColumns, m.columns);
  // The page size stays 0 when the mode table has no entry for this card and mode.
  uint16_t regen = 0;
  ModeDef d;
  if (FindMode(c.kind, m.mode, extended, d)) regen = d.regenSize;
  PokeW(s, kBdaPageSize, regen);
  PokeW(s, kBdaPageStart, 0);
  // The cursors of all eight page slots go home, even where the mode has fewer pages.
  for (int p = 0; p < 8; ++p) PokeW(s, uint16_t(kBdaCursorPos + 2 * p), 0);
  PokeB(s, kBdaPage, 0);
  PokeW(s, kBdaCrtcPort, &c == &mono ? 0x3B4 : 0x3D4);
  PokeB(s, kBdaModeControl, &c == &mono ? 0x29 : (m.layout == VideoLayout::Text ? 0x29 : 0x1E));
  PokeB(s, kBdaColorSelect, &c == &mono ? 0x00 : (m.mode == kModeCga640 ? 0x3F : 0x30));
  if (c.kind == AdapterKind::EGA || c.kind == AdapterKind::VGA || c.kind == AdapterKind::MCGA) {
    // The data area holds the last row's number, so 25 rows are stored as 24.
    PokeB(s, kBdaRows, uint8_t(m.rows - 1));
    PokeW(s, kBdaCharHeight, m.cellHeight);
    // Bit 7 records that memory was kept; function 0Fh hands it back in bit 7 of AL.
    PokeB(s, kBdaEgaInfo, uint8_t(0x60 | (keepMemory ? 0x80 : 0)));
  }
}

// Returns false, leaving the current mode and the BIOS data area as they were, when the chosen
// card is absent or does not know the mode. Bit 7 of the argument asks to keep video memory, so
// the mode itself has seven bits.
bool VideoDevice::SetMode(uint8_t modeWithFlags) {
  ++touched;
  const bool keep = modeWithFlags & 0x80;
  const uint8_t mode = modeWithFlags & 0x7F;
  // Mode 7 belongs to the monochrome card; every other mode to the colour card.
  Card* card = mode == kModeMonoText && mono.kind != AdapterKind::None ? &mono : &colour;
  ModeDef d;
  // This test must come before the first change to the card, so that a refused mode leaves the
  // screen alone.
  if (card->kind == AdapterKind::None || !FindMode(card->kind, mode, extended, d)) return false;
  card->mode = InfoOf(d);
  card->page = 0;
  card->crtc.SetStart(0);
  card->crtc.SetCursorAddress(0);
  // Cursor lines 6-7 of an 8-line cell, scaled to the cell.
  const uint8_t ch = card->mode.cellHeight;
  card->crtc.regs[0x0A] = uint8_t(ch - 2 - (ch > 8 ? 1 : 0));
  card->crtc.regs[0x0B] = uint8_t(ch - 1 - (ch > 8 ? 1 : 0));
  active = card;
  if (card == &mono) {
    hercModeControl = 0x28;  // text, video on, blink
  } else {
    if (colour.kind == AdapterKind::CGA) cgaColorSelect = mode == kModeCga640 ? 0x3F : 0x30;
    else attr.Reset(mode);
    cgaModeControl = d.layout == VideoLayout::Text ? 0x29 : 0x1E;
  }
  // ClearMemory takes layout, segment and page sizes from the card's mode, so the new mode must
  // already be in place.
  if (!keep) ClearMemory(*card);
  WriteBdaForMode(*card, keep);
  // The data area keeps the shape in 8-line terms even when the registers hold scaled lines, the
  // same convention as function 01h.
  PokeW(memmap::kBiosDataSeg, kBdaCursorShape, 0x0607);
  ++version;
  return true;
}

// Works on the active card's current page. The memory writes themselves do not raise the version;
// ScreenVersion finds them when it compares.
void VideoDevice::Scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                         uint8_t bottom, uint8_t right) {
  Card& c = *active;
  if (c.mode.layout != VideoLayout::Text) return;
  const int cols = c.mode.columns, rows = c.mode.rows;
  // Corners beyond the screen are pulled in to its edge; a window that is still inverted is
  // ignored.
  bottom = uint8_t(std::min<int>(bottom, rows - 1));
  right = uint8_t(std::min<int>(right, cols - 1));
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // A count of 0, or one larger than the window, blanks the whole window.
  const int n = lines == 0 || lines > height ? height : lines;
  Memory& m = Mem();
  const uint32_t base = TextBase() + PageStart(c, c.page);
  auto cellAt = [&](int row, int col) { return base + uint32_t(row * cols + col) * 2; };
  // Rows are walked in the direction that reads a source row before it is overwritten: top down
  // when scrolling up, bottom up when scrolling down. Scrolling rows 5-10 up by 2 copies row 7 to
  // 5 and so on to row 10 to 8, then blanks 9 and 10.
  for (int i = 0; i < height; ++i) {
    const int row = up ? top + i : bottom - i;
    const int from = up ? row + n : row - n;
    const bool blank = up ? from > bottom : from < top;
    for (int col = left; col <= right; ++col)
      m.WriteW(cellAt(row, col),
               blank ? uint16_t((attr << 8) | 0x20) : m.ReadW(cellAt(from, col)));
  }
}

// The cursor is read from and written back to the page's slot in the BIOS data area. The last
// parameter has no effect: characters take on the attribute already in the cell.
void VideoDevice::Teletype(uint8_t ch, uint8_t page, uint8_t) {
  ++touched;
  Card& c = *active;
  if (c.mode.layout != VideoLayout::Text || page >= c.mode.pages) return;
  const uint16_t posAt = uint16_t(kBdaCursorPos + 2 * (page & 7));
  const uint16_t pos = PeekW(memmap::kBiosDataSeg, posAt);
  int row = pos >> 8, col = pos & 0xFF;
  const int cols = c.mode.columns, rows = c.mode.rows;
  switch (ch) {
    case 0x07:
      return;  // the bell: the speaker is the keyboard controller's
    case 0x08:
      // Backspace moves the cursor without erasing, and stops at the left edge instead of going up
      // a row.
      if (col > 0) --col;
      break;
    case 0x0D:
      col = 0;
      break;
    case 0x0A:
      ++row;
      break;
    default: {
      // A program can set the cursor below the last row; the row is held to the screen so that the
      // character stays in the page.
      const uint32_t at =
          TextBase() + PageStart(c, page) + uint32_t(std::min(row, rows - 1) * cols + col) * 2;
      // Writing the character byte alone preserves the cell's attribute.
      Mem().WriteB(at, ch);
      ++col;
      if (col >= cols) {
        col = 0;
        ++row;
      }
    }
  }
  // On 25 rows, a line feed on row 24 gives 25, which scrolls once and puts the cursor back on row
  // 24.
  if (row >= rows) {
    // Scroll the page up one line with the attribute of the cell at the cursor.
    const uint8_t attr = Mem().ReadB(TextBase() + PageStart(c, page) +
                                     uint32_t((rows - 1) * cols + col) * 2 + 1);
    const uint8_t savedPage = c.page;
    // Scroll acts on the card's current page, so the target page is swapped in for the call. It
    // must be restored before the page test at the end, or a hidden page would move the visible
    // cursor.
    c.page = page;
    Scroll(true, 1, attr, 0, 0, uint8_t(rows - 1), uint8_t(cols - 1));
    c.page = savedPage;
    row = rows - 1;
  }
  PokeW(memmap::kBiosDataSeg, posAt, uint16_t((row << 8) | col));
  if (page == c.page) SyncCursor();
}

// Subfunctions the card does not offer return early with registers and version untouched; the
// others fall out of the switch and raise the version.
void VideoDevice::PaletteService(Registers& r) {
  const AdapterKind k = colour.kind;
  const bool ega = k == AdapterKind::EGA, vga = k == AdapterKind::VGA, mcga = k == AdapterKind::MCGA;
  Memory& m = Mem();
  // Used only by the subfunctions that pass a table; for the rest ES:DX has no meaning here.
  const uint32_t table = FarPtr(r.es, r.dx).Linear();
  switch (r.al()) {
    case 0x00:  // one palette register (BL) := BH
      if (!(ega || vga)) return;
      if (r.bl() < 16) attr.palette[r.bl()] = r.bh() & 0x3F;
      else if (r.bl() == 0x11) attr.overscan = r.bh();
      break;
    case 0x01:  // overscan := BH
      if (!(ega || vga)) return;
      attr.overscan = r.bh();
      break;
    case 0x02:  // 16 palette registers and the overscan from ES:DX
      if (!(ega || vga)) return;
      for (int i = 0; i < 16; ++i) attr.palette[i] = m.ReadB(table + i) & 0x3F;
      attr.overscan = m.ReadB(table + 16);
      break;
    case 0x03:  // BL 0: intensity, 1: blink
      if (!(ega || vga)) return;
      // RenderText reads this bit to decide between eight background colours with blink and
      // sixteen without.
      attr.mode = uint8_t(r.bl() ? attr.mode | 0x08 : attr.mode & ~0x08);
      break;
    case 0x07:
      if (!vga) return;
      if (r.bl() < 16) r.set_bh(attr.palette[r.bl()]);
      break;
    case 0x08:
      if (!vga) return;
      r.set_bh(attr.overscan);
      break;
    case 0x09:
      if (!vga) return;
      for (int i = 0; i < 16; ++i) m.WriteB(table + i, attr.palette[i]);
      m.WriteB(table + 16, attr.overscan);
      break;
    case 0x10:  // DAC register BX := DH, CH, CL
      if (!(vga || mcga)) return;
      if (r.bx < 256) attr.dac[r.bx] = {uint8_t(r.dh() & 63), uint8_t(r.ch() & 63), uint8_t(r.cl() & 63)};
      break;
    case 0x12:  // CX DAC registers from BX, three bytes each at ES:DX
      if (!(vga || mcga)) return;
      // The block stops at the last DAC register: BX = 250 with CX = 20 loads six colours, 250 to
      // 255.
      for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i)
        attr.dac[r.bx + i] = {uint8_t(m.ReadB(table + 3 * i) & 63), uint8_t(m.ReadB(table + 3 * i + 1) & 63),
                         uint8_t(m.ReadB(table + 3 * i + 2) & 63)};
      break;
    case 0x15:
      if (!(vga || mcga)) return;
      if (r.bx < 256) {
        r.set_dh(attr.dac[r.bx].r);
        r.set_ch(attr.dac[r.bx].g);
        r.set_cl(attr.dac[r.bx].b);
      }
      break;
    case 0x17:
      if (!(vga || mcga)) return;
      for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i) {
        m.WriteB(table + 3 * i, attr.dac[r.bx + i].r);
        m.WriteB(table + 3 * i + 1, attr.dac[r.bx + i].g);
        m.WriteB(table + 3 * i + 2, attr.dac[r.bx + i].b);
      }
      break;
    default:
      return;
  }
  ++version;
}

// AX carries the result: 004Fh for success, 014Fh for failure or an unknown subfunction. Int10
// calls this only on a VGA with extended modes, and elsewhere AX stays unchanged.
void VideoDevice::VesaService(Registers& r) {
  Memory& m = Mem();
  const uint32_t buf = FarPtr(r.es, r.di).Linear();
  switch (r.al()) {
    case 0x00: {  // controller information
      m.Fill(buf, 0, 256);
      m.Write(buf, "VESA", 4);
      m.WriteW(buf + 4, 0x0102);
      // This pointer and the mode list pointer below lead to data that InstallVideo writes into
      // the video BIOS segment.
      m.WriteD(buf + 6, FarPtr(memmap::kVideoBiosSeg, kVesaOemOfs).Packed());
      m.WriteD(buf + 10, 0);
      m.WriteD(buf + 14, FarPtr(memmap::kVideoBiosSeg, kVesaModesOfs).Packed());
      m.WriteW(buf + 18, 4);  // 256 KB in 64 KB units
      r.ax = 0x004F;
      return;
    }
    case 0x01: {  // mode information (CX)
      if (r.cx != kVesa800x600) {
        r.ax = 0x014F;
        return;
      }
      m.Fill(buf, 0, 256);
      m.WriteW(buf + 0, 0x001F);  // supported, extended information, BIOS output, colour, graphics
      m.WriteB(buf + 2, 0x07);    // window A readable and writable
      m.WriteW(buf + 4, 64);      // granularity KB
      m.WriteW(buf + 6, 64);      // window size KB
      m.WriteW(buf + 8, memmap::kVideoGraphicsSeg);
      // One bit per pixel in each plane: 800 / 8 = 100 bytes.
      m.WriteW(buf + 16, 100);  // bytes per scan line
      m.WriteW(buf + 18, 800);
      m.WriteW(buf + 20, 600);
      m.WriteB(buf + 22, 8);
      m.WriteB(buf + 23, 14);
      m.WriteB(buf + 24, 4);  // planes
      m.WriteB(buf + 25, 4);  // bits per pixel
      m.WriteB(buf + 27, 3);  // planar
      r.ax = 0x004F;
      return;
    }
    case 0x02:  // set mode BX (bit 15: keep memory)
      // Numbers below 100h are taken as plain BIOS modes. BX = 8102h becomes 6Ah with bit 7 set,
      // EAh, which SetMode splits again into the mode and the keep-memory flag.
      if ((r.bx & 0x7FFF) == kVesa800x600 || (r.bx & 0x7FFF) < 0x100) {
        const uint8_t mode = (r.bx & 0x7FFF) == kVesa800x600 ? kModeExt800x600 : uint8_t(r.bx);
        r.ax = SetMode(uint8_t(mode | ((r.bx & 0x8000) ? 0x80 : 0))) ? 0x004F : 0x014F;
      } else {
        r.ax = 0x014F;
      }
      return;
    case 0x03:
      r.bx = active->mode.mode == kModeExt800x600 ? kVesa800x600 : active->mode.mode;
      r.ax = 0x004F;
      return;
    default:
      r.ax = 0x014F;
  }
}

// 01h cursor shape, 02h/03h cursor position, 08h-0Ah characters at the cursor.
void VideoDevice::CursorService(Registers& r) {
  const uint16_t s = memmap::kBiosDataSeg;
  Card& c = *active;
  const bool text = c.mode.layout == VideoLayout::Text;
  switch (r.ah()) {
    case 0x01:  // cursor shape CH (start, bit 5 off), CL (end)
      // The shape is stored as the caller gave it, before scaling and in graphics modes too, so
      // function 03h returns the same value.
      PokeW(s, kBdaCursorShape, r.cx);
      if (text) {
        uint8_t start = r.ch(), end = r.cl() & 0x1F;
        const uint8_t cell = c.mode.cellHeight;
        if (cell > 8 && (start & 0x1F) < 8 && end < 8) {  // CGA-style values, scaled to the cell
          start = uint8_t((start & 0x60) | ((start & 0x1F) * cell / 8));
          end = uint8_t((end + 1) * cell / 8 - 1);
        }
        c.crtc.regs[0x0A] = start;
        c.crtc.regs[0x0B] = end;
        ++version;
      }
      return;
    case 0x02:  // cursor of page BH := row DH, column DL
      PokeW(s, uint16_t(kBdaCursorPos + 2 * (r.bh() & 7)), r.dx);
      // The hardware cursor belongs to the page on show, so moving another page's cursor changes
      // just the data area.
      if (r.bh() == c.page) SyncCursor();
      return;
    case 0x03:
      r.dx = PeekW(s, uint16_t(kBdaCursorPos + 2 * (r.bh() & 7)));
      r.cx = PeekW(s, kBdaCursorShape);
      return;
    default: {  // 08h read, 09h write with attribute, 0Ah write character only
      if (!text || r.bh() >= c.mode.pages) return;
      const uint16_t pos = PeekW(s, uint16_t(kBdaCursorPos + 2 * (r.bh() & 7)));
      const uint32_t cell = uint32_t((pos >> 8) * c.mode.columns + (pos & 0xFF));
      const uint32_t cells = uint32_t(c.mode.columns) * c.mode.rows;
      const uint32_t at = TextBase() + PageStart(c, r.bh());
      if (r.ah() == 0x08) {
        // A cursor outside the page leaves AX unchanged.
        if (cell < cells) r.ax = Mem().ReadW(at + cell * 2);
        return;
      }
      // The repeat count runs on into the next row but stops at the end of the page, and the
      // cursor does not move. Four characters from column 78 fill columns 78 and 79, then 0 and 1
      // of the next row.
      for (uint32_t i = 0; i < r.cx && cell + i < cells; ++i) {
        Mem().WriteB(at + (cell + i) * 2, r.al());
        if (r.ah() == 0x09) Mem().WriteB(at + (cell + i) * 2 + 1, r.bl());
      }
    }
  }
}

// 0Bh: the CGA colour select; BH 0 sets the background (the foreground in 640x200).
void VideoDevice::ColourSelect(Registers& r) {
  const uint16_t s = memmap::kBiosDataSeg;
  if (r.bh() != 0) return;
  if (colour.kind == AdapterKind::CGA) {
    cgaColorSelect = uint8_t((cgaColorSelect & 0xF0) | (r.bl() & 0x0F));
  } else if (HasPlanes(colour.kind) && active == &colour) {
    if (active->mode.mode == kModeCga640) {
      // The intensity bit moves from bit 3 to bit 4 of the palette value: BL = 0Fh gives 10h | 07h
      // = 17h. Registers 1-15 are set alike, so any nonzero pixel has this colour.
      for (int i = 1; i < 16; ++i) attr.palette[i] = uint8_t(((r.bl() & 8) << 1) | (r.bl() & 7));
    } else {
      attr.overscan = r.bl() & 0x0F;
    }
  }
  // The low four bits are mirrored in the data area whichever card is present.
  PokeB(s, kBdaColorSelect, uint8_t((PeekB(s, kBdaColorSelect) & 0xF0) | (r.bl() & 0x0F)));
  ++version;
}

// 1Ah AL=00h: the display combination code of the active and the other card.
void VideoDevice::DisplayCombination(Registers& r) {
  auto code = [](const Card& k) -> uint8_t {
    switch (k.kind) {
      case AdapterKind::VGA:
        return 0x08;
      case AdapterKind::MCGA:
        return 0x0C;
      case AdapterKind::EGA:
        return 0x04;
      case AdapterKind::CGA:
        return 0x02;
      case AdapterKind::None:
        return 0x00;
      default:
        return 0x01;  // MDA and the Hercules cards answer as a monochrome adapter
    }
  };
  // The card that is not active reports 00h when it is absent.
  const Card& other = active == &colour ? mono : colour;
  r.set_al(0x1A);
  r.set_bl(code(*active));
  r.set_bh(code(other));
}

void VideoDevice::Int10(Registers& r) {
  // Counting the call before it is dispatched makes the next ScreenVersion compare memory,
  // whatever the service goes on to change.
  ++touched;
  const bool egaBios = HasPlanes(colour.kind);
  const bool dccBios = colour.kind == AdapterKind::VGA || colour.kind == AdapterKind::MCGA;
  const uint16_t s = memmap::kBiosDataSeg;
  switch (r.ah()) {
    case 0x00:
      SetMode(r.al());
      return;
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x08:
    case 0x09:
    case 0x0A:
      CursorService(r);
      return;
    case 0x05:
      SelectPage(r.al());
      return;
    case 0x06:
    case 0x07:
      Scroll(r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      return;
    case 0x0B:
      ColourSelect(r);
      return;
    case 0x0E:
      // The page comes from the BIOS data area, not from BH.
      Teletype(r.al(), PeekB(s, kBdaPage), r.bl());
      return;
    case 0x0F: {
      uint8_t mode = PeekB(s, kBdaMode);
      if (egaBios) mode = uint8_t(mode | (PeekB(s, kBdaEgaInfo) & 0x80));
      r.set_al(mode);
      r.set_ah(uint8_t(PeekW(s, kBdaColumns)));
      r.set_bh(PeekB(s, kBdaPage));
      return;
    }
    case 0x10:
      PaletteService(r);
      return;
    case 0x12:
      if (egaBios && r.bl() == 0x10) {
        r.set_bh(0);     // colour display
        r.set_bl(3);     // 256 KB
        r.set_ch(0);     // feature bits
        r.set_cl(0x09);  // switches: enhanced colour display
      }
      return;
    case 0x1A:
      // Subfunction 01h is acknowledged in AL without storing a new combination.
      if (dccBios && r.al() == 0x00) DisplayCombination(r);
      else if (dccBios && r.al() == 0x01) r.set_al(0x1A);
      return;
    case 0x4F:
      if (colour.kind == AdapterKind::VGA && extended) VesaService(r);
      return;
    default:
      return;
  }
}

}  // namespace pane::video

namespace pane {

using namespace video;

void InstallVideo(Machine& m) {
  // The interrupt routine below captures this raw pointer, so the device must outlive every use of
  // int 10h.
  VideoDevice* v = &m.Add(std::make_unique<VideoDevice>(m.config()));
  v->AttachPorts();
  // The strings the VESA information block points at.
  Mem().Write(FarPtr(memmap::kVideoBiosSeg, kVesaOemOfs).Linear(), "Pane VGA", 9);
  Mem().WriteW(FarPtr(memmap::kVideoBiosSeg, kVesaModesOfs).Linear(), kVesa800x600);
  // FFFFh ends the list of mode numbers.
  Mem().WriteW(FarPtr(memmap::kVideoBiosSeg, kVesaModesOfs + 2).Linear(), 0xFFFF);
  // The equipment word's initial video mode: 80x25 colour, or monochrome.
  const uint16_t eq = PeekW(memmap::kBiosDataSeg, kBdaEquipment);
  // Read before the SetMode calls below, which change the active card and would otherwise lose
  // track of which one is primary.
  const Card* primary = v->ActiveCard();
  const bool monoFirst = v->IsMono(*primary);
  const AdapterKind colourKind = v->ColourCard().kind, monoKind = v->MonoCard().kind;
  // Bits 4-5 hold the initial video mode; the other equipment bits are kept.
  PokeW(memmap::kBiosDataSeg, kBdaEquipment, uint16_t((eq & ~0x30) | (monoFirst ? 0x30 : 0x20)));
  if (colourKind == AdapterKind::EGA || colourKind == AdapterKind::VGA) {
    PokeB(memmap::kBiosDataSeg, kBdaEgaSwitches, 0xF9);
    PokeB(memmap::kBiosDataSeg, kBdaVgaFlags, 0x51);
  }
  // Both cards start in their text mode; the primary one is shown.
  if (colourKind != AdapterKind::None && monoFirst) v->SetMode(kModeText80);
  if (monoKind != AdapterKind::None && !monoFirst) v->SetMode(kModeMonoText);
  // The primary card goes last because SetMode makes its card active and overwrites the shared
  // BIOS data area.
  if (primary->kind != AdapterKind::None) v->SetMode(monoFirst ? kModeMonoText : kModeText80);
  if (colourKind != AdapterKind::None || monoKind != AdapterKind::None) {
    SetIntVec(0x10, InstallRoutine(CodeArea::Bios, [v](Registers& r) { v->Int10(r); }));
  }
}

const VideoModeInfo& CurrentVideoMode() {
  // Gives callers a valid reference when there is no device or active card. Otherwise the
  // reference is to the card's live mode, whose contents change with the next mode set.
  static const VideoModeInfo kNone{};
  const VideoDevice* v = TheVideo();
  return v && v->ActiveCard() ? v->ActiveCard()->mode : kNone;
}

uint8_t ActiveVideoPage() {
  const VideoDevice* v = TheVideo();
  if (!v || !v->ActiveCard()) return 0;
  const Card& c = *v->ActiveCard();
  // SelectPage refuses Hercules graphics, so there the page follows from the display start: 8000h
  // means page 1.
  if (c.mode.layout == VideoLayout::Herc2) return v->DisplayStartOf(c) ? 1 : 0;
  return c.page;
}

uint32_t DisplayStart() {
  const VideoDevice* v = TheVideo();
  return v && v->ActiveCard() ? v->DisplayStartOf(*v->ActiveCard()) : 0;
}

void VideoTeletype(uint8_t ch) {
  VideoDevice* v = TheVideo();
  if (!v || !v->ActiveCard()) return;
  // Writes to the page the card shows, and does nothing further in a graphics mode, as Teletype
  // checks the layout.
  v->Teletype(ch, v->ActiveCard()->page, 7);
}

}  // namespace pane
