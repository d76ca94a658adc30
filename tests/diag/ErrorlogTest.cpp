// The error log: limits, the texts of an abort, exit statuses, and the log printed after the
// exit procedures that leave graphics mode.
#include "diag/Errorlog.h"

#include <gtest/gtest.h>

#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

TEST(ErrorlogText, HexAndDecimal) {
  // HexByte pads to two digits and Hex to four, both in upper case: 2500 is 9 * 256 + 196, which
  // gives 09C4.
  EXPECT_EQ(HexByte(10).str(), "0A");
  EXPECT_EQ(HexByte(255).str(), "FF");
  EXPECT_EQ(Hex(0).str(), "0000");
  EXPECT_EQ(Hex(65535).str(), "FFFF");
  EXPECT_EQ(Hex(2500).str(), "09C4");
  // The lowest 16-bit value has no positive counterpart in 16 bits, so a conversion that first
  // negates the number would go wrong here.
  EXPECT_EQ(intstr(-32768).str(), "-32768");
  EXPECT_EQ(intstr(0).str(), "0");
  EXPECT_EQ(intstr(147).str(), "147");
}

TEST_F(MachineTest, LogKeepsTenLinesOfEightyCharacters) {
  ErrorlogInit();
  LogMessage(std::string(100, 'x'));
  for (int i = 2; i <= 11; ++i) LogMessage("line " + std::to_string(i));
  EXPECT_EQ(LogCount, 10);
  EXPECT_EQ(LoggedMsg[1].size(), 80u);
  Run([] { ShowLoggedMsg(); });
  std::string expected = std::string(80, 'x') + "\r\n";
  for (int i = 2; i <= 10; ++i) expected += "line " + std::to_string(i) + "\r\n";
  EXPECT_EQ(Console(), expected);
  EXPECT_EQ(LogCount, 0);  // printing empties the log: a second call prints nothing
}

// A count set from outside above the log's ten lines prints the ten lines and no more.
TEST_F(MachineTest, ACountBeyondTheLogPrintsOnlyItsLines) {
  for (const uint16_t count : {uint16_t(11), uint16_t(4096), uint16_t(65535)}) {
    SCOPED_TRACE(count);
    // The whole console text is compared below, so each count needs a machine without the output
    // of the previous round.
    Remake();
    ErrorlogInit();
    std::string expected;
    for (int i = 1; i <= 10; ++i) {
      LogMessage("line " + std::to_string(i));
      expected += "line " + std::to_string(i) + "\r\n";
    }
    LogCount = count;
    // With the count already past the end this message must not be stored, and the ten lines
    // logged before must stay as they are.
    LogMessage("dropped");
    Run([] { ShowLoggedMsg(); });
    EXPECT_EQ(Console(), expected);
    EXPECT_EQ(LogCount, 0);
  }
}

// An exit procedure standing for the toolkit's: it leaves graphics (here: notes it) and then
// prints the log.
ExitProcedure g_saved;
std::string* g_events;
void ToolkitExit() {
  // The saved procedure goes back first, so that the exit chain continues with it instead of
  // coming round to this one again.
  ExitProc = g_saved;
  *g_events += "[text mode]";
  ShowLoggedMsg();
}

struct AbortCase {
  const char* name;
  std::function<void()> body;
  int status;
  std::string console;
};

TEST_F(MachineTest, AbortsPrintTheirLinesAfterLeavingGraphicsAndEndWithTheCode) {
  // The exit status is the low byte of the code: 2500 is 09C4, and C4 is 196. The message shows
  // the code as unsigned hex and as a signed decimal, so -3 reads FFFD--3, where the first dash is
  // the separator.
  const AbortCase cases[] = {
      {"AbortError 2500", [] { AbortError("Standard Heap Memory!!", 2500); }, 196,
       "Program aborted. Standard Heap Memory!!\r\n  Return Error code [09C4-2500]\r\n"},
      {"negative graphics code", [] { AbortError("Device driver file not found (-3)", uint16_t(-3)); },
       253, "Program aborted. Device driver file not found (-3)\r\n  Return Error code [FFFD--3]\r\n"},
      {"abortpgm 5009", [] { abortpgm(5009); }, 5009 & 255,
       "Program aborted. Program halted.\r\n  Return Error code [1391-5009]\r\n"},
      {"abortpgm 5011", [] { abortpgm(5011); }, 147,
       "Program aborted. Program halted.\r\n  Return Error code [1393-5011]\r\n"},
      {"earlier lines dropped", [] {
         // An abort prints its own lines alone: neither of these two messages is in the expected
         // console text.
         LogMessage("one");
         LogMessage("two");
         abortpgm(6001);
       }, 6001 & 255, "Program aborted. Program halted.\r\n  Return Error code [1771-6001]\r\n"},
      {"BYE", [] { AbortExit("BYE..."); }, 0, "BYE...\r\n"},
  };
  for (const AbortCase& c : cases) {
    SCOPED_TRACE(c.name);
    Remake();
    ErrorlogInit();
    std::string events;
    g_events = &events;
    const int status = Run([&] {
      g_saved = ExitProc;
      // The exit procedure has to be in place before the body runs, because the body ends the
      // program and does not come back here.
      ExitProc = ToolkitExit;
      c.body();
    });
    EXPECT_EQ(status, c.status);
    // One mark and no more shows that the exit procedure ran exactly once.
    EXPECT_EQ(events, "[text mode]");
    EXPECT_EQ(Console(), c.console);
  }
}

std::vector<uint16_t>* g_handled;
void ReturningHandler(uint16_t code) { g_handled->push_back(code); }

TEST_F(MachineTest, AbortpgmEndsTheProgramEvenWhenAHandlerReturns) {
  ErrorlogInit();
  std::vector<uint16_t> handled;
  g_handled = &handled;
  abortpgmproc = ReturningHandler;
  bool after = false;
  const int status = Run([&] {
    abortpgm(5000);
    // This line is reached only if abortpgm returns to its caller.
    after = true;
  });
  EXPECT_FALSE(after);
  // The handler gets the full 16-bit code, once, while the exit status keeps the low byte: 5000 is
  // 0x1388, so the status is 136.
  EXPECT_EQ(handled, std::vector<uint16_t>{5000});
  EXPECT_EQ(status, 5000 & 255);
}

}  // namespace
}  // namespace pane
