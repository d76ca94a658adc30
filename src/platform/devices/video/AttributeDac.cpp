// The EGA/VGA attribute controller (the sixteen palette registers, overscan, mode, plane
// enable, colour select) and the VGA's DAC, with the colours every card shows.
#include <cstring>

#include "platform/devices/video/VideoDevice.h"

namespace pane::video {
namespace {

constexpr uint8_t kDefaultPalette[16] = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x14, 0x07,
                                         0x38, 0x39, 0x3A, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F};

}  // namespace

// Bits 0 to 2 add 42 to blue, green and red, bits 3 to 5 add 21 in the same order, so a component
// is 0, 21, 42 or 63. 0x14 has bits 2 and 4 set and gives red 42, green 21, blue 0.
DacColor EgaColour(uint8_t v) {
  auto c = [v](int primary, int secondary) {
    return uint8_t(((v >> primary) & 1) * 42 + ((v >> secondary) & 1) * 21);
  };
  return DacColor{c(2, 5), c(1, 4), c(0, 3)};
}

// Repeats the top two of the six bits at the bottom, so 63 widens to 255 rather than 252, and 42
// to 0xAA.
uint32_t Rgb6(DacColor c) {
  auto e = [](uint8_t v) { return uint32_t(((v & 63) << 2) | ((v & 63) >> 4)); };
  return (e(c.r) << 16) | (e(c.g) << 8) | e(c.b);
}

uint32_t CgaColour(uint8_t i) {
  static constexpr uint32_t kCga[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                        0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                        0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  return kCga[i & 15];
}

// The index, the flip-flop and the DAC positions keep their values here.
void AttributeDac::Reset(uint8_t biosMode) {
  std::memcpy(palette, kDefaultPalette, 16);
  if (biosMode == kModeCga640) {
    palette[0] = 0;
    for (int i = 1; i < 16; ++i) palette[i] = 0x3F;
  }
  overscan = 0;
  mode = biosMode <= 3 ? 0x08 : 0x01;  // text: blink; graphics
  planeEnable = 0x0F;
  panning = 0;
  colorSelect = 0;
  // The 64 colours repeat four times, so a palette value finds the same colour whichever quarter
  // the colour select picks.
  for (int i = 0; i < 256; ++i) dac[i] = EgaColour(uint8_t(i & 63));
  dacMask = 0xFF;
}

uint8_t AttributeDac::ReadAttribute() const {
  // Bit 5 is stored with the index but selects no register: 0x31 reads overscan just as 0x11 does.
  const uint8_t i = index & 0x1F;
  if (i < 16) return palette[i];
  if (i == 0x10) return mode;
  if (i == 0x11) return overscan;
  if (i == 0x12) return planeEnable;
  if (i == 0x13) return panning;
  if (i == 0x14) return colorSelect;
  return 0;
}

// Port 3C0h takes an index and a value in turn (reading 3DAh starts over with an index).
bool AttributeDac::WriteAttribute(uint8_t v) {
  // A set flip-flop means the index has already arrived and this byte is its value. The result is
  // true for a value byte, even when its index names no register.
  const bool value = flipFlop;
  flipFlop = !flipFlop;
  if (!value) {
    index = v & 0x3F;
    return false;
  }
  const uint8_t i = index & 0x1F;
  if (i < 16) palette[i] = v & 0x3F;
  else if (i == 0x10) mode = v;
  else if (i == 0x11) overscan = v;
  else if (i == 0x12) planeEnable = v & 0x0F;
  else if (i == 0x13) panning = v & 0x0F;
  else if (i == 0x14) colorSelect = v & 0x0F;
  return true;
}

// Port 3C9h: red, green and blue in turn, then the next register.
uint8_t AttributeDac::ReadDacData() {
  // Reads and writes keep separate register positions but share dacComponent, so mixing them
  // inside a triple shifts the colour order.
  const DacColor& c = dac[dacRead];
  const uint8_t v = dacComponent == 0 ? c.r : dacComponent == 1 ? c.g : c.b;
  if (++dacComponent == 3) {
    dacComponent = 0;
    ++dacRead;
  }
  return v;
}

// Each byte takes effect at once: after the first, the entry holds the new red with the old green
// and blue.
void AttributeDac::WriteDacData(uint8_t v) {
  DacColor& c = dac[dacWrite];
  (dacComponent == 0 ? c.r : dacComponent == 1 ? c.g : c.b) = v & 63;
  if (++dacComponent == 3) {
    dacComponent = 0;
    ++dacWrite;
  }
}

// The sixteen colours the active card shows for pixel (or text attribute) values 0..15.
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
        lut[1] = CgaColour(cgaColorSelect & 15);
      }
      return;
    case AdapterKind::MCGA:
      for (int i = 0; i < 16; ++i) lut[i] = CgaColour(uint8_t(i));
      if (c.mode.layout == VideoLayout::Cga2) lut[1] = 0xFFFFFF;
      return;
    case AdapterKind::EGA:
      // The palette value is itself the six-bit colour here; the DAC plays no part.
      for (int i = 0; i < 16; ++i) lut[i] = Rgb6(EgaColour(attr.palette[i]));
      return;
    default:
      for (int i = 0; i < 16; ++i) {
        const uint8_t p = attr.palette[i & attr.planeEnable];  // planes switched off read as 0
        // Colour select bits 2 and 3 become DAC index bits 6 and 7: select 0x04 with palette value
        // 0x14 gives 0x54, before the mask.
        lut[i] = Rgb6(attr.dac[uint8_t(((attr.colorSelect & 0x0C) << 4) | (p & 0x3F)) & attr.dacMask]);
      }
  }
}

void VideoDevice::SetPaletteRegister(int index, uint8_t value) {
  // The cast turns a negative index into a huge one, so one comparison rejects both ends.
  if (unsigned(index) >= 16) return;
  // Counts every accepted call, while version moves only when the stored value changes.
  ++touched;
  if (attr.palette[index] == (value & 0x3F)) return;
  attr.palette[index] = value & 0x3F;
  ++version;
}

void VideoDevice::SetDacRegister(int index, DacColor c) {
  if (unsigned(index) >= 256) return;
  // Masked before the comparison, so bits that would not be stored cannot count as a change.
  const DacColor to{uint8_t(c.r & 63), uint8_t(c.g & 63), uint8_t(c.b & 63)};
  ++touched;
  if (attr.dac[index] == to) return;
  attr.dac[index] = to;
  ++version;
}

}  // namespace pane::video

namespace pane {

using video::TheVideo;

// Without a video device, or with an index out of range, the answer is 0.
uint8_t PaletteRegister(int index) {
  const video::VideoDevice* v = TheVideo();
  return v && unsigned(index) < 16 ? v->Attributes().palette[index] : 0;
}
uint8_t OverscanRegister() {
  const video::VideoDevice* v = TheVideo();
  return v ? v->Attributes().overscan : 0;
}
DacColor DacRegister(int index) {
  const video::VideoDevice* v = TheVideo();
  return v && unsigned(index) < 256 ? v->Attributes().dac[index] : DacColor{};
}
void SetPaletteRegister(int index, uint8_t value) {
  if (video::VideoDevice* v = TheVideo()) v->SetPaletteRegister(index, value);
}
void SetDacRegister(int index, DacColor c) {
  if (video::VideoDevice* v = TheVideo()) v->SetDacRegister(index, c);
}

}  // namespace pane
