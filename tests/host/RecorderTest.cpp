// The recorder on its own: a recording that cannot be written is said when the write fails,
// cut back to its last whole line, and reported again by Finish.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/Recorder.h"
#include "host/Script.h"
#include "platform/core/Messages.h"

namespace pane {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(RecorderTest, AFailedWriteIsSaidAtOnceAndLeavesWholeLines) {
  std::string tmpl = (fs::temp_directory_path() / "pane-recorder-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  const fs::path dir = tmpl, rec = dir / "r.script";
  const std::string header = "# a header\nstart 2024-01-01 00:00:00\n";
  int errPipe[2];
  ASSERT_EQ(::pipe(errPipe), 0);
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The file may hold the header and a little more: a disk that fills up mid-session.
    const rlimit limit{rlim_t(header.size() + 40), rlim_t(header.size() + 40)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, SIG_IGN);
    ::dup2(errPipe[1], 2);
    ::close(errPipe[0]);
    SetMessageProgram("rec");
    Recorder r;
    std::string why;
    if (!r.Open(rec.string(), header, &why)) ::_exit(11);
    int saidAt = -1;
    for (int i = 0; i < 10; ++i) {
      r.Tick();
      r.Input("mouse " + std::to_string(100 + i) + " 200");
      int waiting = 0;
      if (saidAt < 0 && ::ioctl(2, FIONREAD, &waiting) == 0 && waiting > 0) saidAt = i;
    }
    const bool finished = r.Finish(&why);
    const bool named = why.find(rec.string()) != std::string::npos &&
                       why.find("could not be written") != std::string::npos;
    // "ticks 1\nmouse 10N 200\n" is 22 bytes: the second input is the one that does not fit.
    ::_exit(finished ? 12 : !named ? 13 : saidAt != 1 ? 20 + saidAt : 0);
  }
  ::close(errPipe[1]);
  int st = 0;
  ::waitpid(pid, &st, 0);
  std::string err;
  char buf[512];
  for (ssize_t n; (n = ::read(errPipe[0], buf, sizeof buf)) > 0;) err.append(buf, std::size_t(n));
  ::close(errPipe[0]);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0) << "12: Finish said it went well; 13: its message; 2N: said at input N";
  const std::string text = Read(rec);
  EXPECT_EQ(text, header + "ticks 1\nmouse 100 200\n");  // whole lines only
  std::vector<ScriptStep> steps;
  std::string why;
  EXPECT_TRUE(ParseScript(text, steps, &why)) << why;
  EXPECT_EQ(err.rfind("rec: --record=" + rec.string() + ": the recording could not be written (", 0), 0u) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;  // once
  fs::remove_all(dir);
}

TEST(RecorderTest, AFileThatTakesNothingIsRefusedAtTheStart) {
  Recorder r;
  std::string why;
  EXPECT_FALSE(r.Open("/dev/full", "# header\n", &why));
  EXPECT_NE(why.find("/dev/full: cannot be written"), std::string::npos) << why;
}

}  // namespace
}  // namespace pane
