// EasyPane on every adapter: the mode it picks, the two-colour settings, the background, the
// captured Esc key, Quit as the control-break procedure (or not), and an adapter with no
// carried mode, which aborts before graphics and never leaves them.
#include <gtest/gtest.h>

#include "events/ClickAreas.h"
#include "events/PendingEvents.h"
#include "graphics/PGraph.h"
#include "input/PaneIntr.h"
#include "menus/PaneMenu.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "platform/devices/Keyboard.h"
#include "shell/ShellFixture.h"
#include "text/TextFixture.h"

namespace pane {
namespace {

using testing::PixelAt;
using testing::Seen;
using testing::ShellTest;

struct AdapterCase {
  AdapterKind adapter;
  const char* mode;
};
const AdapterCase kAdapters[] = {
    {AdapterKind::VGA, "VGA640x480x16"},      {AdapterKind::EGA, "EGA640x350x16"},
    {AdapterKind::CGA, "CGA640x200x2"},       {AdapterKind::MCGA, "CGA640x200x2"},
    {AdapterKind::Hercules, "HERC720x348x2"},
};

TEST_F(ShellTest, EasyPaneOnEveryAdapter) {
  for (const AdapterCase& c : kAdapters) {
    SCOPED_TRACE(c.mode);
    config.adapter = c.adapter;
    Remake();
    const int status = RunShell([&] {
      EasyPane();
      EXPECT_EQ(ActivePaneMode.ModeName().view(), c.mode);
      const bool two = GetMaxColor() < 2;
      EXPECT_EQ(PG.ExtendTextSColor, two ? 15 : 7);  // the fields where the two sets differ
      EXPECT_EQ(PG.ExtendTextColor, two ? 0 : 15);
      EXPECT_EQ(PG.ZipDuration, two ? 25 : 18);
      EXPECT_EQ(MC.OMSliderWidth, two ? 15 : 12);
      EXPECT_EQ(MC.MenuSelectorcolor, two ? 0 : 7);
      EXPECT_EQ(GetEasyFont(), FONT14);
      EXPECT_EQ(GetPaneFont(), FONT14);
      // The checker background inside a border.
      EXPECT_EQ(PixelAt(0, 0), Seen(15));
      EXPECT_EQ(PixelAt(GetMaxX(), GetMaxY() / 2), Seen(15));
      EXPECT_EQ(PixelAt(2, 2), Seen(15));
      EXPECT_EQ(PixelAt(3, 2), 0);
      if (two) {  // the two-colour translation table: colour 1 draws black
        FastBar(8, 8, 15, 8, 1);
        EXPECT_EQ(PixelAt(9, 8), 0);
      }
      // Esc: one global key click with no frame, no area and no callback, and a capture key.
      const KeyClickPtr esc = FindGlobalKeyClick(1);
      ASSERT_NE(esc, nullptr);
      EXPECT_EQ(esc->fs, nullptr);
      EXPECT_EQ(esc->ms, nullptr);
      EXPECT_EQ(esc->entrycallproc, &NilUnitProc);
      bool captured = false;
      for (KeyRecPtr k = KeyCodeChain; k; k = k->NextKeyFlag) captured |= k->KeyCode == 1;
      EXPECT_TRUE(captured);
    });
    EXPECT_EQ(status, 0) << Console();
  }
}

// Ctrl+Break reaches the control-break procedure through the event manager's check.
void BreakAndCheck() {
  TheMachine().Get<KeyboardController>().TypeChord("Break");
  for (int i = 0; i < 4; ++i) WaitForInterrupt();
  CheckCtrlBreak();
}

TEST_F(ShellTest, CtrlBreakQuitsWhileEnabled) {
  const int status = RunShell([] {
    EasyPane();
    EXPECT_EQ(CtrlBreakProc, &Quit);
    BreakAndCheck();
    ADD_FAILURE() << "Ctrl+Break did not end the program";
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Console(), "BYE...\r\n");
  EXPECT_EQ(BiosMode(), 3);
}

TEST_F(ShellTest, CtrlBreakOnlyBeepsWhenDisabled) {
  for (const AdapterCase& c : kAdapters) {
    SCOPED_TRACE(c.mode);
    config.adapter = c.adapter;
    Remake();
    const int status = RunShell([] {
      EnableControlBreak = false;
      EasyPane();
      EXPECT_EQ(CtrlBreakProc, &NilUnitProc);
      const uint16_t breaks = CtrlBrkCount;
      BreakAndCheck();
      EXPECT_EQ(CtrlBrkCount, breaks + 1);  // the hook counted (and beeped); nothing ended
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Console(), "");
  }
}

TEST_F(ShellTest, AnExhaustedHeapAbortsWith2500OnEveryAdapter) {
  for (const AdapterCase& c : kAdapters) {
    SCOPED_TRACE(c.mode);
    config.adapter = c.adapter;
    Remake();
    const int status = RunShell([] {
      EasyPane();
      for (;;) GetMem(60000);
    });
    EXPECT_EQ(status, 196);
    EXPECT_EQ(Console(),
              "Program aborted. Standard Heap Memory!!\r\n  Return Error code [09C4-2500]\r\n");
    EXPECT_EQ(BiosMode(), c.adapter == AdapterKind::Hercules ? 7 : 3);
  }
}

TEST_F(ShellTest, NoCarriedModeAbortsBeforeGraphics) {
  config.adapter = AdapterKind::MDA;
  Remake();
  const int status = RunShell([] { EasyPane(); });
  EXPECT_EQ(status, 253);
  EXPECT_EQ(Console(),
            "Program aborted. Device driver file not found (-3)\r\n"
            "  Return Error code [FFFD--3]\r\n");
  EXPECT_EQ(modeSets, 0);
  EXPECT_EQ(BiosMode(), 7);
}

}  // namespace
}  // namespace pane
