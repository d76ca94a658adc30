// A machine in a graphics mode with the units the frames stand on started in the program's
// order, and the pieces the frame tests share: the screen read as one colour per pixel, a
// partial's image decoded the same way, and drawing under a freeze of the mouse cursor.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "diag/Errorlog.h"
#include "events/ClickAreas.h"
#include "events/EventTargets.h"
#include "events/PendingEvents.h"
#include "frames/IPStacks.h"
#include "frames/PaneUnit.h"
#include "frames/Rects.h"
#include "graphics/FastGrph.h"
#include "graphics/GRCGABW.h"
#include "graphics/GREVGA16.h"
#include "graphics/GRHERCBW.h"
#include "graphics/PGraph.h"
#include "graphics/videochk.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "platform/devices/MouseHardware.h"
#include "platform/devices/video/Video.h"
#include "support/MachineFixture.h"
#include "vmem/VirtMem.h"
#include "vmem/vmVHeap.h"
#include "vmem/vmdrive.h"
#include "vmem/vmvirt.h"

namespace pane::testing {

// Eight pixels of one bit plane byte, one byte each, leftmost pixel first in memory.
inline uint64_t SpreadBits(uint8_t b) {
  static const auto table = [] {
    std::array<uint64_t, 256> t{};
    for (int v = 0; v < 256; ++v)
      for (int i = 0; i < 8; ++i)
        if (v & (0x80 >> i)) t[std::size_t(v)] |= uint64_t(1) << (8 * i);
    return t;
  }();
  return table[b];
}

// One row of planar bytes (planes[p] + offset) decoded to pixels x0 .. x0 + w - 1.
inline void DecodeRow(const uint8_t* const* planes, int nplanes, int x0, int w, uint8_t* out) {
  const int b0 = x0 >> 3, b1 = (x0 + w - 1) >> 3;
  uint8_t tmp[8];
  for (int b = b0; b <= b1; ++b) {
    uint64_t v = 0;
    for (int p = 0; p < nplanes; ++p) v |= SpreadBits(planes[p][b]) << p;
    std::memcpy(tmp, &v, 8);
    for (int i = 0; i < 8; ++i) {
      const int x = b * 8 + i - x0;
      if (x >= 0 && x < w) out[x] = tmp[i];
    }
  }
}

// A rectangle of the screen of the active page, one colour per pixel, row by row.
inline std::vector<uint8_t> ReadScreen(const Rect& r) {
  const VideoModeInfo& m = CurrentVideoMode();
  const int w = r.x1 - r.x + 1, h = r.y1 - r.y + 1;
  std::vector<uint8_t> px(std::size_t(w) * h, 0);
  std::vector<uint8_t> mono(m.bytesPerRow);
  for (int y = 0; y < h; ++y) {
    const uint8_t* planes[4];
    int n = 1;
    if (m.layout == VideoLayout::Planar) {
      const uint32_t ofs = ActivePaneMode.ActivePage() + uint32_t(r.y + y) * m.bytesPerRow;
      for (int p = 0; p < 4; ++p) planes[p] = VgaPlane(p) + ofs;
      n = 4;
    } else {
      const uint32_t row = uint32_t(MonoRowOffset(uint16_t(r.y + y), 0));
      for (uint32_t b = 0; b < m.bytesPerRow; ++b) mono[b] = MonoReadByte(row + b);
      planes[0] = mono.data();
    }
    DecodeRow(planes, n, r.x, w, px.data() + std::size_t(y) * w);
  }
  return px;
}
// The whole screen.
inline std::vector<uint8_t> ReadScreen() {
  return ReadScreen({0, 0, ActivePaneMode.Maxx(), ActivePaneMode.Maxy()});
}

// An image block decoded to one colour per pixel (w * h); empty when the bytes are not an
// image of that size.
inline std::vector<uint8_t> DecodeImage(const uint8_t* img, std::size_t size, int w, int h) {
  if (size < 6) return {};
  const uint32_t rows = uint32_t(img[0] | (img[1] << 8)), bpr = uint32_t(img[2] | (img[3] << 8));
  if (rows != uint32_t(h) || bpr != uint32_t((w + 7) / 8)) return {};
  const std::size_t planeBytes = std::size_t(bpr) * rows;
  const int planes = int((size - 6) / planeBytes);
  if (planes < 1 || planes > 4) return {};
  std::vector<uint8_t> px(std::size_t(w) * h, 0);
  for (int y = 0; y < h; ++y) {
    const uint8_t* rowp[4];
    for (int p = 0; p < planes; ++p)
      rowp[p] = img + 6 + std::size_t(planes - 1 - p) * planeBytes + std::size_t(y) * bpr;
    DecodeRow(rowp, planes, 0, w, px.data() + std::size_t(y) * w);
  }
  return px;
}

// The image of a partial, decoded (paged in for the look).
inline std::vector<uint8_t> PartialImage(ImagePartial ip) {
  if (ip->Imagesave == nullptr) return {};
  VPUse(ip->Imagesave);
  auto px = DecodeImage(ip->Imagesave->MemoryPtr, std::size_t(ip->Imagesize), ip->x1 - ip->x + 1,
                        ip->y1 - ip->y + 1);
  VPUnUse(ip->Imagesave);
  return px;
}

// A bar drawn straight into the screen with the cursor kept off it.
inline void Bar(const Rect& r, uint16_t colour) {
  const bool shown = FreezeMouse(r.x, r.y, r.x1, r.y1);
  FastBar(r.x, r.y, r.x1, r.y1, colour);
  UnFreezeMouse(shown);
}

// A small xorshift generator: the same seed gives the same run on every host.
struct Rng {
  uint32_t s;
  explicit Rng(uint32_t seed) : s(seed * 2654435761u + 0x9E3779B9u) {}
  uint32_t operator()() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return s;
  }
  int Below(int n) { return n <= 0 ? 0 : int((*this)() % uint32_t(n)); }
  int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
};

