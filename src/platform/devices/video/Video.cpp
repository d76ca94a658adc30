// The display adapters: a colour card (CGA, EGA, MCGA or VGA) and a monochrome card (MDA,
// Hercules, Hercules Plus, InColor), either or both as configured; their ports, the video
// BIOS that the machine's ROMs offer for them, and the rendering of the card on screen.
#include "platform/devices/video/Video.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/core/Cpu.h"
#include "platform/core/Devices.h"
#include "platform/core/Machine.h"
#include "platform/core/Memory.h"

namespace pane {
namespace {

// ---- BIOS data area offsets (segment 0040h) ------------------------------------------------
constexpr uint16_t kBdaEquipment = 0x10;
constexpr uint16_t kBdaMode = 0x49;
constexpr uint16_t kBdaColumns = 0x4A;
// The size in bytes that programs see for one page, taken from ModeDef::regenSize.
constexpr uint16_t kBdaPageSize = 0x4C;
constexpr uint16_t kBdaPageStart = 0x4E;
constexpr uint16_t kBdaCursorPos = 0x50;  // eight words: column low, row high
// One word with the start line in the high byte and the end line in the low byte, as the caller
// gave it; the scaled lines exist only in the CRT controller.
constexpr uint16_t kBdaCursorShape = 0x60;
constexpr uint16_t kBdaPage = 0x62;
constexpr uint16_t kBdaCrtcPort = 0x63;
constexpr uint16_t kBdaModeControl = 0x65;
constexpr uint16_t kBdaColorSelect = 0x66;
// Holds the number of rows less one, so 24 for a 25-row mode.
constexpr uint16_t kBdaRows = 0x84;
constexpr uint16_t kBdaCharHeight = 0x85;
// Bit 7 records that the last mode set kept the memory; Int10 function 0Fh merges it into the mode
// it reports.
constexpr uint16_t kBdaEgaInfo = 0x87;
constexpr uint16_t kBdaEgaSwitches = 0x88;
constexpr uint16_t kBdaVgaFlags = 0x89;

// Entries are rgbRGB values for EgaColour. Entry 6 is 14h, not 06h: full red with half green,
// which is brown rather than dark yellow. Entries 8 to 15 set the three secondary bits for the
// bright colours.
constexpr uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

// Where the VESA information block's strings and mode list live (video BIOS ROM).
constexpr uint16_t kVesaOemOfs = 0x0100;
// This leaves 20h bytes for the string at kVesaOemOfs, so a longer string would run into the mode
// list.
constexpr uint16_t kVesaModesOfs = 0x0120;
// The number VESA callers use; VesaService translates it to and from kModeExt800x600.
constexpr uint16_t kVesa800x600 = 0x102;

bool IsColourCard(AdapterKind k) {
  return k == AdapterKind::CGA || k == AdapterKind::EGA || k == AdapterKind::MCGA ||
         k == AdapterKind::VGA;
}
bool IsMonoCard(AdapterKind k) {
  return k == AdapterKind::MDA || k == AdapterKind::Hercules || k == AdapterKind::HerculesPlus ||
         k == AdapterKind::InColor;
}
bool IsHercules(AdapterKind k) {
  return k == AdapterKind::Hercules || k == AdapterKind::HerculesPlus || k == AdapterKind::InColor;
}
bool HasPlanes(AdapterKind k) { return k == AdapterKind::EGA || k == AdapterKind::VGA; }

// The 64 colours of an EGA palette register (rgbRGB) in 6-bit components.
DacColor EgaColour(uint8_t v) {
  // The primary bit adds 42 and the secondary 21, so a component is 0, 21, 42 or 63. The value 14h
  // has bits 2 and 4 set and gives red 42, green 21, blue 0.
  auto c = [v](int primary, int secondary) {
    return uint8_t(((v >> primary) & 1) * 42 + ((v >> secondary) & 1) * 21);
  };
  return DacColor{c(2, 5), c(1, 4), c(0, 3)};
}
uint32_t Rgb6(DacColor c) {
  // Repeating the two top bits at the bottom stretches 6 bits over the full 8-bit range: 63
  // becomes 255, 42 becomes AAh and 21 becomes 55h. A plain shift would stop at 252.
  auto e = [](uint8_t v) { return uint32_t(((v & 63) << 2) | ((v & 63) >> 4)); };
  return (e(c.r) << 16) | (e(c.g) << 8) | e(c.b);
}
// The sixteen colours of a CGA (IRGB; colour 6 is brown).
uint32_t CgaColour(uint8_t i) {
  static constexpr uint32_t kCga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kCga[i & 15];
}
constexpr uint32_t kMonoNormal = 0xAAAAAA;
constexpr uint32_t kMonoBright = 0xFFFFFF;
// Lit pixels on the monochrome card's graphics screen, and the entries above 0 in its ColourLut.
constexpr uint32_t kMonoPixel = 0xFFFFFF;

// One mode a card can be put in.
struct ModeDef {
  uint8_t mode;
  VideoLayout layout;
  uint16_t width, height;
  uint16_t columns, rows;
  uint8_t cellWidth, cellHeight;
  uint16_t bytesPerRow;
  uint8_t pages;
  // The distance between two pages in memory, which PageStart multiplies by. It may exceed the
  // visible bytes: 80x25 text shows 4000 bytes but takes 4096.
  uint32_t pageBytes;
  uint16_t segment;
  uint16_t regenSize;  // the BIOS data area's page size
};

// The regenSize field has no place in VideoModeInfo, so WriteBdaForMode looks the definition up
// again to get it.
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
  // A 4:3 shape follows from the width alone: 640 dots give 480 lines whether the mode has 200,
  // 350 or 400, and 720 give 540.
  m.displayHeight = stretched ? uint16_t(d.width * 3 / 4) : d.height;
  return m;
}

// The modes of each card. Text modes take the card's character cell.
bool FindMode(AdapterKind card, uint8_t mode, bool extended, ModeDef& out) {
  // The cell decides the height of colour text: 25 rows make 200 lines on a CGA, 350 on an EGA and
  // 400 on an MCGA or VGA.
  const uint8_t cell = card == AdapterKind::VGA || card == AdapterKind::MCGA ? 16
                       : card == AdapterKind::EGA                            ? 14
                                                                             : 8;
  const uint8_t textPages = card == AdapterKind::CGA || card == AdapterKind::MCGA ? 4 : 8;
  using L = VideoLayout;
  if (IsColourCard(card)) {
    // Modes 0 and 1 have 40 columns, 2 and 3 have 80. The 40-column modes have eight 2 KB pages on
    // every colour card; only the 80-column page count depends on the card.
    if (mode <= 3) {
      const uint16_t cols = mode < 2 ? 40 : 80;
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
    // A page shows 80 * 350 = 28000 bytes of each plane and is spaced at 8000h, so two pages fill
    // the 64 KB address range.
    out = {mode, L::Planar, 640, 350, 80, 25, 8, 14, 80, 2, 0x8000, 0xA000, 0x8000};
    return true;
  }
  if (card == AdapterKind::VGA) {
    if (mode == kModeVga640x480) {
      out = {mode, L::Planar, 640, 480, 80, 30, 8, 16, 80, 1, 0x9600, 0xA000, 0x9600};
      return true;
    }
    if (extended && mode == kModeExt800x600) {
      // One page of 100 * 600 = 60000 bytes per plane still fits the 64 KB window without bank
      // switching. With 14-line cells 42 whole rows fit, covering 588 of the 600 lines.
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
  // A false return leaves out untouched, so callers must not read it.
  return false;
}

// A 6845-style CRT controller: an index port and a data port over its registers.
struct Crtc {
  uint8_t index = 0;
  uint8_t regs[32] = {};
  // The address is split over two registers, high byte first. In text modes it counts character
  // cells, in planar modes bytes.
  uint16_t Start() const { return uint16_t((regs[0x0C] << 8) | regs[0x0D]); }
  void SetStart(uint16_t v) {
    regs[0x0C] = uint8_t(v >> 8);
    regs[0x0D] = uint8_t(v);
  }
  // Counts cells from the start of text memory, not from the displayed page, so it must be doubled
  // to compare with a byte offset.
  uint16_t CursorAddress() const { return uint16_t((regs[0x0E] << 8) | regs[0x0F]); }
  void SetCursorAddress(uint16_t v) {
    regs[0x0E] = uint8_t(v >> 8);
    regs[0x0F] = uint8_t(v);
  }
};

struct Card {
  AdapterKind kind = AdapterKind::None;
  VideoModeInfo mode;
  Crtc crtc;
  // The page chosen through the BIOS. A Hercules graphics page is chosen through the ports instead
  // and leaves this field alone.
  uint8_t page = 0;
};

struct TextFont {
  // Zero marks a free slot, which FontFor skips and SetTextFont may fill.
  uint8_t height = 0;
  std::vector<uint8_t> glyphs;  // 256 * height
};

class VideoDevice : public Device {
 public:
  explicit VideoDevice(const MachineConfig& config);
  ~VideoDevice() override;

  // ---- state ----
  Card colour, mono;
  // Points at the colour or mono member of this same object, so the device must not be copied or
  // moved to another address. The constructor always sets it, even when the card it points at is
  // None.
  Card* active = nullptr;
  bool extended = false;
  // Allocated only for an EGA or VGA and null otherwise, so users must test it first.
  std::unique_ptr<PlanarMemory> planes;
  uint8_t palette[16] = {};
  uint8_t overscan = 0;
  uint8_t attrMode = 0x01, attrPlaneEnable = 0x0F, attrPanning = 0, attrColorSelect = 0;
  bool attrFlipFlop = false;  // false: the next write to 3C0h is an index
  uint8_t attrIndex = 0;
  DacColor dac[256];
  uint8_t dacWrite = 0, dacRead = 0, dacComponent = 0, dacMask = 0xFF;
  bool dacReading = false;
  uint8_t cgaModeControl = 0x29, cgaColorSelect = 0x30;
  uint8_t hercModeControl = 0x28, hercConfig = 0;
  // Counts reads of both status ports. The status bits are taken from this counter and not from a
  // clock, so programs that poll for a change see one after a fixed number of reads.
  uint32_t statusReads = 0;
  bool lastClearSkipped = false;
  std::array<TextFont, 3> fonts;  // heights 8, 14, 16 (any height goes in the free slot)

  // Screen version: a copy of what the last check saw.
  std::vector<uint8_t> seen, scratch;
  // Raised whenever something visible may have changed. It starts at 1 because ScreenVersion
  // returns 0 when there is no device.
  uint64_t version = 1;

  // ---- behaviour ----
  bool SetMode(uint8_t modeWithFlags);
  void SetHerculesRegisters();
  void ResetPalette(uint8_t mode);
  void WriteBdaForMode(const Card& c, bool keepMemory);
  void ClearMemory(const Card& c);
  bool SelectPage(uint8_t page);
  // A byte offset from the card's segment. The CRT controller needs half of it in text modes.
  uint32_t PageStart(const Card& c, uint8_t page) const { return uint32_t(page) * c.mode.pageBytes; }
  uint32_t DisplayStartOf(const Card& c) const;
  void SyncCursor();
  void Int10(Registers& r);
  void PaletteService(Registers& r);
  void VesaService(Registers& r);
  void Teletype(uint8_t ch, uint8_t page, uint8_t colour);
  void Scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
  uint32_t TextBase() const {
    return uint32_t(active->mode.segment) << 4;
  }
  uint16_t TextMask() const;
  void ColourLut(uint32_t lut[16]) const;
  const TextFont* FontFor(uint8_t height) const;
  void AttachPorts();
};

VideoDevice* g_video = nullptr;

VideoDevice::VideoDevice(const MachineConfig& config) {
  g_video = this;
  extended = config.extendedVga;
  AdapterKind first = config.adapter, second = config.secondAdapter;
  // A second card must be of the other kind (one colour, one monochrome): two of a kind
  // would answer at the same ports and memory, so the second is left out.
  for (AdapterKind k : {first, second}) {
    // The first adapter of each kind takes the place. With VGA followed by CGA the CGA is dropped;
    // with VGA followed by MDA both are kept.
    if (IsColourCard(k) && colour.kind == AdapterKind::None) colour.kind = k;
    else if (IsMonoCard(k) && mono.kind == AdapterKind::None) mono.kind = k;
  }
  if (HasPlanes(colour.kind)) planes = std::make_unique<PlanarMemory>();
  // The 64 EGA colours are repeated four times over the 256 registers, so palette values 0 to 3Fh
  // look the same through a VGA's DAC as on an EGA.
  for (int i = 0; i < 256; ++i) dac[i] = EgaColour(uint8_t(i & 63));
  std::memcpy(palette, kDefaultPalette, 16);
  Card* primary = IsMonoCard(first) ? &mono : IsColourCard(first) ? &colour : nullptr;
  // Reached when the first adapter is None: the second one then becomes primary, and with no card
  // at all active points at the empty mono card.
  if (!primary) primary = colour.kind != AdapterKind::None ? &colour : &mono;
  active = primary;
}

VideoDevice::~VideoDevice() {
  // The check keeps a newer device registered when an older one is destroyed after it.
  if (g_video == this) g_video = nullptr;
}

// The text memory size less one, for wrapping offsets: 4 KB on an MDA, 16 KB on a CGA or MCGA and
// 32 KB on the others.
uint16_t VideoDevice::TextMask() const {
  if (active == &mono) return mono.kind == AdapterKind::MDA ? 0x0FFF : 0x7FFF;
  return colour.kind == AdapterKind::CGA || colour.kind == AdapterKind::MCGA ? 0x3FFF : 0x7FFF;
}

// Gives a byte offset from the mode's segment for any card, shown or not, which is why it works
// from c and not from TextMask, whose answer depends on the active card.
uint32_t VideoDevice::DisplayStartOf(const Card& c) const {
  switch (c.mode.layout) {
    case VideoLayout::Planar:
      return c.crtc.Start();
    case VideoLayout::Herc2:
      // The upper page needs both the page bit of the mode control and the enable bit of the
      // configuration; with either one clear the lower page is shown.
      return (hercModeControl & 0x80) && (hercConfig & 0x02) ? 0x8000 : 0;
    case VideoLayout::Cga2:
      return 0;
    case VideoLayout::Text:
      // The register counts cells of two bytes, so 0800h means byte 1000h. On an MDA that wraps to
      // 0, because its memory ends at 0FFFh.
      return (uint32_t(c.crtc.Start()) * 2) & (&c == &mono ? (mono.kind == AdapterKind::MDA ? 0x0FFF : 0x7FFF)
                                                            : (colour.kind == AdapterKind::CGA ||
                                                               colour.kind == AdapterKind::MCGA
                                                                   ? 0x3FFF
                                                                   : 0x7FFF));
  }
  return 0;
}

void VideoDevice::ResetPalette(uint8_t mode) {
  if (colour.kind == AdapterKind::CGA) {
    cgaColorSelect = mode == kModeCga640 ? 0x3F : 0x30;
    // A CGA has neither palette registers nor a DAC, so the colour select register is all there is
    // to reset.
    return;
  }
  std::memcpy(palette, kDefaultPalette, 16);
  if (mode == kModeCga640) {
    palette[0] = 0;
    // The 640x200 mode has two colours: every index except 0 must show white, whichever planes
    // supply the set bits.
    for (int i = 1; i < 16; ++i) palette[i] = 0x3F;
  }
  overscan = 0;
  attrMode = mode <= 3 ? 0x08 : 0x01;  // text: blink; graphics
  attrPlaneEnable = 0x0F;
  attrPanning = 0;
  attrColorSelect = 0;
  for (int i = 0; i < 256; ++i) dac[i] = EgaColour(uint8_t(i & 63));
  dacMask = 0xFF;
}

void VideoDevice::ClearMemory(const Card& c) {
  Memory& m = Mem();
  const uint32_t base = uint32_t(c.mode.segment) << 4;
  switch (c.mode.layout) {
    case VideoLayout::Text: {
      const uint32_t size = c.mode.pageBytes * c.mode.pages;
      // Each cell is written as a word: the low byte 20h is a space and the high byte 07h the
      // normal attribute. Zero bytes would leave black on black, where later characters written
      // without an attribute could not be seen.
      for (uint32_t i = 0; i + 1 < size; i += 2) m.WriteW(base + i, 0x0720);
      break;
    }
    case VideoLayout::Cga2:
      m.Fill(base, 0, 0x4000);
      break;
    case VideoLayout::Herc2:
      // Both 32 KB pages are cleared, not just the one on display.
      m.Fill(base, 0, 0x10000);
      break;
    case VideoLayout::Planar:
      if (planes) std::memset(planes->bytes, 0, sizeof planes->bytes);
      break;
  }
}

void VideoDevice::WriteBdaForMode(const Card& c, bool keepMemory) {
  const uint16_t s = memmap::kBiosDataSeg;
  const VideoModeInfo& m = c.mode;
  PokeB(s, kBdaMode, m.mode);
  PokeW(s, kBdaColumns, m.columns);
  uint16_t regen = 0;
  ModeDef d;
  // A mode the table doesn't know for this card leaves the page size at 0.
  if (FindMode(c.kind, m.mode, extended, d)) regen = d.regenSize;
  PokeW(s, kBdaPageSize, regen);
  PokeW(s, kBdaPageStart, 0);
  // The eight cursor positions go back to the top left, in step with the cursor address that
  // SetMode has just set to 0.
  for (int p = 0; p < 8; ++p) PokeW(s, uint16_t(kBdaCursorPos + 2 * p), 0);
  PokeB(s, kBdaPage, 0);
  // Programs read the CRT controller's port from here to find the card in use, so it must follow
  // the active card.
  PokeW(s, kBdaCrtcPort, &c == &mono ? 0x3B4 : 0x3D4);
  PokeB(s, kBdaModeControl, &c == &mono ? 0x29 : (m.layout == VideoLayout::Text ? 0x29 : 0x1E));
  PokeB(s, kBdaColorSelect, &c == &mono ? 0x00 : (m.mode == kModeCga640 ? 0x3F : 0x30));
  if (c.kind == AdapterKind::EGA || c.kind == AdapterKind::VGA || c.kind == AdapterKind::MCGA) {
    PokeB(s, kBdaRows, uint8_t(m.rows - 1));
    PokeW(s, kBdaCharHeight, m.cellHeight);
    PokeB(s, kBdaEgaInfo, uint8_t(0x60 | (keepMemory ? 0x80 : 0)));
  }
}

// The mode is looked up before anything is changed, so a refused mode returns false and leaves the
// screen as it was. On success the card becomes the active one, its palette and registers are
// reset, and the BIOS data area is rewritten to match.
bool VideoDevice::SetMode(uint8_t modeWithFlags) {
  // Bit 7 of the mode number asks to keep the memory: 83h sets mode 3 without clearing the screen.
  const bool keep = modeWithFlags & 0x80;
  const uint8_t mode = modeWithFlags & 0x7F;
  // Mode 7 belongs to the monochrome card; every other mode to the colour card.
  Card* card = mode == kModeMonoText && mono.kind != AdapterKind::None ? &mono : &colour;
  ModeDef d;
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
    ResetPalette(mode);
    cgaModeControl = d.layout == VideoLayout::Text ? 0x29 : 0x1E;
  }
  // This has to follow the assignment of card->mode, because ClearMemory takes the segment, layout
  // and size from it.
  if (!keep) ClearMemory(*card);
  WriteBdaForMode(*card, keep);
  PokeW(memmap::kBiosDataSeg, kBdaCursorShape, 0x0607);
  ++version;
  return true;
}

// Port 3B8h / 3BFh: a Hercules card shows graphics when its configuration allows it and the
// mode control asks for it; the display page is bit 7 when the upper page is enabled.
void VideoDevice::SetHerculesRegisters() {
  const bool graphics = (hercModeControl & 0x02) && (hercConfig & 0x01);
  if (graphics) {
    // The description is built only on entering graphics. Later writes, such as a page flip,
    // change just the registers that DisplayStartOf reads, and the memory is not cleared.
    if (mono.mode.layout != VideoLayout::Herc2) {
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
      m.displayHeight = 540;
      mono.mode = m;
    }
    active = &mono;
  } else if (mono.mode.layout == VideoLayout::Herc2) {
    ModeDef d;
    // The result needs no check: callers come here only for a Hercules-type card, and FindMode
    // knows the monochrome text mode for each of those.
    FindMode(mono.kind, kModeMonoText, extended, d);
    mono.mode = InfoOf(d);
    active = &mono;
  }
  ++version;
}

bool VideoDevice::SelectPage(uint8_t page) {
  Card& c = *active;
  // Hercules graphics pages are switched by port 3B8h, not by the start address, so a BIOS page
  // change is refused there.
  if (page >= c.mode.pages || c.mode.layout == VideoLayout::Herc2) return false;
  c.page = page;
  const uint32_t start = PageStart(c, page);
  // The CRT controller counts cells in text modes. Page 1 of the 80-column mode starts at byte
  // 4096, so the register gets 2048 while the BIOS data area gets 4096.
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
  // Row is the high byte and column the low byte. On page 1 of an 80-column mode, row 2, column 5
  // gives 2048 + 160 + 5 = 2213.
  const uint32_t cell = PageStart(c, c.page) / 2 + (pos >> 8) * c.mode.columns + (pos & 0xFF);
  c.crtc.SetCursorAddress(uint16_t(cell));
}

// Moves a window of the active card's selected page and fills the freed rows with spaces in attr.
// The corners are inclusive; the lower right one is clipped to the screen, and a window that is
// then empty is ignored.
void VideoDevice::Scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left,
                         uint8_t bottom, uint8_t right) {
  Card& c = *active;
  if (c.mode.layout != VideoLayout::Text) return;
  const int cols = c.mode.columns, rows = c.mode.rows;
  bottom = uint8_t(std::min<int>(bottom, rows - 1));
  right = uint8_t(std::min<int>(right, cols - 1));
  if (top > bottom || left > right) return;
  const int height = bottom - top + 1;
  // Zero lines, or more than the window has, blanks the whole window: every source row then falls
  // outside it.
  const int n = lines == 0 || lines > height ? height : lines;
  Memory& m = Mem();
  const uint32_t base = TextBase() + PageStart(c, c.page);
  auto cellAt = [&](int row, int col) { return base + uint32_t(row * cols + col) * 2; };
  // Rows are visited in the direction of the scroll so that each source row is read before it is
  // overwritten. Scrolling rows 0 to 24 up by one copies 1 to 0, then 2 to 1, and blanks 24 last.
  for (int i = 0; i < height; ++i) {
    const int row = up ? top + i : bottom - i;
    const int from = up ? row + n : row - n;
    const bool blank = up ? from > bottom : from < top;
    for (int col = left; col <= right; ++col)
      m.WriteW(cellAt(row, col),
               blank ? uint16_t((attr << 8) | 0x20) : m.ReadW(cellAt(from, col)));
  }
}

// Writes one character at the BIOS cursor of the page and moves that cursor. Backspace, carriage
// return and line feed only move it. The colour argument is ignored, because a text cell keeps the
// attribute it already has.
void VideoDevice::Teletype(uint8_t ch, uint8_t page, uint8_t) {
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
      // Backspace stops at the first column and erases nothing; it does not go back to the
      // previous row.
      if (col > 0) --col;
      break;
    case 0x0D:
      col = 0;
      break;
    case 0x0A:
      ++row;
      break;
    default: {
      const uint32_t at =
          TextBase() + PageStart(c, page) + uint32_t(std::min(row, rows - 1) * cols + col) * 2;
      Mem().WriteB(at, ch);
      ++col;
      if (col >= cols) {
        col = 0;
        ++row;
      }
    }
  }
  if (row >= rows) {
    // Scroll the page up one line with the attribute of the cell at the cursor.
    const uint8_t attr = Mem().ReadB(TextBase() + PageStart(c, page) +
                                     uint32_t((rows - 1) * cols + col) * 2 + 1);
    const uint8_t savedPage = c.page;
    // Scroll works on the card's current page, so the target page is put there for the call and
    // the real one restored afterwards. Without the restore the cursor and later calls would
    // follow the wrong page.
    c.page = page;
    Scroll(true, 1, attr, 0, 0, uint8_t(rows - 1), uint8_t(cols - 1));
    c.page = savedPage;
    row = rows - 1;
  }
  PokeW(memmap::kBiosDataSeg, posAt, uint16_t((row << 8) | col));
  // A hidden page's position is only stored; the hardware cursor moves just for the selected page.
  if (page == c.page) SyncCursor();
}

void VideoDevice::PaletteService(Registers& r) {
  const AdapterKind k = colour.kind;
  const bool ega = k == AdapterKind::EGA, vga = k == AdapterKind::VGA, mcga = k == AdapterKind::MCGA;
  Memory& m = Mem();
  const uint32_t table = FarPtr(r.es, r.dx).Linear();
  // Services the card lacks return with registers and version untouched: the palette group needs
  // an EGA or VGA, reading it back a VGA, and the DAC group a VGA or MCGA. A case that breaks
  // reaches the version bump at the end.
  switch (r.al()) {
    case 0x00:  // one palette register (BL) := BH
      if (!(ega || vga)) return;
      if (r.bl() < 16) palette[r.bl()] = r.bh() & 0x3F;
      else if (r.bl() == 0x11) overscan = r.bh();
      break;
    case 0x01:  // overscan := BH
      if (!(ega || vga)) return;
      overscan = r.bh();
      break;
    case 0x02:  // 16 palette registers and the overscan from ES:DX
      if (!(ega || vga)) return;
      // The table is 17 bytes long: sixteen palette values cut to 6 bits, then the overscan.
      for (int i = 0; i < 16; ++i) palette[i] = m.ReadB(table + i) & 0x3F;
      overscan = m.ReadB(table + 16);
      break;
    case 0x03:  // BL 0: intensity, 1: blink
      if (!(ega || vga)) return;
      attrMode = uint8_t(r.bl() ? attrMode | 0x08 : attrMode & ~0x08);
      break;
    case 0x07:
      if (!vga) return;
      if (r.bl() < 16) r.set_bh(palette[r.bl()]);
      break;
    case 0x08:
      if (!vga) return;
      r.set_bh(overscan);
      break;
    case 0x09:
      if (!vga) return;
      for (int i = 0; i < 16; ++i) m.WriteB(table + i, palette[i]);
      m.WriteB(table + 16, overscan);
      break;
    case 0x10:  // DAC register BX := DH, CH, CL
      if (!(vga || mcga)) return;
      if (r.bx < 256) dac[r.bx] = {uint8_t(r.dh() & 63), uint8_t(r.ch() & 63), uint8_t(r.cl() & 63)};
      break;
    case 0x12:  // CX DAC registers from BX, three bytes each at ES:DX
      if (!(vga || mcga)) return;
      // The count is clipped at the last register, so BX = 250 with CX = 10 loads only 250 to 255.
      // Registers do not wrap to 0, and the table index still starts at 0.
      for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i)
        dac[r.bx + i] = {uint8_t(m.ReadB(table + 3 * i) & 63), uint8_t(m.ReadB(table + 3 * i + 1) & 63),
                         uint8_t(m.ReadB(table + 3 * i + 2) & 63)};
      break;
    case 0x15:
      if (!(vga || mcga)) return;
      if (r.bx < 256) {
        r.set_dh(dac[r.bx].r);
        r.set_ch(dac[r.bx].g);
        r.set_cl(dac[r.bx].b);
      }
      break;
    case 0x17:
      if (!(vga || mcga)) return;
      for (uint32_t i = 0; i < r.cx && r.bx + i < 256; ++i) {
        m.WriteB(table + 3 * i, dac[r.bx + i].r);
        m.WriteB(table + 3 * i + 1, dac[r.bx + i].g);
        m.WriteB(table + 3 * i + 2, dac[r.bx + i].b);
      }
      break;
    default:
      return;
  }
  ++version;
}

