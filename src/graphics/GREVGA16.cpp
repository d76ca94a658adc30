/*
 * Drives 16-colour screens whose four bit planes share one address range, and builds the driver
 * image that names this code. The mode number in the active record selects a Geometry row, and the
 * mode setter, the surface callback and the page size all work from that row. Extended modes are
 * set only after a check for the extended BIOS, unless the driver state already names a chip.
 */
#include "graphics/GREVGA16.h"

#include <cstring>

#include "graphics/Raster.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"

namespace pane {
namespace {

struct Geometry {
  uint16_t width, height, bpl, pages;
  uint8_t biosMode;
  bool extended;
};

// Indexed by mode number, so row n must agree with the kModes entry numbered n. Modes 2 and 3 have
// equal rows and differ only in name and number.
constexpr Geometry kGeometry[] = {
    {640, 350, 80, 2, kModeEga640x350, false}, {640, 480, 80, 1, kModeVga640x480, false},
    {800, 600, 100, 1, kModeExt800x600, true}, {800, 600, 100, 1, kModeExt800x600, true},
    {800, 564, 100, 1, kModeExt800x564, true}, {752, 564, 94, 1, kModeExt752x564, true},
};
constexpr uint32_t kEgaPageBytes = 0x8000;

constexpr ModeSpec kModes[] = {
    {"EGA640x350x16", 0, 640, 350, 8, 8, 16, 2, 0xA000, 80, 7750},
    {"VGA640x480x16", 1, 640, 480, 8, 8, 16, 1, 0xA000, 80, 10000},
    {"SVGA800x600x16", 2, 800, 600, 8, 14, 16, 1, 0xA000, 100, 10000},
    {"TWVGA800x600x16", 3, 800, 600, 8, 14, 16, 1, 0xA000, 100, 10000},
    {"TWVGA800x564x16", 4, 800, 564, 8, 14, 16, 1, 0xA000, 100, 10000},
    {"TWVGA752x564x16", 5, 752, 564, 8, 14, 16, 1, 0xA000, 94, 10000},
};

DriverState g_state;

const Geometry* GeometryOf(VideoInfoPtr mode) {
  const int16_t n = mode.ModeNumber();
  return n >= 0 && n < int16_t(std::size(kGeometry)) ? &kGeometry[n] : nullptr;
}

bool PlanarSurface(VideoInfoPtr mode, uint32_t pageOffset, Surface& s) {
  const Geometry* g = GeometryOf(mode);
  if (!g || pageOffset >= kPlaneBytes) return false;
  for (int p = 0; p < 4; ++p) {
    uint8_t* plane = VgaPlane(p);
    if (!plane) return false;
    s.base[p] = plane + pageOffset;
  }
  s.planes = 4;
  s.width = g->width;
  s.height = g->height;
  s.bpl = g->bpl;
  // Only the bytes behind the page start are left: the second page of mode 0, at 0x8000, has
  // kPlaneBytes - 0x8000.
  s.room = kPlaneBytes - pageOffset;
  return true;
}

uint32_t PlanarPageBytes(VideoInfoPtr mode) {
  const Geometry* g = GeometryOf(mode);
  return g && g->pages > 1 ? kEgaPageBytes : 0;
}

// The extended modes need the adapter's extended BIOS: int 10h 4F00h answers 004Fh and
// "VESA" in the buffer at ES:DI.
bool ExtendedBiosPresent(VideoInfoPtr mode) {
  FarPtr buf = mode.GraphBufferPtr();
  void* own = nullptr;
  // The mode's own graph buffer is borrowed when it holds the 256 bytes needed; otherwise a block
  // is allocated, and freed again before returning.
  if (buf.IsNil() || mode.GraphBufferSize() < 256) {
    own = GetMem(256);
    if (!own) return false;
    buf = FarOf(own);
  }
  // Cleared first, so that a "VESA" left from an earlier query cannot pass for an answer to this
  // one.
  Mem().Fill(buf.Linear(), 0, 256);
  Registers r;
  r.ax = 0x4F00;
  r.es = buf.seg;
  r.di = buf.ofs;
  Intr(0x10, r);
  char sig[4];
  Mem().Read(buf.Linear(), sig, 4);
  if (own) FreeMem(own, 256);
  return r.ax == 0x004F && std::memcmp(sig, "VESA", 4) == 0;
}

void InitPlanar(const DriverFamily& f, DriverCall& c) {
  const Geometry* g = GeometryOf(c.mode);
  if (!g) {
    c.result = grInvalidMode;
    return;
  }
  // A nonzero chip in the driver state skips the BIOS query; the mode is still read back below.
  if (g->extended && f.state->chip == 0 && !ExtendedBiosPresent(c.mode)) {
    c.result = grNotDetected;
    return;
  }
  f.state->cursor.drawn = false;
  Registers r;
  r.ax = g->biosMode;
  Intr(0x10, r);
  r = Registers();
  r.ax = 0x0F00;
  Intr(0x10, r);
  c.result = (r.al() & 0x7F) == g->biosMode ? grOk : grNotDetected;
}

const uint8_t* VideoMemory() {
  return VgaPlane(0);
}

DriverFamily MakeFamily() {
  DriverFamily f;
  f.id = kFamilyEgaVga16;
  f.planes = 4;
  // Must run before the assignments below, which replace or empty slots. A slot left null gets no
  // trap in the image, and its operation table word stays 0.
  FillSharedRoutines(f);
  // The translation table belongs to the two-colour drivers.
  f.routines[drvslot::kSetXLATTable] = nullptr;
  f.routines[drvslot::kInitVideoMode] = InitPlanar;
  f.surface = PlanarSurface;
  f.pageBytes = PlanarPageBytes;
  f.videoMemory = VideoMemory;
  f.state = &g_state;
  return f;
}

}  // namespace

const DriverFamily& GREVGA16Family() {
  static const DriverFamily family = MakeFamily();
  return family;
}

std::vector<uint8_t> GREVGA16Image() {
  return BuildDriverImage("GREVGA16 EGA/VGA 16-colour display driver 3.00", "GREVGA16",
                          kFamilyEgaVga16, kModes, FilledSlots(GREVGA16Family()));
}

FarPtr GREVGA16Driver() {
  // Static because PlaceCarriedImage keeps the vector's address and compares it on later calls.
  static const std::vector<uint8_t> image = GREVGA16Image();
  return PlaceCarriedImage(kFamilyEgaVga16, image);
}

}  // namespace pane
