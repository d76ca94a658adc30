// A machine that runs a body as the program after the toolkit's unit start-ups, and keeps
// how it ended: the exit status, the console, the video modes set.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "diag/Errorlog.h"
#include "platform/core/Cpu.h"
#include "shell/PaneMain.h"
#include "support/MachineFixture.h"

namespace pane::testing {

class ShellTest : public MachineTest {
 protected:
  int RunShell(const std::function<void()>& body) {
    modeSets = 0;
    const int status = Run([&] {
      CountModeSets();
      StartPaneUnits();
      body();
    });
    return status;
  }
  // Counts the video BIOS's set-mode calls from here on.
  void CountModeSets() {
    const FarPtr prev = GetIntVec(0x10);
    SetIntVec(0x10, InstallRoutine(CodeArea::Program, [this, prev](Registers& r) {
                if (r.ah() == 0) ++modeSets;
                CallInterrupt(prev, r);
              }));
  }
  // The BIOS video mode byte (0040:0049).
  static uint8_t BiosMode() { return Mem().ReadB(0x449); }

  int modeSets = 0;
};

}  // namespace pane::testing
