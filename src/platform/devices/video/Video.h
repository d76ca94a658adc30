// The machine's display adapters as a graphics driver reaches them: the EGA/VGA bit planes
// (four 64 KB planes owned by the adapter, reached through bounded accessors, never through
// the A000h window), the CGA and Hercules frame buffers (plain bytes in the address space at
// B800h and B000h), the current mode's geometry, the display start (active page), the
// attribute controller palette and the DAC. Modes are set through the video BIOS (int 10h);
// `RenderScreen` turns what the adapter shows into RGB pixels for the hosts.
//
// Video BIOS (int 10h) answered by the primary adapter (what a real BIOS of that card knows):
//   00h set mode (AL bit 7: keep memory), 05h select page, 0Fh read mode, 0Eh teletype,
//   1000h/1002h/1010h/1012h palette and DAC (EGA: 1000h/1002h only), 12h BL=10h EGA
//   information (EGA, VGA), 1Ah display combination (VGA, MCGA).
// Modes: 03h 80x25 colour text, 07h 80x25 mono text, 06h CGA 640x200x2, 10h 640x350x16 (two
//   pages), 12h 640x480x16 (VGA). Extended 16-colour modes exist only on a machine with
//   `extendedVga`: int 10h AX=4F00h (ES:DI 256-byte buffer) answers AX=004Fh and "VESA" there,
//   otherwise AX comes back unchanged; they are then set with AH=00h and AL = one of the
//   kMode... numbers below (or AX=4F02h BX=102h for 800x600). Hercules graphics is not a BIOS
//   mode: the driver programs ports 3BFh (configuration) and 3B8h (mode control).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pane {

// BIOS mode numbers the adapters know. The last three are this machine's extended modes.
constexpr uint8_t kModeText80 = 0x03;
constexpr uint8_t kModeCga640 = 0x06;
constexpr uint8_t kModeMonoText = 0x07;
constexpr uint8_t kModeEga640x350 = 0x10;
constexpr uint8_t kModeVga640x480 = 0x12;
constexpr uint8_t kModeExt800x600 = 0x6A;
constexpr uint8_t kModeExt800x564 = 0x70;
constexpr uint8_t kModeExt752x564 = 0x71;
// The mode number the hosts see while a Hercules card is in graphics mode (not a BIOS mode;
// 0040:0049 keeps 07h as on a real machine).
constexpr uint8_t kModeHercGraphics = 0xFF;

// How the screen's pixels are laid out in video memory.
enum class VideoLayout : uint8_t {
  Text,     // character/attribute pairs at B800h (colour) or B000h (mono)
  Planar,   // EGA/VGA 16 colours: four planes, bit 7 of a byte is the leftmost pixel
  Cga2,     // CGA 640x200x2 at B800h: even rows from 0000h, odd rows from 2000h
  Herc2,    // Hercules 720x348x2: row y at (y & 3) * 2000h + (y >> 2) * 90, page 1 at +8000h
};

// The geometry of the mode the screen shows.
struct VideoModeInfo {
  uint8_t mode = kModeText80;  // BIOS mode number (kModeHercGraphics for Hercules graphics)
  VideoLayout layout = VideoLayout::Text;
  uint16_t width = 640, height = 400;  // pixels (text modes: columns and rows times the cell)
  uint16_t columns = 80, rows = 25;    // text cells
  uint8_t cellWidth = 8;               // text modes: 8 dots, 9 on the monochrome cards
  uint8_t cellHeight = 16;             // text modes: scan lines per character row
  uint16_t bytesPerRow = 80;           // graphics: bytes per pixel row (per plane); text: 160
  uint8_t pages = 1;                   // display pages
  uint32_t pageBytes = 0;              // distance between pages in plane (or buffer) bytes
  uint16_t segment = 0xB800;           // A000h planar, B800h CGA/colour text, B000h mono
  // The size the picture fills on a 4:3 monitor: 640x350 and 640x200 are shown as 640x480,
  // 720x348 as 720x540; square-pixel modes have display size == size.
  uint16_t displayWidth = 640, displayHeight = 480;
};

constexpr int kPlaneCount = 4;
constexpr uint32_t kPlaneBytes = 65536;

// The four bit planes of an EGA/VGA adapter. Every accessor is bounded: a plane outside
// 0..3 or an offset outside the plane reads 0 and writes nothing.
struct PlanarMemory {
  uint8_t bytes[kPlaneCount][kPlaneBytes] = {};

