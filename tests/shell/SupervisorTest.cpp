// The supervisor: the external event hook before every pass with the frame and area the last
// pass left, one yield to the machine per pass (an idle pass waits one timer tick), and the
// loop without a hook ended by Ctrl+Break.
#include <gtest/gtest.h>

#include <vector>

#include "diag/Errorlog.h"
#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "frames/PaneUnit.h"
#include "graphics/PGraph.h"
#include "input/PaneMouse.h"
#include "platform/core/Machine.h"
#include "platform/core/Memory.h"
#include "platform/devices/Keyboard.h"
#include "shell/ShellFixture.h"

namespace pane {
namespace {

using testing::ShellTest;

struct Seen {
  uint32_t ticks;
  ImageStkPtr fs;
  MsClickPtr ms;
};
std::vector<Seen>* g_seen = nullptr;

uint32_t BiosTicks() { return PeekW(0x40, 0x6C) | (uint32_t(PeekW(0x40, 0x6E)) << 16); }

uint16_t Watch(ImageStkPtr fs, MsClickPtr ms) {
  g_seen->push_back({BiosTicks(), fs, ms});
  if (g_seen->size() == 6) AbortExit("watched");
  return 0;
}

TEST_F(ShellTest, ExternalEventRunsBeforeEveryPassWithOneYieldBetween) {
  std::vector<Seen> seen;
  g_seen = &seen;
  ImageStkPtr button = nullptr;
  const int status = RunShell([&] {
    EasyPane();
    EasyOut();
    button = StackPtr;
    SetMousePosition(GetMaxX() - 60, GetMaxY() - 12);  // the pointer over the exit button
    ExternalEvent = Watch;
    PaneSupervisor();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Console(), "watched\r\n");
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].fs, nullptr);  // nothing before the first pass
  EXPECT_EQ(seen[0].ms, nullptr);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].ticks - seen[i - 1].ticks, 1u) << i;  // idle: one tick a pass
    EXPECT_EQ(seen[i].fs, button) << i;                     // the frame the pass ended on
    ASSERT_NE(seen[i].ms, nullptr) << i;
    EXPECT_EQ(seen[i].ms->entrycallproc, &Quit) << i;
  }
}

TEST_F(ShellTest, WithoutAHookTheSupervisorRunsUntilCtrlBreak) {
  // The hook holds the sentinel after start-up; the break ends the loop through Quit.
  const int status = RunShell([] {
    EasyPane();
    EXPECT_EQ(ExternalEvent, &NilUnitProc);
    TheMachine().Get<KeyboardController>().TypeChord("Break");
    PaneSupervisor();
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Console(), "BYE...\r\n");
}

}  // namespace
}  // namespace pane
