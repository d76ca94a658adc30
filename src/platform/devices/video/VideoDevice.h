// The video device's own parts, shared by the files of this folder: the two cards (a colour
// and a monochrome one), their CRT controllers, the attribute controller and DAC of the
// EGA/VGA, the mode table, and the text fonts. Nothing outside devices/video includes it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/devices/video/Video.h"

namespace pane::video {

// ---- BIOS data area offsets (segment 0040h) ------------------------------------------------
constexpr uint16_t kBdaEquipment = 0x10;
constexpr uint16_t kBdaMode = 0x49;
constexpr uint16_t kBdaColumns = 0x4A;
constexpr uint16_t kBdaPageSize = 0x4C;
constexpr uint16_t kBdaPageStart = 0x4E;
constexpr uint16_t kBdaCursorPos = 0x50;  // eight words: column low, row high
constexpr uint16_t kBdaCursorShape = 0x60;
constexpr uint16_t kBdaPage = 0x62;
constexpr uint16_t kBdaCrtcPort = 0x63;
constexpr uint16_t kBdaModeControl = 0x65;
constexpr uint16_t kBdaColorSelect = 0x66;
constexpr uint16_t kBdaRows = 0x84;
constexpr uint16_t kBdaCharHeight = 0x85;
constexpr uint16_t kBdaEgaInfo = 0x87;
constexpr uint16_t kBdaEgaSwitches = 0x88;
constexpr uint16_t kBdaVgaFlags = 0x89;

// Where the VESA information block's strings and mode list live (video BIOS ROM).
constexpr uint16_t kVesaOemOfs = 0x0100;
constexpr uint16_t kVesaModesOfs = 0x0120;
constexpr uint16_t kVesa800x600 = 0x102;

inline bool IsColourCard(AdapterKind k) {
  return k == AdapterKind::CGA || k == AdapterKind::EGA || k == AdapterKind::MCGA ||
         k == AdapterKind::VGA;
}
inline bool IsMonoCard(AdapterKind k) {
  return k == AdapterKind::MDA || k == AdapterKind::Hercules || k == AdapterKind::HerculesPlus ||
         k == AdapterKind::InColor;
}
inline bool IsHercules(AdapterKind k) {
  return k == AdapterKind::Hercules || k == AdapterKind::HerculesPlus || k == AdapterKind::InColor;
}
inline bool HasPlanes(AdapterKind k) { return k == AdapterKind::EGA || k == AdapterKind::VGA; }

// ---- The mode table (Modes.cpp) -------------------------------------------------------------

// One mode a card can be put in.
struct ModeDef {
  uint8_t mode;
  VideoLayout layout;
  uint16_t width, height;
  uint16_t columns, rows;
  uint8_t cellWidth, cellHeight;
  uint16_t bytesPerRow;
  uint8_t pages;
  uint32_t pageBytes;
  uint16_t segment;
  uint16_t regenSize;  // the BIOS data area's page size
};

VideoModeInfo InfoOf(const ModeDef& d);
// The mode of a card by BIOS number; false when the card has no such mode.
bool FindMode(AdapterKind card, uint8_t mode, bool extended, ModeDef& out);
// The Hercules graphics mode (not a BIOS mode).
VideoModeInfo HerculesGraphicsMode();

// ---- Colours (AttributeDac.cpp) -------------------------------------------------------------

// The 64 colours of an EGA palette register (rgbRGB) in 6-bit components.
DacColor EgaColour(uint8_t v);
// A DAC colour as 0x00RRGGBB.
uint32_t Rgb6(DacColor c);
// The sixteen colours of a CGA (IRGB; colour 6 is brown).
uint32_t CgaColour(uint8_t i);
constexpr uint32_t kMonoNormal = 0xAAAAAA;
constexpr uint32_t kMonoBright = 0xFFFFFF;
constexpr uint32_t kMonoPixel = 0xFFFFFF;

// ---- The device -----------------------------------------------------------------------------

// A 6845-style CRT controller: an index port and a data port over its registers.
struct Crtc {
  uint8_t index = 0;
  uint8_t regs[32] = {};
  uint16_t Start() const { return uint16_t((regs[0x0C] << 8) | regs[0x0D]); }
  void SetStart(uint16_t v) {
    regs[0x0C] = uint8_t(v >> 8);
    regs[0x0D] = uint8_t(v);
  }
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
  uint8_t page = 0;
};

struct TextFont {
  uint8_t height = 0;
  std::vector<uint8_t> glyphs;  // 256 * height
};

// The attribute controller (ports 3C0h/3C1h) and the DAC (3C6h..3C9h) of an EGA/VGA.
struct AttributeDac {
  uint8_t palette[16] = {};
  uint8_t overscan = 0;
  uint8_t mode = 0x01, planeEnable = 0x0F, panning = 0, colorSelect = 0;
  bool flipFlop = false;  // false: the next write to 3C0h is an index
  uint8_t index = 0;
  DacColor dac[256];
  uint8_t dacWrite = 0, dacRead = 0, dacComponent = 0, dacMask = 0xFF;
  bool dacReading = false;

