// The book picker's scene for the benchmarks of a pick, native (bench/bookpick.cpp) and as
// WebAssembly (bench/web/pick_ratio.cpp): the picker opened as the program opens it.
#pragma once

#include "app/BookpickMain.h"
#include "app/PickBB.h"
#include "shell/PaneMain.h"

namespace pane::bench {

// Opens the picker's full-screen frame with Matthew to Revelation; the list it shows.
inline OptionMPtr OpenPicker() {
  fs = NameFrame(-1, 0, 0, 0);
  PickBBDispXY(true, 10, 10);
  PickBB(fs, MATTHEW, REVELATION, chinese);
  void* data = nullptr;
  GetUserDataArea(fs, PickBBKey, data);
  return static_cast<OptionMPtr>(data);
}

}  // namespace pane::bench
