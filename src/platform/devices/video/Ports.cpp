// The video device's ports: which ports each card answers and what a read or write does
// there (CRT controllers, status, mode control, attribute controller, DAC).
#include "platform/devices/video/VideoDevice.h"

namespace pane::video {

void VideoDevice::AttachPorts() {
  if (colour.kind != AdapterKind::None) {
    for (uint16_t p : {0x3D4, 0x3D5, 0x3DA}) AttachPort(p, *this);
    if (colour.kind == AdapterKind::CGA)
      for (uint16_t p : {0x3D8, 0x3D9}) AttachPort(p, *this);
  }
  if (HasPlanes(colour.kind)) {
    AttachPort(0x3C0, *this);
    if (colour.kind == AdapterKind::VGA) AttachPort(0x3C1, *this);
  }
  if (colour.kind == AdapterKind::VGA || colour.kind == AdapterKind::MCGA)
    for (uint16_t p = 0x3C6; p <= 0x3C9; ++p) AttachPort(p, *this);
  if (mono.kind != AdapterKind::None) {
    for (uint16_t p : {0x3B4, 0x3B5, 0x3BA, 0x3B8}) AttachPort(p, *this);
    if (IsHercules(mono.kind)) AttachPort(0x3BF, *this);
  }
}

// Only the ports AttachPorts gave this device arrive here.
uint8_t VideoDevice::In(uint16_t port) {
  Card* card = port < 0x3C0 ? &mono : &colour;
  switch (port) {
    case 0x3B4:
    case 0x3D4:
      return card->crtc.index;
    case 0x3B5:
    case 0x3D5:
      return card->crtc.index < 32 ? card->crtc.regs[card->crtc.index] : uint8_t(0xFF);
    case 0x3DA:
      // Display enable (bit 0) and vertical retrace (bit 3) change as the beam runs;
      // reading it also resets the attribute controller's index/data flip-flop.
      ++statusReads;
      attr.flipFlop = false;
      return uint8_t(((statusReads & 1) ? 0x01 : 0) | ((statusReads >> 4) & 1 ? 0x08 : 0));
    case 0x3BA: {
      // Bit 0 horizontal drive, bit 3 video; a Hercules card also shows its vertical retrace
      // in bit 7 (an MDA keeps bit 7 still) and its model in bits 4-6.
      const bool herc = IsHercules(mono.kind);
      const uint8_t id = mono.kind == AdapterKind::HerculesPlus ? 0x10
                         : mono.kind == AdapterKind::InColor    ? 0x50
                         : herc                                 ? 0x00
                                                                : 0x70;
      ++statusReads;
      uint8_t v = uint8_t(id | (statusReads & 1) | ((statusReads >> 1) & 1 ? 0x08 : 0));
      if (herc) v = uint8_t(v | ((statusReads >> 3) & 1 ? 0x80 : 0));
      else v |= 0x80;
      return v;
    }
    case 0x3C0:  // an EGA's attribute index cannot be read back
      return colour.kind == AdapterKind::VGA ? attr.index : uint8_t(0xFF);
    case 0x3C1:
      return attr.ReadAttribute();
    case 0x3C6:
      return attr.dacMask;
    case 0x3C7:
      return uint8_t(attr.dacReading ? 0x03 : 0x00);
    case 0x3C8:
      return attr.dacWrite;
    case 0x3C9:
      return attr.ReadDacData();
  }
  return 0xFF;
}

void VideoDevice::Out(uint16_t port, uint8_t v) {
  ++touched;
  Card* card = port < 0x3C0 ? &mono : &colour;
  switch (port) {
    case 0x3B4:
    case 0x3D4:
      card->crtc.index = v;
      break;
    case 0x3B5:
    case 0x3D5:
      if (card->crtc.index < 32) card->crtc.regs[card->crtc.index] = v;
      if (card->crtc.index >= 0x0A && card->crtc.index <= 0x0F) ++version;  // cursor, start
      break;
    case 0x3D8:
      cgaModeControl = v;
      break;
    case 0x3D9:
      cgaColorSelect = v;
      ++version;
      break;
    case 0x3B8:
      hercModeControl = v;
      if (IsHercules(mono.kind)) SetHerculesRegisters();
      break;
    case 0x3BF:
      hercConfig = v & 0x03;
      SetHerculesRegisters();
      break;
    case 0x3C0:
      if (attr.WriteAttribute(v)) ++version;
      break;
    case 0x3C6:
      attr.dacMask = v;
      break;
    case 0x3C7:
      attr.dacRead = v;
      attr.dacComponent = 0;
      attr.dacReading = true;
      break;
    case 0x3C8:
      attr.dacWrite = v;
      attr.dacComponent = 0;
      attr.dacReading = false;
      break;
    case 0x3C9:
      attr.WriteDacData(v);
      ++version;
      break;
  }
}

}  // namespace pane::video
