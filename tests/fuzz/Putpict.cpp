// Fuzz target: Putpict and PictSize on arbitrary picture data in a 16-colour and a
// two-colour mode. The first bytes give the position, the rest is the picture (its length
// word included), so L may claim more or fewer bytes than there are.
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <span>

#include "graphics/FastGrph.h"
#include "graphics/GRCGABW.h"
#include "graphics/GREVGA16.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"

namespace {

pane::Machine& TheFuzzMachine() {
  static pane::Machine* m = [] {
    pane::MachineConfig c;
    c.clock = pane::ClockMode::Virtual;
    c.echoConsole = false;
    auto* machine = new pane::Machine(c);
    // Ended at exit, so its private drive C: leaves the temporary directory too.
    std::atexit([] { delete &TheFuzzMachine(); });
    machine->Run([] {
      pane::FastGrphInit();
      pane::PGraphInit();
      pane::RegisterPGIDriver(pane::GREVGA16Driver());
      pane::RegisterPGIDriver(pane::GRCGABWDriver());
    });
    return machine;
  }();
  return *m;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pane;
  if (size < 5) return 0;
  const uint16_t x = uint16_t(data[0] | (data[1] << 8));
  const uint16_t y = uint16_t(data[2] | (data[3] << 8));
  const bool two = data[4] & 1;
  const std::span<const uint8_t> pict(data + 5, size - 5);
  TheFuzzMachine().Run([&] {
    if (SetGraphicMode(two ? "CGA640x200x2" : "VGA640x480x16", "") != grOk) return;
    InitVideoMode();
    GraphDefaults();
    Putpict(x, y, pict, 9);
    uint16_t w = 0, h = 0;
    PictSize(w, h, pict);
    if (w > 255 || h > 127) __builtin_trap();  // columns and rows are at most 7-bit / 8-bit
  });
  return 0;
}
