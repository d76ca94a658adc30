/*
 * Drives the 720x348 two-colour screen at B000h by programming the card's ports directly, with no
 * BIOS call. InitHerc sets the timing, checks that the machine now shows the Hercules layout and
 * then clears the pages in use. The surface and page size callbacks follow the same split: mode 0
 * has two pages, mode 1 has one.
 */
#include "graphics/GRHERCBW.h"

#include "graphics/Raster.h"
#include "platform/core/Cpu.h"
#include "platform/devices/video/Video.h"

namespace pane {
namespace {

constexpr ModeSpec kModes[] = {
    {"HERC720x348x2", 0, 720, 348, 8, 8, 2, 2, 0xB000, 90, 7500},
    {"HGC1720x348x2", 1, 720, 348, 8, 8, 2, 1, 0xB000, 90, 7500},
};
constexpr uint32_t kPageBytes = 0x8000;

// The 6845 registers for 720x348 graphics.
constexpr uint8_t kCrtc[12] = {0x35, 0x2D, 0x2E, 0x07, 0x5B, 0x02,
                               0x57, 0x57, 0x02, 0x03, 0x00, 0x00};

DriverState g_state;

bool HercSurface(VideoInfoPtr mode, uint32_t pageOffset, Surface& s) {
  const int16_t n = mode.ModeNumber();
  if (n < 0 || n > 1) return false;
  // Page starts are exact: 0 in both modes, and 0x8000 in mode 0 only.
  if (pageOffset != 0 && !(n == 0 && pageOffset == kPageBytes)) return false;
  s.base[0] = HostPtr(FarPtr(0xB000, 0));
  if (!s.base[0]) return false;
  s.base[0] += pageOffset;
  s.planes = 1;
  s.width = 720;
  s.height = 348;
  s.bpl = 90;
  s.room = kPageBytes;
  s.interleave = 4;
  // Four row banks 0x2000 apart: row 5 is the second line of bank 1, at 0x2000 + 90 = 0x205A.
  s.bank = 0x2000;
  return true;
}

uint32_t HercPageBytes(VideoInfoPtr mode) {
  return mode.ModeNumber() == 0 ? kPageBytes : 0;
}

void InitHerc(const DriverFamily& f, DriverCall& c) {
  const int16_t n = c.mode.ModeNumber();
  if (n < 0 || n > 1) {
    c.result = grInvalidMode;
    return;
  }
  f.state->cursor.drawn = false;
  OutPort(0x3BF, n == 0 ? 0x03 : 0x01);  // graphics allowed; page 1 too in the two-page mode
  OutPort(0x3B8, 0x02);                  // graphics, screen off while the timing changes
  // Each register takes two writes in this order: its index to 3B4h, then its value to 3B5h.
  for (uint8_t i = 0; i < 12; ++i) {
    OutPort(0x3B4, i);
    OutPort(0x3B5, kCrtc[i]);
  }
  OutPort(0x3B8, 0x0A);  // graphics, screen on, page 0
  if (CurrentVideoMode().layout != VideoLayout::Herc2) {
    c.result = grNotDetected;
    return;
  }
  // Cleared only after the layout check, so a failed start leaves video memory alone. Two pages
  // make 0x10000 bytes, which runs through B800h as well.
  Mem().Fill(FarPtr(0xB000, 0).Linear(), 0, n == 0 ? 2 * kPageBytes : kPageBytes);
  c.result = grOk;
}

const uint8_t* VideoMemory() {
  return HostPtr(FarPtr(0xB000, 0));
}

DriverFamily MakeFamily() {
  DriverFamily f;
  f.id = kFamilyHerc2;
  f.planes = 1;
  FillSharedRoutines(f);
  f.routines[drvslot::kInitVideoMode] = InitHerc;
  f.surface = HercSurface;
  f.pageBytes = HercPageBytes;
  f.videoMemory = VideoMemory;
  f.state = &g_state;
  return f;
}

}  // namespace

const DriverFamily& GRHERCBWFamily() {
  static const DriverFamily family = MakeFamily();
  return family;
}

std::vector<uint8_t> GRHERCBWImage() {
  return BuildDriverImage("GRHERCBW Hercules two-colour display driver 3.00", "GRHERCBW",
                          kFamilyHerc2, kModes, FilledSlots(GRHERCBWFamily()));
}

FarPtr GRHERCBWDriver() {
  static const std::vector<uint8_t> image = GRHERCBWImage();
  return PlaceCarriedImage(kFamilyHerc2, image);
}

}  // namespace pane