  uint8_t Read(int plane, uint32_t ofs) const {
    return unsigned(plane) < kPlaneCount && ofs < kPlaneBytes ? bytes[plane][ofs] : 0;
  }
  void Write(int plane, uint32_t ofs, uint8_t v) {
    if (unsigned(plane) < kPlaneCount && ofs < kPlaneBytes) bytes[plane][ofs] = v;
  }
  // Replaces the bits of `mask` with those of v.
  void WriteMasked(int plane, uint32_t ofs, uint8_t v, uint8_t mask) {
    if (unsigned(plane) < kPlaneCount && ofs < kPlaneBytes)
      bytes[plane][ofs] = uint8_t((bytes[plane][ofs] & ~mask) | (v & mask));
  }
  // Host pointer to n bytes of a plane from ofs, or nullptr when they do not all lie inside.
  uint8_t* Span(int plane, uint32_t ofs, uint32_t n) {
    if (unsigned(plane) >= kPlaneCount || ofs > kPlaneBytes || n > kPlaneBytes - ofs) return nullptr;
    return bytes[plane] + ofs;
  }
  const uint8_t* Span(int plane, uint32_t ofs, uint32_t n) const {
    return const_cast<PlanarMemory*>(this)->Span(plane, ofs, n);
  }
};

// One DAC register: 6-bit components 0..63.
struct DacColor {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(DacColor, DacColor) = default;
};

// The planes of the machine's EGA/VGA adapter (primary or second); nullptr without one.
PlanarMemory* VgaPlanes();
// One plane's 64 KB (nullptr without an EGA/VGA adapter or for a plane outside 0..3).
uint8_t* VgaPlane(int p);

// The geometry of what the screen currently shows.
const VideoModeInfo& CurrentVideoMode();
// The display page shown (0 or 1) and the byte offset the display starts at, within the
// planes (planar modes) or the frame buffer segment (CGA, Hercules, text).
uint8_t ActiveVideoPage();
uint32_t DisplayStart();

// The attribute controller palette (16 registers of 6 bits; EGA: rgbRGB bits) and the DAC.
uint8_t PaletteRegister(int index);              // 0..15; 0 outside
uint8_t OverscanRegister();
DacColor DacRegister(int index);                 // 0..255; black outside
// The same state as the BIOS palette services leave it, for drivers and tests that set it
// without an interrupt. Out-of-range indices are ignored; values are cut to 6 bits.
void SetPaletteRegister(int index, uint8_t value);
void SetDacRegister(int index, DacColor c);

// Bounded access to the two-colour frame buffers in the address space. Offsets count from
// the mode's segment (B800h CGA, B000h Hercules) and are refused when they fall outside the
// 32 KB (CGA: 16 KB) the card decodes per page, so no write reaches other memory.
// The offset of pixel row y (of page `page`) in the current two-colour mode, or -1 when y
// lies outside the screen.
int32_t MonoRowOffset(uint16_t y, uint8_t page = 0);
uint8_t MonoReadByte(uint32_t ofs);
void MonoWriteByte(uint32_t ofs, uint8_t v);

// The character generator the text modes are drawn with: 256 glyphs of cellHeight rows,
// one byte per row, bit 7 the leftmost dot (copied). A text mode whose cell height has no
// font uses the nearest smaller one, centred in the cell; with none at all each character
// that is not blank shows as a box.
void SetTextFont(uint8_t cellHeight, const uint8_t* glyphs);

// Teletype output (int 10h function 0Eh) on the active page of a text screen: CR, LF, BS and
// BEL act, the screen scrolls at the bottom. Nothing in graphics modes. DOS console output
// can come here so that it shows on the text screen too.
void VideoTeletype(uint8_t ch);

// What the screen shows, rendered one screen pixel to one output pixel as 0x00RRGGBB
// (EGA/VGA through the palette and DAC; CGA in the colour of its colour select register,
// white by default; MDA and Hercules white on black; text modes through the text font and
// the attributes).
struct ScreenFrame {
  uint16_t width = 0, height = 0;
  uint16_t displayWidth = 0, displayHeight = 0;  // the 4:3 size (see VideoModeInfo)
};
// Renders into dst, a buffer of at least pitch * height pixels (pitch >= width, in pixels).
// Without a machine or a video adapter the frame is 0 x 0 and nothing is written.
ScreenFrame RenderScreen(uint32_t* dst, std::size_t pitch);
// The same into a vector sized to fit (pitch = width).
ScreenFrame RenderScreen(std::vector<uint32_t>& out);
// The size the next RenderScreen will have.
ScreenFrame CurrentScreenFrame();
// A number that changes whenever what the screen shows has changed: mode, page, palette,
// DAC, and video memory (compared against the last comparison's copy). The comparison runs
// only after VideoChangeCount has moved, so checking an unchanged screen costs next to
// nothing, at display rate or on every idle wake-up.
uint64_t ScreenVersion();
// A count that moves with everything that may change what the screen shows: a write to a
// video port, a video BIOS call, the palette, DAC and font setters above, the planes handed
// out (VgaPlanes, VgaPlane), and writes into the video memory window of the address space.
// Reads leave it alone.
uint64_t VideoChangeCount();

}  // namespace pane
