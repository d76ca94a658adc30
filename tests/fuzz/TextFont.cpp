// Fuzz target: text drawn and measured with an arbitrary font block handed in. The block is
// selected with the room it has (SetPaneFont refuses what claims more), or at the very end of
// the address space (where the address space bounds it), or forced into the mode record past
// every check. Whatever the bytes, nothing outside video memory may change, and a selected
// block's drawing may depend on no byte outside the block: the text is drawn twice with
// different bytes around the block, and the two screens must be the same.
//
// Input: [0] mode, [1] flags, [2] transparency, [3..4] x, [5..6] y, [7] text length (at most
// 16 codes), the text, then the font block (the rest).
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "graphics/FastGrph.h"
#include "graphics/GRCGABW.h"
#include "graphics/GREVGA16.h"
#include "graphics/GRHERCBW.h"
#include "graphics/PGraph.h"
#include "graphics/videochk.h"
#include "platform/core/Machine.h"
#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"
#include "text/PaneFont.h"
#include "text/PaneText.h"

namespace {

using namespace pane;

constexpr const char* kModes[] = {"VGA640x480x16", "EGA640x350x16", "CGA640x200x2",
                                  "HERC720x348x2"};
constexpr uint32_t kMonoStart = 0xB0000, kMonoEnd = 0xC0000;  // the two-colour frame buffers
constexpr uint32_t kGuard = 64;

Machine* g_machine = nullptr;

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "TextFont: %s\n", what);
  std::abort();
}

void Setup() {
  MachineConfig config;
  config.clock = ClockMode::Virtual;
  config.echoConsole = false;
  g_machine = new Machine(config);
  // Ended at exit, so its private drive C: leaves the temporary directory too.
  std::atexit([] { delete g_machine; });
  FastGrphInit();
  VideochkInit();
  PGraphInit();
  PaneFontInit();
  PaneTextInit();
  RegisterPGIDriver(GREVGA16Driver());
  RegisterPGIDriver(GRCGABWDriver());
  RegisterPGIDriver(GRHERCBWDriver());
}

void ClearVideo() {
  for (int p = 0; p < kPlaneCount; ++p) std::memset(VgaPlane(p), 0, kPlaneBytes);
  Mem().Fill(kMonoStart, 0, kMonoEnd - kMonoStart);
}

std::vector<uint8_t> VideoSnapshot() {
  std::vector<uint8_t> v;
  for (int p = 0; p < kPlaneCount; ++p) v.insert(v.end(), VgaPlane(p), VgaPlane(p) + kPlaneBytes);
  v.insert(v.end(), Mem().Data() + kMonoStart, Mem().Data() + kMonoEnd);
  return v;
}

struct Input {
  uint8_t flags = 0, transparency = 0;
  uint16_t x = 0, y = 0;
  std::string text;
};

// Draws and measures the text; the machine's memory outside the frame buffers must not change.
void Draw(const Input& in) {
  SetProportional(in.flags & 1);
  UnderlineCharStatus = (in.flags & 2) != 0;
  ActivePaneMode.SetJagged((in.flags & 4) != 0);
  ActivePaneMode.SetRmwBits(uint16_t(in.flags & 0x18));
  ActivePaneMode.Settransparency(in.transparency);
  const std::vector<uint8_t> before(Mem().Data(), Mem().Data() + memmap::kSize);
  OutPGTextXY(in.x, in.y, uint16_t(in.flags >> 5), uint16_t(in.transparency & 15), in.text);
  volatile int sink = PaneTextWidth(in.text) + PaneCharHeight() + PaneCharTop() + PaneCharBase() +
                      PaneCharBottom() + PaneCharMaxWidth();
  for (char c : in.text) sink = sink + PaneCharWidth(uint8_t(c));
  (void)sink;
  const uint8_t* now = Mem().Data();
  if (std::memcmp(now, before.data(), kMonoStart) != 0 ||
      std::memcmp(now + kMonoEnd, before.data() + kMonoEnd, memmap::kSize - kMonoEnd) != 0) {
    for (uint32_t a = 0; a < memmap::kSize; ++a)
      if ((a < kMonoStart || a >= kMonoEnd) && now[a] != before[a])
        std::fprintf(stderr, "TextFont: byte %05X changed from %02X to %02X\n", unsigned(a),
                     before[a], now[a]);
    Fail("memory outside video memory changed");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  if (!g_machine) Setup();
  Input in;
  const char* mode = kModes[data[0] & 3];
  in.flags = data[1];
  in.transparency = data[2];
  in.x = uint16_t(data[3] | (data[4] << 8));
  in.y = uint16_t(data[5] | (data[6] << 8));
  const std::size_t n = std::min<std::size_t>({data[7], 16, size - 8});
  in.text.assign(reinterpret_cast<const char*>(data + 8), n);
  const uint8_t* block = data + 8 + n;
  const uint32_t blockSize = uint32_t(size - 8 - n);
  const int how = (data[0] >> 2) % 3;  // 0 with its room, 1 at the end of memory, 2 forced

  g_machine->Run([&] {
    if (SetGraphicMode(mode, "") != grOk) Fail("no mode");
    if (blockSize == 0) return;
    // The block in a heap block with guard bytes on both sides, or ending where the address
    // space ends.
    const bool atEnd = how == 1 && blockSize >= 17 && blockSize <= 0x10000;
    void* heap = nullptr;
    uint32_t at = 0;
    if (atEnd) {
      at = memmap::kSize - blockSize;
    } else {
      heap = GetMem(blockSize + 2 * kGuard);
      if (!heap) return;
      at = LinearOf(heap) + kGuard;
    }
    const FarPtr font =
        at >= 0x100000 ? FarPtr(0xFFFF, uint16_t(at - 0xFFFF0)) : FarPtr::FromLinear(at);
    Mem().Write(at, block, blockSize);
    auto guards = [&](uint8_t v) {
      if (atEnd) {
        Mem().Fill(at - kGuard, v, kGuard);
      } else {
        Mem().Fill(at - kGuard, v, kGuard);
        Mem().Fill(at + blockSize, v, kGuard);
      }
    };

    bool selected;
    if (how == 2) {
      ActivePaneMode.SetFontTable(font);  // past every check: the drivers bound it themselves
      selected = false;
    } else {
      selected = atEnd ? SetPaneFont(font) : SetPaneFont(font, blockSize);
      if (selected && FontBlockSize(ReadFontInfo(font)) > blockSize)
        Fail("a block claiming more than its room was selected");
    }

    guards(0x00);
    ClearVideo();
    Draw(in);
    const std::vector<uint8_t> first = VideoSnapshot();
    guards(0xFF);
    ClearVideo();
    Draw(in);
    if (how != 2 && VideoSnapshot() != first) Fail("drawing read bytes outside the font block");
    if (atEnd) Mem().Fill(at - kGuard, 0, kGuard + blockSize);
    if (heap) FreeMem(heap, blockSize + 2 * kGuard);
  });
  return 0;
}
