// The DOS console: what the program writes reaches the host's standard output and, through
// the BIOS teletype, the text screen.
#include <gtest/gtest.h>

#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

TEST_F(MachineTest, ConsoleTextReachesTheTranscriptAndTheTextScreen) {
  Registers r;
  r.ax = 0x0003;  // 80x25 colour text
  Intr(0x10, r);
  Run([] { WriteLn("BYE..."); });
  EXPECT_EQ(Console(), "BYE...\r\n");
  std::string screen;
  for (int i = 0; i < 6; ++i) screen += char(PeekB(0xB800, uint16_t(2 * i)));
  EXPECT_EQ(screen, "BYE...");
  EXPECT_EQ(PeekW(0x40, 0x50), 0x0100);  // the cursor on the next line, column 0
}

}  // namespace
}  // namespace pane
