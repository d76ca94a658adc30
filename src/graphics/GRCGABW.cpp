/*
 * Provides a one-plane driver for the 640x200 screen at B800h, both as callable code and as image
 * bytes. MakeFamily takes the shared routines, puts in its own mode setter and adds the surface
 * callbacks. The traps in the image carry the family id, which leads a driver call back to this
 * same table.
 */
#include "graphics/GRCGABW.h"

#include "graphics/Raster.h"
#include "platform/core/Cpu.h"
#include "platform/devices/video/Video.h"

namespace pane {
namespace {

constexpr ModeSpec kModes[] = {
    {"CGA640x200x2", 0, 640, 200, 8, 8, 2, 1, 0xB800, 80, 4200},
};

DriverState g_state;

bool CgaSurface(VideoInfoPtr mode, uint32_t pageOffset, Surface& s) {
  if (mode.ModeNumber() != 0 || pageOffset != 0) return false;
  s.base[0] = HostPtr(FarPtr(0xB800, 0));
  s.planes = 1;
  s.width = 640;
  s.height = 200;
  s.bpl = 80;
  s.room = 0x4000;
  // Two row banks 0x2000 apart: row 3 is the second line of the odd bank, at 0x2000 + 80 = 0x2050.
  s.interleave = 2;
  s.bank = 0x2000;
  return s.base[0] != nullptr;
}

uint32_t CgaPageBytes(VideoInfoPtr) {
  return 0;
}

void InitCga(const DriverFamily& f, DriverCall& c) {
  if (c.mode.ModeNumber() != 0) {
    c.result = grInvalidMode;
    return;
  }
  f.state->cursor.drawn = false;
  Registers r;
  r.ax = kModeCga640;
  Intr(0x10, r);
  // The mode set call reports no failure, so the mode is read back; bit 7 is only the flag for
  // keeping the screen contents.
  r = Registers();
  r.ax = 0x0F00;
  Intr(0x10, r);
  c.result = (r.al() & 0x7F) == kModeCga640 ? grOk : grNotDetected;
}

const uint8_t* VideoMemory() {
  return HostPtr(FarPtr(0xB800, 0));
}

DriverFamily MakeFamily() {
  DriverFamily f;
  f.id = kFamilyCga2;
  f.planes = 1;
  FillSharedRoutines(f);
  f.routines[drvslot::kInitVideoMode] = InitCga;
  f.surface = CgaSurface;
  f.pageBytes = CgaPageBytes;
  f.videoMemory = VideoMemory;
  f.state = &g_state;
  return f;
}

}  // namespace

const DriverFamily& GRCGABWFamily() {
  static const DriverFamily family = MakeFamily();
  return family;
}

std::vector<uint8_t> GRCGABWImage() {
  return BuildDriverImage("GRCGABW CGA two-colour display driver 3.00", "GRCGABW", kFamilyCga2,
                          kModes, FilledSlots(GRCGABWFamily()));
}

FarPtr GRCGABWDriver() {
  static const std::vector<uint8_t> image = GRCGABWImage();
  return PlaceCarriedImage(kFamilyCga2, image);
}

}  // namespace pane