  // The power-on palette and DAC of a mode (CGA 640x200: colour 0 black, the rest white).
  void Reset(uint8_t biosMode);
  // Port access; true when the write changed what the screen shows.
  uint8_t ReadAttribute() const;
  bool WriteAttribute(uint8_t v);
  uint8_t ReadDacData();
  void WriteDacData(uint8_t v);
};

// The device keeps its state to itself: its own methods (ports, the video BIOS, the setters
// below) change it, and everything else reads it through the const accessors, so a renderer
// cannot write a register by accident. Every change to what may be shown moves a change
// count (`Changes`), so the screen version costs nothing to check while nothing changes.
class VideoDevice : public Device, public PortHandler {
 public:
  explicit VideoDevice(const MachineConfig& config);

  // ---- what readers see ----
  const Card& ColourCard() const { return colour; }
  const Card& MonoCard() const { return mono; }
  const Card* ActiveCard() const { return active; }
  bool IsMono(const Card& c) const { return &c == &mono; }
  const AttributeDac& Attributes() const { return attr; }
  const PlanarMemory* Planes() const { return planes.get(); }
  uint32_t DisplayStartOf(const Card& c) const;
  uint16_t TextMask() const { return TextMaskOf(*active); }
  void ColourLut(uint32_t lut[16]) const;
  const TextFont* FontFor(uint8_t height) const;
  // Moves whenever what the screen shows may have changed: a port written, a video BIOS
  // call, a setter below, the planes handed out for writing, or a write into the video
  // memory window of the address space (Memory::VideoWindowWrites).
  uint64_t Changes() const { return touched + Mem().VideoWindowWrites(); }
  // Changes when what the screen shows has changed (see ScreenVersion in Video.h).
  uint64_t ScreenVersion();

  // ---- what changes it ----
  void AttachPorts();
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void Int10(Registers& r);
  bool SetMode(uint8_t modeWithFlags);
  void Teletype(uint8_t ch, uint8_t page, uint8_t colour);
  void SetPaletteRegister(int index, uint8_t value);
  void SetDacRegister(int index, DacColor c);
  void SetTextFont(uint8_t cellHeight, const uint8_t* glyphs);
  // The planes for a driver to draw in (nullptr without them); counts as a change.
  PlanarMemory* WritablePlanes();

 private:
  // ---- modes and memory (VideoBios.cpp, Planes.cpp) ----
  void WriteBdaForMode(const Card& c, bool keepMemory);
  void ClearMemory(const Card& c);

  // ---- the CRT controllers and mode registers (Crtc.cpp) ----
  void SetHerculesRegisters();
  bool SelectPage(uint8_t page);
  uint32_t PageStart(const Card& c, uint8_t page) const {
    return uint32_t(page) * c.mode.pageBytes;
  }
  void SyncCursor();
  uint16_t TextMaskOf(const Card& c) const;

  // ---- the video BIOS (VideoBios.cpp) ----
  void CursorService(Registers& r);
  void ColourSelect(Registers& r);
  void DisplayCombination(Registers& r);
  void PaletteService(Registers& r);
  void VesaService(Registers& r);
  void Scroll(bool up, uint8_t lines, uint8_t attr, uint8_t top, uint8_t left, uint8_t bottom,
              uint8_t right);
  uint32_t TextBase() const { return uint32_t(active->mode.segment) << 4; }

  // ---- state ----
  Card colour, mono;
  Card* active = nullptr;
  bool extended = false;
  std::unique_ptr<PlanarMemory> planes;
  AttributeDac attr;
  uint8_t cgaModeControl = 0x29, cgaColorSelect = 0x30;
  uint8_t hercModeControl = 0x28, hercConfig = 0;
  uint32_t statusReads = 0;
  std::array<TextFont, 3> fonts;  // heights 8, 14, 16 (any height goes in the free slot)

  // The screen version (Render.cpp): the change count, a copy of what the last comparison
  // saw, the change count it was made at, and the checks since.
  uint64_t touched = 0;
  std::vector<uint8_t> seen, scratch;
  uint64_t version = 1;
  uint64_t comparedAt = ~uint64_t(0);
  uint32_t quietChecks = 0;
};

// The machine's video device, or nullptr without a machine.
inline VideoDevice* TheVideo() {
  return MachineExists() ? TheMachine().Find<VideoDevice>() : nullptr;
}

}  // namespace pane::video
