// Fuzz target: RegisterPGIDriver on arbitrary bytes, placed in machine memory at any offset
// from a 16-byte boundary (the first byte chooses it, and whether the block's size is given).
// An image that registers is then selected and drawn with, so that mode records of any
// content go through the drivers' routines too.
#include <cstdlib>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "vmem/VirtMem.h"

namespace {

pane::Machine& TheFuzzMachine() {
  static pane::Machine* m = [] {
    pane::MachineConfig c;
    c.clock = pane::ClockMode::Virtual;
    c.echoConsole = false;
    c.extendedVga = true;
    return new pane::Machine(c);
  }();
  // Ended at exit, so its private drive C: leaves the temporary directory too.
  static const bool ended_at_exit = std::atexit([] { delete m; }) == 0;
  (void)ended_at_exit;
  return *m;
}

void Exercise() {
  using namespace pane;
  const VideoInfoPtr first = DrvInfoTable;
  if (!first || SetGraphicMode(first.ModeName().view(), "") != grOk) return;
  InitVideoMode();
  GraphDefaults();
  FastBar(0, 0, 65535, 65535, 5);
  FastLine(0, 0, 2000, 1000, 3);
  SetFillStyle(XHatchFill, 2);
  Bar(-10, -10, 30000, 30000);
  std::vector<uint8_t> img(4096);
  GetBitI(3, 3, 90, 40, img);
  Putbiti(60000, 5, img, FGXor | FGNot);
  Putbiti(5, 5, img, FGNorm);
  MCursorOn(100, 100);
  MSetPos(30000, 2);
  MCursorOff();
  MoveVideoPixels(0, 0, 700, 700, 3, 9, -4, 5, 0, 1);
  PaneWrtChar('A', 10, 10, 1, 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  using namespace pane;
  if (size < 1) return 0;
  const uint8_t control = data[0];
  ++data;
  --size;
  if (size > 65535) size = 65535;
  TheFuzzMachine().Run([&] {
    FastGrphInit();
    PGraphInit();
    void* block = nullptr;
    CGetMem(block, int32_t(size + 48));
    const uint32_t lin = (LinearOf(block) + 15) & ~15u;
    const uint32_t at = lin + (control & 15);
    std::memset(HostPtr(lin), 0, size + 32);
    Mem().Write(at, data, size);
    const int16_t r = (control & 0x10)
                          ? RegisterPGIDriver(FarPtr::FromLinear(at))
                          : RegisterPGIDriver(FarPtr::FromLinear(at), uint32_t(size) + 16);
    if (r == grOk) Exercise();
    if (GraphScanBuffer) CFreeMem(GraphScanBuffer, GraphBufferSize);
    CFreeMem(block, int32_t(size + 48));
  });
  return 0;
}
