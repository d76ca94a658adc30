// The DOS machine around the files: the environment block and the PSP, the clock in step
// with the BIOS tick count, free space and a full disk under a free-space budget, the
// version, ending the program (4Ch, 20h, Ctrl+C on 23h, SIGINT) and the critical error
// handler's default answer.
#include <csignal>
#include <ctime>

#include "platform/bios/Bios.h"
#include "platform/DosTestSupport.h"
#include "platform/core/Pit.h"

namespace pane {
namespace {

using testing::DosTest;
using testing::MachineTest;

std::string EnvBlock() {
  const uint32_t base = uint32_t(memmap::kEnvSeg) << 4;
  return std::string(reinterpret_cast<const char*>(HostPtr(base)), kEnvironmentCapacity);
}

TEST_F(MachineTest, TheEnvironmentBlockAsADosMachineHasIt) {
  const std::string expected =
      std::string("COMSPEC=C:\\COMMAND.COM\0PATH=C:\\DOS;C:\\\0TMP=C:\\TEMP\0\0", 52) +
      std::string("\x01\x00", 2) + std::string("C:\\PANE.EXE\0", 12);
  EXPECT_EQ(EnvBlock().substr(0, expected.size()), expected);
  EXPECT_EQ(EnvironmentSize(config), expected.size());
  // The PSP names it, and a program finds the PSP through 62h.
  Registers r;
  r.ax = 0x6200;
  Intr(0x21, r);
  EXPECT_EQ(r.bx, memmap::kPspSeg);
  EXPECT_EQ(PeekW(r.bx, 0x2C), memmap::kEnvSeg);
  EXPECT_EQ(PeekW(r.bx, 0x00), 0x20CD);  // int 20h
  EXPECT_EQ(PeekW(r.bx, 0x02), 0xA000);  // memory ends at 640 KB
  EXPECT_EQ(PeekB(r.bx, 0x80), 0);       // no command tail: the program takes no arguments
  EXPECT_EQ(GetEnv("path"), "C:\\DOS;C:\\");
  EXPECT_EQ(GetEnv("Tmp"), "C:\\TEMP");
  EXPECT_EQ(GetEnv("TEMP"), "");
  EXPECT_EQ(GetEnv("PAT"), "");  // a prefix is no match
  EXPECT_EQ(EnvCount(), 3);
  EXPECT_EQ(EnvStr(2), "PATH=C:\\DOS;C:\\");
  EXPECT_EQ(EnvStr(4), "");
}

TEST_F(MachineTest, ConfiguredEntriesReplaceAddToOrRemoveTheDefaults) {
  config.env = {{"path", "C:\\BIN"}, {"TMP", ""}, {"Lang", "EN"}, {"LANG", "DE"}, {"NOPE", ""}};
  Remake();
  EXPECT_EQ(GetEnv("PATH"), "C:\\BIN");
  EXPECT_EQ(GetEnv("TMP"), "");
  EXPECT_EQ(GetEnv("LANG"), "DE");
  EXPECT_EQ(EnvCount(), 3);
  EXPECT_EQ(EnvStr(1), "COMSPEC=C:\\COMMAND.COM");
  EXPECT_EQ(EnvStr(3), "LANG=DE");  // names in upper case, as DOS's SET makes them
}

TEST_F(MachineTest, AnEnvironmentTooLargeForTheBlockLeavesEntriesOutAndStaysWellFormed) {
  config.env = {{"BIG", std::string(2000, 'x')}, {"SMALL", "1"}};
  EXPECT_GT(EnvironmentSize(config), kEnvironmentCapacity);
  Remake();
  EXPECT_EQ(GetEnv("BIG"), "");
  EXPECT_EQ(GetEnv("SMALL"), "1");
  EXPECT_EQ(EnvCount(), 4);
}

TEST_F(MachineTest, DefaultsFollowTheBootDrive) {
  char tmpl[] = "/tmp/pane-dos-env-XXXXXX";
  const std::string dir = mkdtemp(tmpl);
  config.drives = {{'D', dir}};
  Remake();
  EXPECT_EQ(GetEnv("COMSPEC"), "D:\\COMMAND.COM");
  EXPECT_EQ(GetEnv("PATH"), "D:\\DOS;D:\\");
  EXPECT_EQ(GetCurrentDrive(), 3);
  machine.reset();
  rmdir(dir.c_str());
}

// ---- The clock ------------------------------------------------------------------------------

TEST_F(MachineTest, TheVirtualClockStartsAtNoonOnAFixedDate) {
  uint16_t h, m, s, cs, y, mo, d, dow;
  GetTime(h, m, s, cs);
  EXPECT_EQ((std::vector<int>{h, m, s, cs}), (std::vector<int>{12, 0, 0, 0}));
  GetDate(y, mo, d, dow);
  EXPECT_EQ((std::vector<int>{y, mo, d, dow}), (std::vector<int>{1993, 1, 1, 5}));  // a Friday
  EXPECT_EQ(BiosTicks(), TicksOfSeconds(12 * 3600));
}

TEST_F(MachineTest, TimeOfDayMovesWithTheTimerTicks) {
  // 182 ticks of the timer are 9.9966 seconds.
  for (int i = 0; i < 182; ++i) WaitForInterrupt();
  ASSERT_EQ(BiosTicks(), TicksOfSeconds(12 * 3600) + 182);
  uint16_t h, m, s, cs;
  GetTime(h, m, s, cs);
  EXPECT_EQ((std::vector<int>{h, m, s, cs}), (std::vector<int>{12, 0, 9, 99}));
  // Setting the time sets the count that the ticks go on from.
  SetTime(8, 30, 0, 0);
  WaitForInterrupt();
  GetTime(h, m, s, cs);
  EXPECT_EQ((std::vector<int>{h, m, s, cs}), (std::vector<int>{8, 30, 0, 9}));
  Registers r;
  r.ax = 0x2D00;
  r.cx = 0x1800;  // 24:00 is no time
  Intr(0x21, r);
  EXPECT_EQ(r.al(), 0xFF);
}

TEST_F(MachineTest, MidnightMovesTheDateOn) {
  SetTime(23, 59, 59, 99);
  uint16_t h, m, s, cs, y, mo, d, dow;
  GetTime(h, m, s, cs);
  EXPECT_EQ(h, 23);
  WaitForInterrupt();
  WaitForInterrupt();
  GetTime(h, m, s, cs);
  EXPECT_EQ(h, 0);
  GetDate(y, mo, d, dow);
  EXPECT_EQ((std::vector<int>{y, mo, d, dow}), (std::vector<int>{1993, 1, 2, 6}));
  GetDate(y, mo, d, dow);  // the flag is taken once
  EXPECT_EQ(d, 2);
}

TEST_F(MachineTest, SettingTheDateChecksIt) {
  Registers r;
  r.ax = 0x2B00;
  r.cx = 1993;
  r.dx = 0x021E;  // 30 February
  Intr(0x21, r);
  EXPECT_EQ(r.al(), 0xFF);
  SetDate(2000, 2, 29);
  uint16_t y, mo, d, dow;
  GetDate(y, mo, d, dow);
  EXPECT_EQ((std::vector<int>{y, mo, d, dow}), (std::vector<int>{2000, 2, 29, 2}));  // a Tuesday
}

TEST_F(MachineTest, TheRealClockStartsAtTheHostsLocalTime) {
  config.clock = ClockMode::Real;
  Remake();
  const time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  const int host = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  if (host < 5 || host > 86395) GTEST_SKIP() << "too close to midnight to compare";
  uint16_t h, m, s, cs, y, mo, d, dow;
  GetTime(h, m, s, cs);
  EXPECT_NEAR(h * 3600 + m * 60 + s, host, 3);
  GetDate(y, mo, d, dow);
  EXPECT_EQ((std::vector<int>{y, mo, d, dow}),
            (std::vector<int>{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_wday}));
}

// ---- Free space -----------------------------------------------------------------------------

class DosFreeSpaceTest : public DosTest {
 protected:
  DosFreeSpaceTest() { config.diskFreeKB = 100; }
  int64_t Free() {
    Registers r;
    r.ax = 0x3600;
    Intr(0x21, r);
    return r.ax == 0xFFFF ? -1 : int64_t(r.ax) * r.bx * r.cx;
  }
};

TEST_F(DosFreeSpaceTest, TheBudgetIsReportedAndAFullDiskGivesShortWrites) {
  EXPECT_EQ(Free(), 100 * 1024);
  EXPECT_EQ(DiskFree(0), 100 * 1024);
  EXPECT_EQ(DiskFree(3), 100 * 1024);
  EXPECT_EQ(DiskFree(5), -1);
  EXPECT_GE(DiskSize(3), DiskFree(3));
  uint16_t h = 0;
  ASSERT_EQ(Create("BIG.DAT", h), 0);
  const FarPtr buf = Buffer(60000);
  EXPECT_EQ(Dos(0x4000, h, 60000, buf).ax, 60000);
  EXPECT_EQ(Free(), (100 * 1024 - 60000) / 512 * 512);  // in whole clusters of 512 bytes
  // The next write fits only in part: DOS reports the full disk as a short count.
  const Registers r = Dos(0x4000, h, 60000, buf);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 100 * 1024 - 60000);
  EXPECT_EQ(Free(), 0);
  EXPECT_EQ(Dos(0x4000, h, 1, buf).ax, 0);
  // Overwriting takes no new room.
  SeekTo(h, 0, 0);
  EXPECT_EQ(Dos(0x4000, h, 1000, buf).ax, 1000);
  // Extending by a write of nothing past the end does not fit either.
  SeekTo(h, 2, 10);
  Dos(0x4000, h, 0, buf);
  EXPECT_EQ(SeekTo(h, 2, 0), 100 * 1024);
  // Cutting the file gives room back, and so does deleting it.
  SeekTo(h, 0, 50000);
  Dos(0x4000, h, 0, buf);
  EXPECT_EQ(Free(), (100 * 1024 - 50000) / 512 * 512);
  CloseH(h);
  EXPECT_EQ(PathCall(0x4100, "BIG.DAT"), 0);
  EXPECT_EQ(Free(), 100 * 1024);
}

TEST_F(DosFreeSpaceTest, AFullDiskIsAWriteErrorForBlockWrite) {
  FileRec f;
  Assign(f, "C:\\TEMP\\SWAP.TMP");
  RewriteNew(f, 1);
  ASSERT_EQ(IOResult(), 0);
  std::vector<uint8_t> data(70000, 0x5A);  // a host buffer: copied through the scratch area
  uint16_t done = 0;
  BlockWrite(f, data.data(), 60000, &done);
  EXPECT_EQ(done, 60000);
  EXPECT_EQ(IOResult(), 0);
  BlockWrite(f, data.data(), 60000);
  EXPECT_EQ(IOResult(), ioDiskWrite);
  EXPECT_EQ(FileSize(f), 100 * 1024);
  pane::Close(f);
  Erase(f);
  EXPECT_EQ(IOResult(), 0);
  EXPECT_EQ(DiskFree(0), 100 * 1024);
}

TEST_F(DosTest, WithoutABudgetTheHostsFreeSpaceIsReportedUpToTwoGigabytes) {
  const int32_t free = DiskFree(0);
  EXPECT_GT(free, 0);
  EXPECT_LE(int64_t(free), int64_t(65535) * 64 * 512);
  Registers r;
  r.ax = 0x3600;
  Intr(0x21, r);
  EXPECT_EQ(r.cx, 512);
  EXPECT_GE(r.dx, r.bx);
}

// ---- Version, ending the program, Ctrl+C, critical errors -----------------------------------

TEST_F(MachineTest, VersionFive) {
  EXPECT_EQ(DosVersion() & 0xFF, 5);
  EXPECT_EQ(DosVersion() >> 8, 0);
}

ExitProcedure g_savedExit;
bool g_exitRan;
void NoteExit() {
  ExitProc = g_savedExit;
  g_exitRan = true;
}

TEST_F(MachineTest, TerminateEndsTheProgramWithItsCodeThroughTheExitProcedures) {
  g_exitRan = false;
  EXPECT_EQ(Run([] {
              g_savedExit = ExitProc;
              ExitProc = NoteExit;
              Registers r;
              r.ax = 0x4C07;
              Intr(0x21, r);
              ADD_FAILURE() << "4Ch returned";
            }),
            7);
  EXPECT_TRUE(g_exitRan);
  EXPECT_EQ(Run([] {
              Registers r;
              Intr(0x20, r);
            }),
            0);
}

TEST_F(MachineTest, CtrlCWithoutAProgramHandlerEndsTheProgram) {
  EXPECT_EQ(Run([] {
              Registers r;
              Intr(0x23, r);
            }),
            kCtrlCExitCode);
  // The host's SIGINT reaches the machine as Ctrl+C.
  EXPECT_EQ(Run([] {
              std::raise(SIGINT);
              WaitForInterrupt();
              ADD_FAILURE() << "still running after SIGINT";
            }),
            kCtrlCExitCode);
}

TEST_F(MachineTest, TheCriticalErrorHandlerFailsTheCall) {
  Registers r;
  r.ax = 0x3800;
  Intr(0x24, r);
  EXPECT_EQ(r.al(), 3);
}

TEST_F(MachineTest, UnknownFunctionsFailWithInvalidFunction) {
  Registers r;
  r.ax = 0xEE00;
  Intr(0x21, r);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, dosInvalidFunction);
  r.ax = 0x5900;  // the extended error tells the last one again
  Intr(0x21, r);
  EXPECT_EQ(r.ax, dosInvalidFunction);
}

}  // namespace
}  // namespace pane
