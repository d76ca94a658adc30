// PaneInit and the end of the program: the mode, the font and the hooks in every adapter,
// the memory error handlers and their aborts, a failed mode that never leaves graphics, and
// the exit procedure that brings the text screen back before the log is printed.
#include <gtest/gtest.h>

#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "input/PaneMouse.h"
#include "platform/core/Runtime.h"
#include "shell/ShellFixture.h"
#include "text/PaneText.h"
#include "text/TextFixture.h"
#include "vmem/vmvirt.h"

namespace pane {
namespace {

using testing::kTextModes;
using testing::ModeCase;
using testing::ModeCaseName;
using testing::PixelAt;
using testing::RegisterCarriedDrivers;
using testing::ShellTest;

class PaneInitModes : public ShellTest, public ::testing::WithParamInterface<ModeCase> {
 protected:
  PaneInitModes() { config.adapter = GetParam().adapter; }
};

TEST_P(PaneInitModes, EntersTheModeWithTheStandardFontAndHooks) {
  const uint8_t textMode = config.adapter == AdapterKind::Hercules ? 7 : 3;
  const int status = RunShell([&] {
    EXPECT_EQ(BiosMode(), textMode);
    RegisterCarriedDrivers();
    PaneInit(GetParam().mode, 12288);
    EXPECT_EQ(ActivePaneMode.ModeName().view(), GetParam().mode);
    if (config.adapter != AdapterKind::Hercules) {  // Hercules graphics keep BIOS mode 7
      EXPECT_NE(BiosMode(), textMode);
    }
    EXPECT_EQ(StandardFont, FONT14);
    EXPECT_EQ(GetPaneFont(), FONT14);
    EXPECT_TRUE(GetProportional());
    EXPECT_EQ(Mouse_MaxXpos, GetMaxX());
    EXPECT_EQ(Mouse_MaxYpos, GetMaxY());
    EXPECT_EQ(HeapError(0), kHeapErrorRetry);
    if (GetMaxColor() < 2) {
      // The two-colour table: colour 1 is black, 7 white (the defaults' table has 1 white).
      FastBar(0, 0, 7, 0, 1);
      FastBar(8, 0, 15, 0, 7);
      EXPECT_EQ(PixelAt(3, 0), 0);
      EXPECT_EQ(PixelAt(11, 0), 1);
    }
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(BiosMode(), textMode);  // the end of the program brought the text mode back
  EXPECT_GE(modeSets, 2);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaneInitModes, ::testing::ValuesIn(kTextModes), ModeCaseName);

TEST_F(ShellTest, QuitEndsWithZeroAndByeOnTheTextScreen) {
  const int status = RunShell([] {
    RegisterCarriedDrivers();
    PaneInit("VGA640x480x16", 12288);
    Quit(nullptr, nullptr);
  });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(Console(), "BYE...\r\n");
  EXPECT_EQ(BiosMode(), 3);
}

TEST_F(ShellTest, MemoryRunningOutAbortsWith2500) {
  struct Case {
    const char* name;
    std::function<void()> body;
    const char* line;
  };
  const Case cases[] = {
      {"standard heap", [] { for (;;) GetMem(60000); }, "Program aborted. Standard Heap Memory!!"},
      {"virtual store", [] { VirtualErrorProc()(3); }, "Program aborted. VIRTUAL DISK MEMORY ERROR"},
  };
  for (const Case& c : cases) {
    Remake();
    const int status = RunShell([&] {
      RegisterCarriedDrivers();
      PaneInit("VGA640x480x16", 12288);
      c.body();
    });
    EXPECT_EQ(status, 2500 & 255) << c.name;
    EXPECT_EQ(Console(), std::string(c.line) + "\r\n  Return Error code [09C4-2500]\r\n") << c.name;
    EXPECT_EQ(BiosMode(), 3) << c.name;
  }
}

TEST_F(ShellTest, AModeThatCannotBeSetAbortsWithItsTextAndNeverLeavesGraphics) {
  const int status = RunShell([] {
    RegisterCarriedDrivers();
    PaneInit("NOSUCHMODE", 12288);
  });
  // A mode no carried driver serves is looked for as a driver file, which is not there.
  const std::string text = GraphErrorMsg(grFileNotFound).str();
  EXPECT_EQ(status, uint16_t(grFileNotFound) & 255);
  EXPECT_EQ(Console(), "Program aborted. " + text + "\r\n  Return Error code [FFFD--3]\r\n");
  EXPECT_EQ(modeSets, 0);  // neither CloseGraph nor RestoreCrtMode ran
}

TEST_F(ShellTest, TheExitProcedurePrintsTheLogAfterGraphicsAndChainsOnce) {
  const int status = RunShell([] {
    PaneMainInit();  // a second start-up in one run does not chain the exit twice
    RegisterCarriedDrivers();
    PaneInit("VGA640x480x16", 12288);
    LogMessage("kept for the end");
    Halt(3);
  });
  EXPECT_EQ(status, 3);
  EXPECT_EQ(Console(), "kept for the end\r\n");
  EXPECT_EQ(BiosMode(), 3);
}

}  // namespace
}  // namespace pane