// Moves the mouse and lets the driver and the toolkit's handler see it.
inline void MouseTo(int x, int y) {
  TheMouseHardware().Move(x, y);
  while (IrqPending(12) || TheMouseHardware().queued()) WaitForInterrupt();
}

struct ModeCase {
  const char* name;
  const char* mode;
  AdapterKind adapter;
};
inline void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }

class FramesTest : public MachineTest {
 protected:
  FramesTest() {
    config.xmsKB = 4096;
    config.emsKB = 0;
    config.umbKB = 0;
  }

  // The units' start-up in the program's order, then graphics in the mode on a screen of
  // colour 1, and the mouse (hooks in, cursor hidden until a test shows it).
  static void Boot(std::string_view mode) {
    ErrorlogInit();
    vmdriveInit();
    VHeapInit();
    VirtInit();
    VirtMemInit();
    PaneIntrInit();
    PaneMouseInit();
    IPStacksInit();
    PaneUnitFramesInit();
    ClickAreasInit();
    PendingEventsInit();
    EventTargetsInit();
    FastGrphInit();
    VideochkInit();
    PGraphInit();
    RegisterPGIDriver(GREVGA16Driver());
    RegisterPGIDriver(GRCGABWDriver());
    RegisterPGIDriver(GRHERCBWDriver());
    ASSERT_EQ(SetGraphicMode(mode, ""), grOk) << mode;
    ASSERT_EQ(InitVideoMode(), grOk) << mode;
    GraphDefaults();
    FastBar(0, 0, ActivePaneMode.Maxx(), ActivePaneMode.Maxy(), 1);
    Init_PaneIntr();
    SetMouseMinMax(0, 0, int16_t(ActivePaneMode.Maxx()), int16_t(ActivePaneMode.Maxy()));
    HideMouse();
  }

  // Runs body as the program after Boot; an early end of the program fails the test.
  int RunFrames(std::string_view mode, const std::function<void()>& body) {
    bool finished = false;
    const int code = Run([&] {
      Boot(mode);
      if (::testing::Test::HasFatalFailure()) return;
      body();
      finished = true;
    });
    line1 = LogCount >= 1 ? LoggedMsg[1].str() : std::string();
    line2 = LogCount >= 2 ? LoggedMsg[2].str() : std::string();
    EXPECT_TRUE(finished) << "the program ended early with code " << code << ": " << line1
                          << " / " << line2;
    return code;
  }
  // Runs body expecting it to end the program; returns the exit status.
  int RunToAbort(std::string_view mode, const std::function<void()>& body) {
    const int code = Run([&] {
      Boot(mode);
      body();
    });
    line1 = LogCount >= 1 ? LoggedMsg[1].str() : std::string();
    line2 = LogCount >= 2 ? LoggedMsg[2].str() : std::string();
    return code;
  }
  // The run ended through abortpgm(code) with the default handler.
  void ExpectAbortpgm(int status, uint16_t code) {
    EXPECT_EQ(status, code & 255) << "code " << code;
    EXPECT_EQ(line1, "Program aborted. Program halted.") << "code " << code;
  }

  std::string line1, line2;
};

}  // namespace pane::testing
