// Host signals: SIGTERM and SIGHUP end the program through Halt so its exit procedures run;
// SIGINT reaches the program as Ctrl+C, interrupt 23h.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

bool g_exitRan;
ExitProcedure g_saved;
void NoteExit() {
  ExitProc = g_saved;
  g_exitRan = true;
}

TEST_F(MachineTest, TerminateSignalsEndTheProgramThroughItsExitProcedures) {
  for (int sig : {SIGTERM, SIGHUP}) {
    SCOPED_TRACE(sig);
    g_exitRan = false;
    const int status = Run([sig] {
      g_saved = ExitProc;
      ExitProc = NoteExit;
      std::raise(sig);
      for (;;) WaitForInterrupt();  // the signal is taken at the next wait
    });
    EXPECT_TRUE(g_exitRan);
    EXPECT_EQ(status, 128 + sig);
  }
  // Outside a run the host's own handling is back.
  struct sigaction now {};
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
}

TEST_F(MachineTest, InterruptSignalIsCtrlC) {
  int ctrlC = 0;
  SetIntVec(0x23, InstallRoutine(CodeArea::Program, [&](Registers&) { ++ctrlC; }));
  const int status = Run([&] {
    std::raise(SIGINT);
    WaitForInterrupt();
    WaitForInterrupt();
  });
  EXPECT_EQ(ctrlC, 1);
  EXPECT_EQ(status, 0);  // the program's own handler kept it running
}

}  // namespace
}  // namespace pane
