// The host program as a process: a temporary directory that is missing or unwritable is said
// plainly with status 2; whatever signal ends the process, its private drive folder does not
// stay behind; a long script is read as a stream.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "host/Script.h"

namespace pane {
namespace {

namespace fs = std::filesystem;

class HostProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "pane-process-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
    tmp = dir / "tmp";
    fs::create_directory(tmp);
    ASSERT_TRUE(fs::exists(program)) << "build the testcard target first";
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts the test card headless with TMPDIR set; its pid.
  pid_t Start(const std::string& tmpdir, const std::string& script, bool ownGroup = false) {
    const fs::path file = dir / ("s" + std::to_string(++started) + ".script");
    std::ofstream(file) << script;
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (ownGroup) ::setpgid(0, 0);
      const rlimit noCore{0, 0};  // the fatal signals below leave no core file behind
      ::setrlimit(RLIMIT_CORE, &noCore);
      ::setenv("TMPDIR", tmpdir.c_str(), 1);
      const std::string out = (dir / "out.txt").string(), s = "--script=" + file.string();
      std::freopen(out.c_str(), "w", stdout);
      std::freopen(out.c_str(), "a", stderr);
      ::execl(program.c_str(), program.c_str(), "--headless", s.c_str(), (char*)nullptr);
      ::_exit(127);
    }
    return pid;
  }
  static int Wait(pid_t pid) {
    int st = 0;
    ::waitpid(pid, &st, 0);
    return st;
  }
  std::string Output() {
    std::ifstream in(dir / "out.txt");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whether the guardian has removed the folder yet: it runs a moment after the host ends.
  bool TmpEmptySoon() {
    for (int i = 0; i < 1000; ++i) {
      if (fs::is_empty(tmp)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

  fs::path dir, tmp;
  int started = 0;
  const std::string program = std::string(PANE_BINARY_DIR) + "/testcard";
};

TEST_F(HostProcessTest, MissingOrUnwritableTemporaryDirectoryIsSaidWithStatusTwo) {
  std::ofstream(dir / "afile") << "x";
  const struct {
    std::string tmpdir;
    const char* says;
  } cases[] = {
      {(dir / "missing").string(), "does not exist"},
      {(dir / "afile").string(), "is not a directory"},  // a file, not a folder
      {"/proc", "cannot make the directory of drive C:"},  // unwritable even for root
  };
  for (const auto& c : cases) {
    const int st = Wait(Start(c.tmpdir, "key Esc\n"));
    ASSERT_TRUE(WIFEXITED(st)) << c.tmpdir;
    EXPECT_EQ(WEXITSTATUS(st), 2) << c.tmpdir;
    const std::string out = Output();
    EXPECT_NE(out.find(c.says), std::string::npos) << out;
    EXPECT_NE(out.find("TMPDIR"), std::string::npos) << out;
  }
}

TEST_F(HostProcessTest, NoSignalLeavesThePrivateDriveBehind) {
  for (const int sig : {SIGTERM, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGSEGV,
                        SIGABRT, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    const pid_t pid = Start(tmp.string(), "ticks 100000000\n");
    bool made = false;
    for (int i = 0; i < 2000 && !made; ++i) {
      made = !fs::is_empty(tmp);
      if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(made) << "the program did not start: " << Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the run
    ::kill(pid, sig);
    const int st = Wait(pid);
    // The signals that would end the process end the program through its exit procedures,
    // with status 128 + the signal; the faults and SIGKILL end it at once.
    const bool orderly = sig != SIGSEGV && sig != SIGABRT && sig != SIGKILL;
    if (orderly) {
      EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 128 + sig) << st;
    }
    EXPECT_FALSE(WIFEXITED(st) && WEXITSTATUS(st) == 0);  // (a sanitizer ends a SIGSEGV its own way)
    EXPECT_TRUE(TmpEmptySoon()) << fs::directory_iterator(tmp)->path();
  }
}

// A kill of the whole process group leaves the drive and its lock; the next start-up removes
// them, and never a drive whose run lives, nor a folder without a lock.
TEST_F(HostProcessTest, AStartUpRemovesTheDrivesOfRunsKilledOutright) {
  auto drives = [&] {
    std::set<std::string> d;
    for (const auto& e : fs::directory_iterator(tmp))
      if (e.is_directory()) d.insert(e.path().filename().string());
    return d;
  };
  auto waitForDrives = [&](std::size_t n) {
    for (int i = 0; i < 2000 && drives().size() < n; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return drives();
  };
  // Folders that are not a dead run's: one without a lock, and one whose lock is held.
  fs::create_directory(tmp / "pane-c-nolock");
  fs::create_directory(tmp / "pane-c-alive1");
  const int held = ::open((tmp / "pane-c-alive1.lock").c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const pid_t killed = Start(tmp.string(), "ticks 100000000\n", true);
  const std::set<std::string> before = waitForDrives(3);
  ASSERT_EQ(before.size(), 3u) << Output();
  std::string dead;
  for (const std::string& d : before)
    if (d != "pane-c-nolock" && d != "pane-c-alive1") dead = d;
  // The lock comes a moment after the folder: the run has started once it is there.
  for (int i = 0; i < 2000 && !fs::exists(tmp / (dead + ".lock")); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ::kill(-killed, SIGKILL);  // the host and its guardian
  Wait(killed);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  ASSERT_TRUE(fs::exists(tmp / dead)) << "the guardian removed it after all";
  ASSERT_TRUE(fs::exists(tmp / (dead + ".lock")));

  // A live run starts: the dead run's drive goes, the others stay.
  const pid_t live = Start(tmp.string(), "ticks 100000000\n");
  std::set<std::string> now;
  for (int i = 0; i < 2000; ++i) {
    now = drives();
    if (!now.count(dead) && now.size() == 3) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_FALSE(fs::exists(tmp / dead));
  EXPECT_FALSE(fs::exists(tmp / (dead + ".lock")));
  EXPECT_TRUE(now.count("pane-c-nolock"));
  EXPECT_TRUE(now.count("pane-c-alive1"));
  ASSERT_EQ(now.size(), 3u);
  // A third run's start-up leaves the live run's drive alone.
  std::string liveDrive;
  for (const std::string& d : now)
    if (d != "pane-c-nolock" && d != "pane-c-alive1") liveDrive = d;
  const int st = Wait(Start(tmp.string(), "ticks 1\n"));
  EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 3) << Output();
  EXPECT_TRUE(fs::exists(tmp / liveDrive));
  EXPECT_TRUE(fs::exists(tmp / (liveDrive + ".lock")));
  ::kill(live, SIGTERM);
  Wait(live);
  ::close(held);
  fs::remove_all(tmp / "pane-c-nolock");
  fs::remove_all(tmp / "pane-c-alive1");
  fs::remove(tmp / "pane-c-alive1.lock");
  EXPECT_TRUE(TmpEmptySoon()) << fs::directory_iterator(tmp)->path();
}

// A script from a pipe, as --script=/dev/stdin or a process substitution's /dev/fd/N gives
// it, is read once and runs like a file.
TEST_F(HostProcessTest, AScriptFromAPipeRuns) {
  for (const bool stdinPipe : {true, false}) {
    SCOPED_TRACE(stdinPipe ? "/dev/stdin" : "/dev/fd/50");
    const fs::path shot = dir / "end.png";
    fs::remove(shot);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("TMPDIR", tmp.c_str(), 1);
      const int at = stdinPipe ? 0 : 50;  // far above what the test runner keeps open
      ::dup2(fds[0], at);
      ::close(fds[0]);
      ::close(fds[1]);
      const std::string out = (dir / "out.txt").string();
      std::freopen(out.c_str(), "w", stdout);
      std::freopen(out.c_str(), "a", stderr);
      const std::string script = stdinPipe ? "--script=/dev/stdin" : "--script=/dev/fd/50";
      const std::string screenshot = "--screenshot=" + shot.string();
      ::execl(program.c_str(), program.c_str(), "--headless", script.c_str(), screenshot.c_str(),
              (char*)nullptr);
      ::_exit(127);
    }
    ::close(fds[0]);
    const std::string script = "idle\nticks 5\n";
    ASSERT_EQ(::write(fds[1], script.data(), script.size()), ssize_t(script.size()));
    ::close(fds[1]);
    const int st = Wait(pid);
    ASSERT_TRUE(WIFEXITED(st));
    EXPECT_EQ(WEXITSTATUS(st), 3) << Output();  // the script ended before the card
    EXPECT_NE(Output().find("script ended before the program"), std::string::npos) << Output();
    EXPECT_TRUE(fs::exists(shot));
  }
  EXPECT_TRUE(TmpEmptySoon());  // the spool is gone with the run
}

TEST_F(HostProcessTest, AScriptIsCheckedAsAStreamInSmallMemory) {
  // 40 MB of script: the check's memory does not grow with it.
  const fs::path big = dir / "big.script";
  int lines = 1;
  {
    std::ofstream f(big);
    const std::string block = [] {
      std::string b;
      for (int i = 0; i < 1000; ++i) b += "ticks 1   # a line of some length to fill the file\n";
      return b;
    }();
    for (std::size_t n = 0; n < 40u * 1000 * 1000; n += block.size(), lines += 1000) f << block;
    f << "key Enter\n";
  }
  rusage before{}, after{};
  getrusage(RUSAGE_SELF, &before);
  std::string why;
  {
    ScriptSpool spool;  // as the host reads it: checked, and its steps kept on disk
    EXPECT_TRUE(spool.Fill(big.string(), &why)) << why;
    ScriptStep s;
    int steps = 0;
    while (spool.Next(s, &why)) ++steps;
    EXPECT_EQ(steps, lines) << why;
  }
  getrusage(RUSAGE_SELF, &after);
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer keeps freed memory in quarantine
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 4 * 1024);  // KB
#endif
  // A bad line at the very end is still found, with its number.
  std::ofstream(big, std::ios::app) << "key Potato\n";
  ScriptSpool spool;
  EXPECT_FALSE(spool.Fill(big.string(), &why));
  EXPECT_NE(why.find("line " + std::to_string(lines + 1) + ": unknown key \"Potato\""),
            std::string::npos)
      << why;
}

}  // namespace
}  // namespace pane