void VideoDevice::VesaService(Registers& r) {
  Memory& m = Mem();
  const uint32_t buf = FarPtr(r.es, r.di).Linear();
  switch (r.al()) {
    case 0x00: {  // controller information
      m.Fill(buf, 0, 256);
      m.Write(buf, "VESA", 4);
      m.WriteW(buf + 4, 0x0102);
      // The string and the mode list are given as far pointers into the video BIOS segment, where
      // InstallVideo has written them.
      m.WriteD(buf + 6, FarPtr(memmap::kVideoBiosSeg, kVesaOemOfs).Packed());
      m.WriteD(buf + 10, 0);
      m.WriteD(buf + 14, FarPtr(memmap::kVideoBiosSeg, kVesaModesOfs).Packed());
      m.WriteW(buf + 18, 4);  // 256 KB in 64 KB units
      // AL = 4Fh says that the function exists and AH = 0 that it succeeded; 014Fh reports
      // failure.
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
      // Bit 15 is a flag and must be masked off before comparing. With BX = 8102h the mode is
      // 102h, and the flag is passed on to SetMode as bit 7.
      if ((r.bx & 0x7FFF) == kVesa800x600 || (r.bx & 0x7FFF) < 0x100) {
        const uint8_t mode = (r.bx & 0x7FFF) == kVesa800x600 ? kModeExt800x600 : uint8_t(r.bx);
        r.ax = SetMode(uint8_t(mode | ((r.bx & 0x8000) ? 0x80 : 0))) ? 0x004F : 0x014F;
      } else {
        r.ax = 0x014F;
      }
      return;
    case 0x03:
      // The extended mode is reported under its VESA number so that a caller can save it and hand
      // it back to function 02h; other modes keep their own number.
      r.bx = active->mode.mode == kModeExt800x600 ? kVesa800x600 : active->mode.mode;
      r.ax = 0x004F;
      return;
    default:
      r.ax = 0x014F;
  }
}

// The BIOS video interrupt: AH selects the function, and results go back in the registers. An
// unknown function, or one the card's BIOS would not have, leaves the registers alone, which is
// how programs detect its absence.
void VideoDevice::Int10(Registers& r) {
  const bool egaBios = colour.kind == AdapterKind::EGA || colour.kind == AdapterKind::VGA;
  const bool dccBios = colour.kind == AdapterKind::VGA || colour.kind == AdapterKind::MCGA;
  const uint16_t s = memmap::kBiosDataSeg;
  Card& c = *active;
  const bool text = c.mode.layout == VideoLayout::Text;
  switch (r.ah()) {
    case 0x00:
      SetMode(r.al());
      return;
    case 0x01:  // cursor shape CH (start, bit 5 off), CL (end)
      // The caller's values are stored before scaling, so function 03h returns exactly what was
      // set.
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
      if (r.bh() == c.page) SyncCursor();
      return;
    case 0x03:
      r.dx = PeekW(s, uint16_t(kBdaCursorPos + 2 * (r.bh() & 7)));
      r.cx = PeekW(s, kBdaCursorShape);
      return;
    case 0x05:
      SelectPage(r.al());
      return;
    case 0x06:
    case 0x07:
      Scroll(r.ah() == 0x06, r.al(), r.bh(), r.ch(), r.cl(), r.dh(), r.dl());
      return;
    case 0x08:
    case 0x09:
    case 0x0A: {
      if (!text || r.bh() >= c.mode.pages) return;
      const uint16_t pos = PeekW(s, uint16_t(kBdaCursorPos + 2 * (r.bh() & 7)));
      const uint32_t cell = uint32_t((pos >> 8) * c.mode.columns + (pos & 0xFF));
      const uint32_t cells = uint32_t(c.mode.columns) * c.mode.rows;
      const uint32_t at = TextBase() + PageStart(c, r.bh());
      if (r.ah() == 0x08) {
        // One word read gives both results: the character in AL and the attribute in AH. A cursor
        // outside the page leaves AX unchanged.
        if (cell < cells) r.ax = Mem().ReadW(at + cell * 2);
        return;
      }
      // Writes CX copies without moving the cursor, running on over row ends but stopping at the
      // end of the page. Function 0Ah leaves the attributes alone.
      for (uint32_t i = 0; i < r.cx && cell + i < cells; ++i) {
        Mem().WriteB(at + (cell + i) * 2, r.al());
        if (r.ah() == 0x09) Mem().WriteB(at + (cell + i) * 2 + 1, r.bl());
      }
      return;
    }
    case 0x0B:  // CGA colour select: BH 0 sets the background (foreground in 640x200)
      if (r.bh() != 0) return;
      if (colour.kind == AdapterKind::CGA) {
        cgaColorSelect = uint8_t((cgaColorSelect & 0xF0) | (r.bl() & 0x0F));
      } else if (egaBios && active == &colour) {
        if (c.mode.mode == kModeCga640) {
          // Bit 3 of BL, the intensity, moves to bit 4 of the palette value, so BL = 0Fh gives
          // 17h. Index 0, the background, stays as it is.
          for (int i = 1; i < 16; ++i) palette[i] = uint8_t(((r.bl() & 8) << 1) | (r.bl() & 7));
        } else {
          overscan = r.bl() & 0x0F;
        }
      }
      PokeB(s, kBdaColorSelect, uint8_t((PeekB(s, kBdaColorSelect) & 0xF0) | (r.bl() & 0x0F)));
      ++version;
      return;
    case 0x0E:
      // The page comes from the BIOS data area and not from BH, so output goes to the page last
      // selected.
      Teletype(r.al(), PeekB(s, kBdaPage), r.bl());
      return;
    case 0x0F: {
      uint8_t mode = PeekB(s, kBdaMode);
      // If mode 3 was set with its memory kept, this returns 83h, as the caller had asked for it.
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
      if (dccBios && r.al() == 0x00) {
        auto code = [this](const Card& k) -> uint8_t {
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
        const Card& other = active == &colour ? mono : colour;
        // AL = 1Ah tells the caller that the function is supported. BL describes the card on
        // screen and BH the other one, with 0 for no card.
        r.set_al(0x1A);
        r.set_bl(code(*active));
        r.set_bh(code(other));
      } else if (dccBios && r.al() == 0x01) {
        r.set_al(0x1A);
      }
      return;
    case 0x4F:
      if (colour.kind == AdapterKind::VGA && extended) VesaService(r);
      return;
    default:
      return;
  }
}

void VideoDevice::AttachPorts() {
  // Both cards have the same index and data port pair at different bases, so one helper serves
  // both. The handlers hold a pointer into this device, which must therefore outlive them.
  auto attachCrtc = [this](uint16_t base, Card* card) {
    AttachPort(base, [card](uint16_t) { return card->crtc.index; },
               [card](uint16_t, uint8_t v) { card->crtc.index = v; });
    AttachPort(uint16_t(base + 1),
               [card](uint16_t) { return card->crtc.index < 32 ? card->crtc.regs[card->crtc.index] : uint8_t(0xFF); },
               [this, card](uint16_t, uint8_t v) {
                 if (card->crtc.index < 32) card->crtc.regs[card->crtc.index] = v;
                 // Registers 0Ah to 0Fh hold the cursor shape, display start and cursor address,
                 // the ones the renderer uses; writes to the others need no redraw.
                 if (card->crtc.index >= 0x0A && card->crtc.index <= 0x0F) ++version;
               });
  };
  if (colour.kind != AdapterKind::None) {
    attachCrtc(0x3D4, &colour);
    // Status: display enable (bit 0) and vertical retrace (bit 3) change as the beam runs;
    // reading it also resets the attribute controller's index/data flip-flop.
    AttachPort(0x3DA, [this](uint16_t) {
      ++statusReads;
      attrFlipFlop = false;
      // Bit 0 flips on every read and bit 3 every sixteen, so loops that wait for either level to
      // appear or go away come to an end.
      return uint8_t(((statusReads & 1) ? 0x01 : 0) | ((statusReads >> 4) & 1 ? 0x08 : 0));
    }, nullptr);
    if (colour.kind == AdapterKind::CGA) {
      AttachPort(0x3D8, nullptr, [this](uint16_t, uint8_t v) { cgaModeControl = v; });
      AttachPort(0x3D9, nullptr, [this](uint16_t, uint8_t v) {
        cgaColorSelect = v;
        ++version;
      });
    }
  }
  if (HasPlanes(colour.kind)) {
    const bool vga = colour.kind == AdapterKind::VGA;
    AttachPort(0x3C0, vga ? PortReader([this](uint16_t) { return attrIndex; }) : PortReader(),
               [this](uint16_t, uint8_t v) {
                 // Port 3C0h takes index and data in turn. A program reads 3DAh first to be sure
                 // that its next write is an index.
                 if (!attrFlipFlop) {
                   attrIndex = v & 0x3F;
                 } else {
                   // Bit 5 is kept in the stored index but does not take part in choosing the
                   // register, so 20h selects palette register 0.
                   const uint8_t i = attrIndex & 0x1F;
                   if (i < 16) palette[i] = v & 0x3F;
                   else if (i == 0x10) attrMode = v;
                   else if (i == 0x11) overscan = v;
                   else if (i == 0x12) attrPlaneEnable = v & 0x0F;
                   else if (i == 0x13) attrPanning = v & 0x0F;
                   else if (i == 0x14) attrColorSelect = v & 0x0F;
                   ++version;
                 }
                 attrFlipFlop = !attrFlipFlop;
               });
    if (vga) {
      AttachPort(0x3C1, [this](uint16_t) -> uint8_t {
        const uint8_t i = attrIndex & 0x1F;
        if (i < 16) return palette[i];
        if (i == 0x10) return attrMode;
        if (i == 0x11) return overscan;
        if (i == 0x12) return attrPlaneEnable;
        if (i == 0x13) return attrPanning;
        if (i == 0x14) return attrColorSelect;
        return 0;
      }, nullptr);
    }
  }
  if (colour.kind == AdapterKind::VGA || colour.kind == AdapterKind::MCGA) {
    AttachPort(0x3C6, [this](uint16_t) { return dacMask; },
               [this](uint16_t, uint8_t v) { dacMask = v; });
    AttachPort(0x3C7, [this](uint16_t) { return uint8_t(dacReading ? 0x03 : 0x00); },
               [this](uint16_t, uint8_t v) {
                 dacRead = v;
                 dacComponent = 0;
                 dacReading = true;
               });
    AttachPort(0x3C8, [this](uint16_t) { return dacWrite; },
               [this](uint16_t, uint8_t v) {
                 dacWrite = v;
                 dacComponent = 0;
                 dacReading = false;
               });
    AttachPort(0x3C9, [this](uint16_t) -> uint8_t {
      const DacColor& c = dac[dacRead];
      const uint8_t v = dacComponent == 0 ? c.r : dacComponent == 1 ? c.g : c.b;
      // Red, green and blue are read in turn, and the register number advances after the third.
      // Being a byte, it wraps from 255 to 0.
      if (++dacComponent == 3) {
        dacComponent = 0;
        ++dacRead;
      }
      return v;
    }, [this](uint16_t, uint8_t v) {
      // Each component takes effect as it is written, before the other two arrive. Writing to 3C8h
      // or 3C7h starts again at red.
      DacColor& c = dac[dacWrite];
      (dacComponent == 0 ? c.r : dacComponent == 1 ? c.g : c.b) = v & 63;
      if (++dacComponent == 3) {
        dacComponent = 0;
        ++dacWrite;
      }
      ++version;
    });
  }
  if (mono.kind != AdapterKind::None) {
    attachCrtc(0x3B4, &mono);
    const bool herc = IsHercules(mono.kind);
    // Status: bit 0 horizontal drive, bit 3 video; a Hercules card also shows its vertical
    // retrace in bit 7 (an MDA keeps bit 7 still) and its model in bits 4-6.
    const uint8_t id = mono.kind == AdapterKind::HerculesPlus ? 0x10
                       : mono.kind == AdapterKind::InColor    ? 0x50
                       : herc                                 ? 0x00
                                                              : 0x70;
    AttachPort(0x3BA, [this, herc, id](uint16_t) {
      ++statusReads;
      // Bit 0 flips on every read and bit 3 every second one.
      uint8_t v = uint8_t(id | (statusReads & 1) | ((statusReads >> 1) & 1 ? 0x08 : 0));
      // On a Hercules bit 7 flips every eight reads. Programs tell the card from an MDA by seeing
      // that bit change.
      if (herc) v = uint8_t(v | ((statusReads >> 3) & 1 ? 0x80 : 0));
      else v |= 0x80;
      return v;
    }, nullptr);
    AttachPort(0x3B8, nullptr, [this, herc](uint16_t, uint8_t v) {
      hercModeControl = v;
      // On a plain MDA the value is only stored, since it has no graphics mode to switch to.
      if (herc) SetHerculesRegisters();
    });
    if (herc) {
      AttachPort(0x3BF, nullptr, [this](uint16_t, uint8_t v) {
        hercConfig = v & 0x03;
        SetHerculesRegisters();
      });
    }
  }
}

const TextFont* VideoDevice::FontFor(uint8_t height) const {
  const TextFont* best = nullptr;
  for (const TextFont& f : fonts) {
    if (!f.height) continue;
    if (f.height == height) return &f;
    if (f.height < height && (!best || f.height > best->height)) best = &f;
  }
  if (!best)  // only taller fonts: take the smallest, cut to the cell
    for (const TextFont& f : fonts)
      if (f.height && (!best || f.height < best->height)) best = &f;
  return best;
}

// Gives the RGB colour for each 4-bit pixel or text attribute value on the active card. RenderText
// makes its own table for the monochrome card because it needs two brightness levels.
void VideoDevice::ColourLut(uint32_t lut[16]) const {
  const Card& c = *active;
  if (&c == &mono) {
    lut[0] = 0;
    for (int i = 1; i < 16; ++i) lut[i] = kMonoPixel;
    return;
  }
  switch (colour.kind) {
    case AdapterKind::CGA:
      for (int i = 0; i < 16; ++i) lut[i] = CgaColour(uint8_t(i));
      if (c.mode.layout == VideoLayout::Cga2) {
        lut[0] = 0;
        // In 640x200 the colour select register sets the foreground, while the background stays
        // black.
        lut[1] = CgaColour(cgaColorSelect & 15);
      }
      return;
    case AdapterKind::MCGA:
      for (int i = 0; i < 16; ++i) lut[i] = CgaColour(uint8_t(i));
      if (c.mode.layout == VideoLayout::Cga2) lut[1] = 0xFFFFFF;
      return;
    case AdapterKind::EGA:
      // An EGA has no DAC: the palette value itself encodes the colour.
      for (int i = 0; i < 16; ++i) lut[i] = Rgb6(EgaColour(palette[i]));
      return;
    default:
      for (int i = 0; i < 16; ++i) {
        const uint8_t p = palette[i & attrPlaneEnable];  // planes switched off read as 0
        // Bits 2 and 3 of the colour select register become bits 6 and 7 of the DAC index. With
        // colour select 04h and palette value 14h the index is 54h, before the DAC mask is
        // applied.
        lut[i] = Rgb6(dac[uint8_t(((attrColorSelect & 0x0C) << 4) | (p & 0x3F)) & dacMask]);
      }
  }
}

// Bytes 0..255 spread to one byte per pixel (bit 7 first), for combining four planes.
struct SpreadTable {
  uint64_t v[256];
  constexpr SpreadTable() : v() {
    for (int b = 0; b < 256; ++b) {
      uint64_t x = 0;
      for (int i = 0; i < 8; ++i)
        if (b & (0x80 >> i)) x |= uint64_t(1) << (8 * i);
      v[b] = x;
    }
  }
};
constexpr SpreadTable kSpread;

}  // namespace

// ---- Installation ---------------------------------------------------------------------------

void InstallVideo(Machine& m) {
  auto dev = std::make_unique<VideoDevice>(m.config());
  // The raw pointer stays valid after the move, because moving the unique_ptr hands over ownership
  // without relocating the device.
  VideoDevice* v = dev.get();
  m.AddDevice(std::move(dev));
  v->AttachPorts();
  // The strings the VESA information block points at.
  Mem().Write(FarPtr(memmap::kVideoBiosSeg, kVesaOemOfs).Linear(), "Pane VGA", 9);
  Mem().WriteW(FarPtr(memmap::kVideoBiosSeg, kVesaModesOfs).Linear(), kVesa800x600);
  // FFFFh ends the mode list after its single entry.
  Mem().WriteW(FarPtr(memmap::kVideoBiosSeg, kVesaModesOfs + 2).Linear(), 0xFFFF);
  // The equipment word's initial video mode: 80x25 colour, or monochrome.
  const uint16_t eq = PeekW(memmap::kBiosDataSeg, kBdaEquipment);
  const bool monoFirst = v->active == &v->mono;
  // Bits 4 and 5 of the equipment word hold the initial mode: 30h for monochrome, 20h for
  // 80-column colour. The other bits are preserved.
  PokeW(memmap::kBiosDataSeg, kBdaEquipment, uint16_t((eq & ~0x30) | (monoFirst ? 0x30 : 0x20)));
  if (v->colour.kind == AdapterKind::EGA || v->colour.kind == AdapterKind::VGA) {
    PokeB(memmap::kBiosDataSeg, kBdaEgaSwitches, 0xF9);
    PokeB(memmap::kBiosDataSeg, kBdaVgaFlags, 0x51);
  }
  // Both cards start in their text mode; the primary one is shown.
  Card* primary = v->active;
  // SetMode makes its card active and rewrites the BIOS data area, so the secondary card is set
  // first and the primary last. The primary is remembered beforehand because active changes on the
  // way.
  if (v->colour.kind != AdapterKind::None && primary != &v->colour) v->SetMode(kModeText80);
  if (v->mono.kind != AdapterKind::None && primary != &v->mono) v->SetMode(kModeMonoText);
  if (primary->kind != AdapterKind::None)
    v->SetMode(primary == &v->mono ? kModeMonoText : kModeText80);
  // Without any card the interrupt vector is left as it was.
  if (v->colour.kind != AdapterKind::None || v->mono.kind != AdapterKind::None) {
    SetIntVec(0x10, InstallRoutine(CodeArea::Bios, [v](Registers& r) { v->Int10(r); }));
  }
}

// ---- The interface --------------------------------------------------------------------------

PlanarMemory* VgaPlanes() { return g_video ? g_video->planes.get() : nullptr; }

// The cast to unsigned turns a negative plane number into a huge one, so a single comparison
// rejects both ends.
uint8_t* VgaPlane(int p) {
  PlanarMemory* pm = VgaPlanes();
  return pm && unsigned(p) < kPlaneCount ? pm->bytes[p] : nullptr;
}

// Refers to the live mode of the active card, so its contents may change with the next mode set;
// copy it to keep it. Without a device a static empty mode is returned, so the reference is always
// valid.
const VideoModeInfo& CurrentVideoMode() {
  static const VideoModeInfo kNone{};
  return g_video && g_video->active ? g_video->active->mode : kNone;
}

uint8_t ActiveVideoPage() {
  if (!g_video || !g_video->active) return 0;
  const Card& c = *g_video->active;
  // Here the page follows from the Hercules registers, since the page field is not used in that
  // mode.
  if (c.mode.layout == VideoLayout::Herc2) return g_video->DisplayStartOf(c) ? 1 : 0;
  return c.page;
}

uint32_t DisplayStart() {
  return g_video && g_video->active ? g_video->DisplayStartOf(*g_video->active) : 0;
}

uint8_t PaletteRegister(int index) {
  return g_video && unsigned(index) < 16 ? g_video->palette[index] : 0;
}
uint8_t OverscanRegister() { return g_video ? g_video->overscan : 0; }
DacColor DacRegister(int index) {
  return g_video && unsigned(index) < 256 ? g_video->dac[index] : DacColor{};
}
void SetPaletteRegister(int index, uint8_t value) {
  if (!g_video || unsigned(index) >= 16) return;
  // Cut to the 6 bits an EGA palette value has, as the port and BIOS paths do.
  g_video->palette[index] = value & 0x3F;
  ++g_video->version;
}
void SetDacRegister(int index, DacColor c) {
  if (!g_video || unsigned(index) >= 256) return;
  g_video->dac[index] = {uint8_t(c.r & 63), uint8_t(c.g & 63), uint8_t(c.b & 63)};
  ++g_video->version;
}

int32_t MonoRowOffset(uint16_t y, uint8_t page) {
  const VideoModeInfo& m = CurrentVideoMode();
  if (y >= m.height || page >= m.pages) return -1;
  if (m.layout == VideoLayout::Cga2) return (y & 1) * 0x2000 + (y >> 1) * 80;
  if (m.layout == VideoLayout::Herc2) return page * 0x8000 + (y & 3) * 0x2000 + (y >> 2) * 90;
  return -1;
}

namespace {
// The bytes a two-colour mode's card decodes from its segment.
uint32_t MonoLimit(const VideoModeInfo& m) {
  if (m.layout == VideoLayout::Cga2) return 0x4000;
  if (m.layout == VideoLayout::Herc2) return 0x10000;
  return 0;
}
}  // namespace

uint8_t MonoReadByte(uint32_t ofs) {
  const VideoModeInfo& m = CurrentVideoMode();
  // Offsets past the card's memory read as 0 and writes there are dropped, as happens in any mode
  // whose limit is 0.
  if (ofs >= MonoLimit(m)) return 0;
  return Mem().ReadB((uint32_t(m.segment) << 4) + ofs);
}

void MonoWriteByte(uint32_t ofs, uint8_t v) {
  const VideoModeInfo& m = CurrentVideoMode();
  if (ofs >= MonoLimit(m)) return;
  // No version bump is needed: ScreenVersion compares the memory itself.
  Mem().WriteB((uint32_t(m.segment) << 4) + ofs, v);
}

void SetTextFont(uint8_t cellHeight, const uint8_t* glyphs) {
  if (!g_video || !glyphs || cellHeight == 0 || cellHeight > 32) return;
  auto& fonts = g_video->fonts;
  TextFont* slot = nullptr;
  for (TextFont& f : fonts)
    if (f.height == cellHeight) slot = &f;
  if (!slot)
    for (TextFont& f : fonts)
      if (!f.height && !slot) slot = &f;
  if (!slot) slot = &fonts[2];
  slot->height = cellHeight;
  slot->glyphs.assign(glyphs, glyphs + 256 * cellHeight);
  ++g_video->version;
}

void VideoTeletype(uint8_t ch) {
  if (!g_video || !g_video->active) return;
  // The page is the card's own selected one. The 7 is a placeholder for the colour argument, which
  // Teletype does not use.
  g_video->Teletype(ch, g_video->active->page, 7);
}

// ---- Rendering ------------------------------------------------------------------------------

ScreenFrame CurrentScreenFrame() {
  ScreenFrame f;
  if (!g_video || !g_video->active || g_video->active->kind == AdapterKind::None) return f;
  const VideoModeInfo& m = g_video->active->mode;
  f.width = m.width;
  f.height = m.height;
  f.displayWidth = m.displayWidth;
  f.displayHeight = m.displayHeight;
  return f;
}

namespace {

void RenderPlanar(const VideoDevice& v, const VideoModeInfo& m, uint32_t* dst, std::size_t pitch) {
  uint32_t lut[16];
  v.ColourLut(lut);
  const uint8_t* p0 = v.planes->bytes[0];
  const uint8_t* p1 = v.planes->bytes[1];
  const uint8_t* p2 = v.planes->bytes[2];
  const uint8_t* p3 = v.planes->bytes[3];
  const uint32_t start = v.DisplayStartOf(*v.active);
  const int bytes = m.width / 8;
  for (int y = 0; y < m.height; ++y) {
    uint32_t* out = dst + std::size_t(y) * pitch;
    uint32_t ofs = start + uint32_t(y) * m.bytesPerRow;
    for (int b = 0; b < bytes; ++b, ++ofs) {
      // Without the mask, a start address near the end of the plane would read beyond it.
      const uint32_t o = ofs & 0xFFFF;  // the CRT controller's addresses wrap in the plane
      const uint64_t ix = kSpread.v[p0[o]] | (kSpread.v[p1[o]] << 1) | (kSpread.v[p2[o]] << 2) |
                          (kSpread.v[p3[o]] << 3);
      for (int i = 0; i < 8; ++i) out[i] = lut[(ix >> (8 * i)) & 0x0F];
      out += 8;
    }
  }
}

void RenderMono(const VideoModeInfo& m, uint32_t start, const uint32_t lut[2], uint32_t* dst,
                std::size_t pitch) {
  const uint8_t* base = Mem().Data() + (uint32_t(m.segment) << 4);
  const bool herc = m.layout == VideoLayout::Herc2;
  const int bytes = m.width / 8;
  for (int y = 0; y < m.height; ++y) {
    const uint32_t row = herc ? start + (y & 3) * 0x2000 + (y >> 2) * 90
                              : (y & 1) * 0x2000 + (y >> 1) * 80;
    uint32_t* out = dst + std::size_t(y) * pitch;
    for (int b = 0; b < bytes; ++b) {
      // The leftmost pixel is bit 7. The offset is kept within 64 KB of the segment.
      const uint8_t bits = base[(row + b) & 0xFFFF];
      for (int i = 0; i < 8; ++i) out[i] = lut[(bits >> (7 - i)) & 1];
      out += 8;
    }
  }
}

void RenderText(const VideoDevice& v, const VideoModeInfo& m, uint32_t* dst, std::size_t pitch) {
  const Card& c = *v.active;
  const bool monoCard = &c == &v.mono;
  uint32_t lut[16];
  if (monoCard) {
    // Attributes choose between off, normal and bright; index 8 is bright too, though RenderText
    // reads only entries 7 and 15.
    for (int i = 0; i < 16; ++i) lut[i] = i == 0 ? 0 : (i & 8) ? kMonoBright : kMonoNormal;
  } else {
    v.ColourLut(lut);
  }
  const bool blink = monoCard || v.colour.kind == AdapterKind::CGA ||
                     v.colour.kind == AdapterKind::MCGA || (v.attrMode & 0x08);
  const uint8_t* base = Mem().Data() + (uint32_t(m.segment) << 4);
  const uint16_t mask = v.TextMask();
  const uint32_t start = v.DisplayStartOf(c);
  const int cw = m.cellWidth, ch = m.cellHeight;
  const TextFont* font = v.FontFor(uint8_t(ch));
  const int fh = font ? std::min<int>(font->height, ch) : 0;
  const int top = font ? (ch - fh) / 2 : 0;
  // The cursor: its cell and lines, when enabled and on this page.
  const uint32_t cursor = uint32_t(c.crtc.CursorAddress()) * 2;
  const bool cursorOn = !(c.crtc.regs[0x0A] & 0x20);
  const int curStart = c.crtc.regs[0x0A] & 0x1F, curEnd = c.crtc.regs[0x0B] & 0x1F;
  for (int row = 0; row < m.rows; ++row) {
    for (int col = 0; col < m.columns; ++col) {
      const uint32_t at = (start + uint32_t(row * m.columns + col) * 2) & mask;
      const uint8_t chr = base[at];
      const uint8_t attr = base[(at + 1) & mask];
      uint32_t fg, bg;
      bool underline = false;
      if (monoCard) {
        // Intensity and blink are dropped first, so that 70h, 78h, F0h and F8h are all treated as
        // reverse video and the blank attributes as blank.
        const uint8_t a = attr & 0x77;
        fg = bg = 0;
        if (a == 0x70) {  // reverse video
          bg = kMonoNormal;
        } else if (a != 0x00) {  // 00h, 08h, 80h, 88h show nothing
          fg = lut[(attr & 0x08) | 7];
          underline = (attr & 0x07) == 0x01;
        }
      } else {
        fg = lut[attr & 0x0F];
        // With blinking on, bit 7 of the attribute means blink and leaves eight backgrounds; with
        // it off, all sixteen are available. A blinking cell is drawn steadily.
        bg = lut[blink ? (attr >> 4) & 7 : attr >> 4];
      }
      const bool cursorHere = cursorOn && at == (cursor & mask);
      for (int line = 0; line < ch; ++line) {
        uint8_t bits = 0;
        if (font) {
          const int fl = line - top;
          // Glyphs are stored one after another at the font's full height, so the step is
          // font->height even when fewer lines are drawn. Lines outside the centred glyph stay
          // empty.
          if (fl >= 0 && fl < fh) bits = font->glyphs[std::size_t(chr) * font->height + fl];
        } else if (chr != 0 && chr != 0x20 && chr != 0xFF) {
          // With no font loaded a visible character is drawn as a hollow box, so the layout of the
          // text can still be seen; 00h, space and FFh stay blank.
          bits = line == 1 || line == ch - 2 ? 0x7E : (line > 1 && line < ch - 2 ? 0x42 : 0);
        }
        if (underline && line == ch - 1) bits = 0xFF;
        // The cursor is applied last and covers glyph and underline with the foreground colour. A
        // start line greater than the end line shows no cursor.
        if (cursorHere && line >= curStart && line <= curEnd) bits = 0xFF;
        uint32_t* out = dst + std::size_t(row * ch + line) * pitch + std::size_t(col) * cw;
        for (int i = 0; i < 8; ++i) out[i] = (bits >> (7 - i)) & 1 ? fg : bg;
        if (cw == 9) out[8] = (chr >= 0xC0 && chr <= 0xDF && (bits & 1)) ? fg : bg;
      }
    }
  }
}

}  // namespace

ScreenFrame RenderScreen(uint32_t* dst, std::size_t pitch) {
  const ScreenFrame f = CurrentScreenFrame();
  if (!f.width) return f;
  // A pitch smaller than the width would let rows overlap, so nothing is drawn and an empty frame
  // tells the caller.
  if (!dst || pitch < f.width) return ScreenFrame{};
  const VideoDevice& v = *g_video;
  const VideoModeInfo& m = v.active->mode;
  switch (m.layout) {
    case VideoLayout::Planar:
      if (v.planes) RenderPlanar(v, m, dst, pitch);
      break;
    case VideoLayout::Cga2:
    case VideoLayout::Herc2: {
      uint32_t lut16[16];
      v.ColourLut(lut16);
      // Only entries 0 and 1 matter with one bit per pixel: background and foreground.
      const uint32_t lut[2] = {lut16[0], lut16[1]};
      RenderMono(m, v.DisplayStartOf(*v.active), lut, dst, pitch);
      break;
    }
    case VideoLayout::Text:
      RenderText(v, m, dst, pitch);
      break;
  }
  return f;
}

ScreenFrame RenderScreen(std::vector<uint32_t>& out) {
  const ScreenFrame f = CurrentScreenFrame();
  out.resize(std::size_t(f.width) * f.height);
  return RenderScreen(out.data(), f.width);
}

// Returns a number that hosts compare with their last one, rendering again when it differs. The
// first call always raises it, since seen is still empty while scratch holds at least the colour
// table.
uint64_t ScreenVersion() {
  if (!g_video || !g_video->active) return 0;
  VideoDevice& v = *g_video;
  const Card& c = *v.active;
  const VideoModeInfo& m = c.mode;
  std::vector<uint8_t>& s = v.scratch;
  s.clear();
  auto put = [&s](const void* p, std::size_t n) {
    const uint8_t* b = static_cast<const uint8_t*>(p);
    s.insert(s.end(), b, b + n);
  };
  const uint32_t start = v.DisplayStartOf(c);
  uint32_t lut[16];
  v.ColourLut(lut);
  put(lut, sizeof lut);
  put(&start, sizeof start);
  put(&m.mode, 1);
  put(&m.layout, 1);
  // Six registers from 0Ah: cursor start and end lines, display start and cursor address.
  put(c.crtc.regs + 0x0A, 6);
  const uint8_t* mem = Mem().Data() + (uint32_t(m.segment) << 4);
  switch (m.layout) {
    case VideoLayout::Planar:
      if (v.planes) {
        const uint32_t n = uint32_t(m.bytesPerRow) * m.height;
        for (int p = 0; p < kPlaneCount; ++p) {
          const uint8_t* pl = v.planes->bytes[p];
          // In a 64 KB plane, start F000h with 9600h visible bytes takes 1000h from the end and
          // the remaining 8600h from the beginning.
          const uint32_t first = std::min<uint32_t>(n, kPlaneBytes - (start & 0xFFFF));
          put(pl + (start & 0xFFFF), first);
          put(pl, n - first);
        }
      }
      break;
    case VideoLayout::Cga2:
      put(mem, 0x4000);
      break;
    case VideoLayout::Herc2:
      // Only the displayed 32 KB page is compared, so drawing on the hidden page causes no redraw
      // until it is shown.
      put(mem + start, 0x8000);
      break;
    case VideoLayout::Text:
      // The whole text memory is compared, so writes to hidden pages raise the version too.
      put(mem, std::size_t(v.TextMask()) + 1);
      break;
  }
  if (s != v.seen) {
    v.seen.swap(s);
    ++v.version;
  }
  return v.version;
}

}  // namespace pane
