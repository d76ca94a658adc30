/*
 * Finds the display adapters by asking the video BIOS first and then probing controller ports for
 * what it leaves open. VideoID clears the result, and each stage records what it finds and
 * switches off the later probes that would see the same card again. Record fills the first free
 * slot, so the order of the stages sets the order of the adapters until the final swap puts the
 * one showing the current mode first. VideoAutoDetect then picks a mode name from the first slot.
 */
#include "graphics/videochk.h"

#include <utility>

#include "platform/core/Cpu.h"

namespace pane {

// The BIOS code is the row number: row 5, {3, 1}, is an EGA on a monochrome display, and a {0, 0}
// row leaves its slot empty.
const uint8_t DCCtable[13][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 0}, {3, 3}, {3, 1}, {0, 0},
                                 {5, 4}, {5, 5}, {0, 0}, {4, 3}, {4, 4}, {4, 5}};
const uint8_t EGADisplays[6] = {2, 3, 1, 2, 3, 1};

bool VideoChoicesCGA640x200x2 = true;
bool VideoChoicesEGA640x350x16 = true;
bool VideoChoicesVGA640x480x16 = true;
bool VideoChoicesHerc720x348x2 = true;

namespace {

void Record(VidID& id, uint8_t type, uint8_t display) {
  if (id.Video0Type == 0) {
    id.Video0Type = type;
    id.Display0Type = display;
  } else {
    id.Video1Type = type;
    id.Display1Type = display;
  }
}

// Display combination codes beyond the table name no adapter.
void FromDcc(uint8_t code, uint8_t& type, uint8_t& display) {
  if (code < 13) {
    type = DCCtable[code][0];
    display = DCCtable[code][1];
  } else {
    type = display = 0;
  }
}

void WaitStates() {
  static volatile int sink = 0;
  sink = sink + 1;
}

// A 6845 answers at the port when its cursor register keeps what is written to it.
bool Find6845(uint16_t port) {
  OutPort(port, 0x0F);
  const uint8_t old = InPort(uint16_t(port + 1));
  OutPort(uint16_t(port + 1), 0x66);
  // The controller needs a moment before the register reads back.
  for (int i = 0; i < 256; ++i) WaitStates();
  const uint8_t back = InPort(uint16_t(port + 1));
  OutPort(uint16_t(port + 1), old);
  return back == 0x66;
}

void FindMono(VidID& id) {
  if (!Find6845(0x3B4)) return;
  const uint8_t first = InPort(0x3BA) & 0x80;
  bool changed = false;
  // Bit 7 of the status port changes while a Hercules card runs and stays put on an MDA, so an MDA
  // costs all 32768 reads.
  for (int i = 0; i < 32768; ++i) {
    if ((InPort(0x3BA) & 0x80) != first) {
      changed = true;
      break;
    }
  }
  if (!changed) {
    Record(id, PG_MDA, PG_MDADisplay);
    return;
  }
  switch (InPort(0x3BA) & 0x70) {
    case 0x00:
      Record(id, PG_HGC, PG_MDADisplay);
      break;
    case 0x10:
      Record(id, PG_HGCPlus, PG_MDADisplay);
      break;
    default:
      Record(id, PG_InColor, PG_EGAColorDisplay);
      break;
  }
}

}  // namespace

void VideoID(VidID& id) {
  id = VidID();
  bool egaFlag = true, cgaFlag = true, monoFlag = true;

  Registers r;
  r.ax = 0x1A00;
  Intr(0x10, r);
  if (r.al() == 0x1A) {
    FromDcc(r.bl(), id.Video0Type, id.Display0Type);
    if (r.bh() != 0) FromDcc(r.bh(), id.Video1Type, id.Display1Type);
    egaFlag = cgaFlag = monoFlag = false;
    // A monochrome adapter is looked at again below, so that a Hercules card is told apart.
    if (id.Video0Type == PG_MDA) {
      id.Video0Type = id.Display0Type = 0;
      monoFlag = true;
    } else if (id.Video1Type == PG_MDA) {
      id.Video1Type = id.Display1Type = 0;
      monoFlag = true;
    }
  }

  if (egaFlag) {
    r = Registers();
    r.ax = 0x1200;
    r.bx = 0x0010;
    Intr(0x10, r);
    // A BIOS without this function leaves the 10h in BL; one with an EGA overwrites it with the
    // memory size.
    if (r.bl() != 0x10) {
      const uint8_t sw = uint8_t(r.cl() >> 1);
      const uint8_t display = sw < 6 ? EGADisplays[sw] : 0;
      Record(id, PG_EGA, display);
      // An EGA answers at the ports that suit its display, so probing those again would record the
      // same card twice. The other controller may still belong to a second adapter.
      if (display == PG_MDADisplay)
        monoFlag = false;
      else
        cgaFlag = false;
    }
  }

  if (cgaFlag && Find6845(0x3D4)) Record(id, PG_CGA, PG_CGADisplay);
  if (monoFlag) FindMono(id);

  // The signed cast turns 128..130 into -128..-126, so the Hercules types pass this test while
  // MCGA (4) and VGA (5) do not.
  if (id.Video1Type != 0 && int8_t(id.Video0Type) < 4 && int8_t(id.Video1Type) < 4) {
    r = Registers();
    r.ax = 0x0F00;
    Intr(0x10, r);
    const bool mono = (r.al() & 7) == 7;
    // With a CGA in the first slot and a Hercules in the second, mode 7 means the Hercules is
    // active, and the two change places.
    if ((mono && id.Display0Type != PG_MDADisplay) || (!mono && id.Display0Type == PG_MDADisplay)) {
      std::swap(id.Video0Type, id.Video1Type);
      std::swap(id.Display0Type, id.Display1Type);
    }
  }
}

String VideoAutoDetect() {
  VidID id;
  VideoID(id);
  switch (id.Video0Type) {
    case PG_CGA:
    case PG_MCGA:
      return VideoChoicesCGA640x200x2 ? "CGA640x200x2" : "";
    case PG_EGA:
      return VideoChoicesEGA640x350x16 ? "EGA640x350x16" : "";
    case PG_VGA:
      if (VideoChoicesVGA640x480x16) return "VGA640x480x16";
      if (VideoChoicesEGA640x350x16) return "EGA640x350x16";
      if (VideoChoicesCGA640x200x2) return "CGA640x200x2";
      return "";
    case PG_HGC:
    case PG_HGCPlus:
    case PG_InColor:
      return VideoChoicesHerc720x348x2 ? "HERC720x348x2" : "";
    default:
      return "GenericVideoMode";
  }
}

void VideochkInit() {
  VideoChoicesCGA640x200x2 = true;
  VideoChoicesEGA640x350x16 = true;
  VideoChoicesVGA640x480x16 = true;
  VideoChoicesHerc720x348x2 = true;
}

}  // namespace pane
