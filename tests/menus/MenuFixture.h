// A machine with the units up to the menus started in the program's order and a graphics
// mode entered, and helpers to compare screen rectangles.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "diag/Errorlog.h"
#include "events/EventManager.h"
#include "frames/IPStacks.h"
#include "frames/PaneUnit.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "menus/PaneMenu.h"
#include "platform/core/Runtime.h"
#include "text/TextFixture.h"
#include "vmem/VirtMem.h"
#include "vmem/vmVHeap.h"
#include "vmem/vmdrive.h"
#include "vmem/vmvirt.h"

namespace pane::testing {

inline void StartMenuUnits() {
  ErrorlogInit();
  vmdriveInit();
  VHeapInit();
  VirtInit();
  VirtMemInit();
  StartTextUnits();
  PaneIntrInit();
  PaneMouseInit();
  IPStacksInit();
  PaneUnitFramesInit();
  PaneUnitEventsInit();
  PaneMenuInit();
}

// A font block like FONT14's but with its bottom line at `bottom` (no glyphs but 'A').
inline fontptr FontWithBottom(uint8_t bottom) {
  std::vector<uint8_t> b(265 + 14, 0);
  const uint8_t header[10] = {'T', 'R', 14, 8, 'A', 'A', 1, 9, bottom, 1};
  std::memcpy(b.data(), header, sizeof header);
  b[9 + 'A'] = 8;
  return FarOf(PlaceStatic(b.data(), uint32_t(b.size())));
}

// The pixels of a rectangle compared with the same rectangle moved by (dx, dy): the first
// few that differ, empty when none.
inline std::string DiffersFrom(int x, int y, int x1, int y1, int dx, int dy) {
  std::string out;
  int n = 0;
  for (int j = y; j <= y1; ++j)
    for (int i = x; i <= x1; ++i)
      if (PixelAt(i, j) != PixelAt(i + dx, j + dy) && n++ < 6)
        out += "(" + std::to_string(i) + "," + std::to_string(j) + ") " +
               std::to_string(PixelAt(i, j)) + " vs " + std::to_string(PixelAt(i + dx, j + dy)) +
               "\n";
  return out;
}

class MenuTest : public GraphicsTest {
 protected:
  // Runs the body with the units started and the mode entered; keeps the logged lines.
  int RunMenu(const std::function<void()>& body, std::string_view mode = "VGA640x480x16") {
    const int code = Run([&] {
      StartMenuUnits();
      Enter(mode);
      if (!::testing::Test::HasFatalFailure()) body();
    });
    line1 = LogCount >= 1 ? LoggedMsg[1].str() : std::string();
    return code;
  }
  std::string line1;
};

}  // namespace pane::testing
