// The drive C: a machine makes for itself, locked beside it while the machine lives, and the
// sweep that removes the drives of processes gone without taking theirs down. Native only:
// the WebAssembly build makes no locks (its flock grants every lock) and sweeps nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/DosTestSupport.h"
#include "platform/dos/StaleDrives.h"

namespace pane {
namespace {

using testing::DosTest;

// The drive C: a machine makes for itself is locked while the machine lives, so that a sweep
// of the temporary directory leaves it alone, and goes with its lock when the machine goes.
TEST_F(DosTest, TheMachinesOwnDriveIsLockedWhileItLivesAndGoesWithIt) {
  const std::string dir = Host(), lock = DriveLockPath(dir);
  ASSERT_TRUE(HostExists(lock));
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  EXPECT_NE(::flock(fd, LOCK_EX | LOCK_NB), 0) << "the lock is not held";
  ::close(fd);
  RemoveStaleDrives(std::filesystem::path(dir).parent_path().string());
  EXPECT_TRUE(HostExists(dir));
  EXPECT_TRUE(HostExists(lock));
  machine.reset();
  EXPECT_FALSE(HostExists(dir));
  EXPECT_FALSE(HostExists(lock));
}

// A process that ends without taking its machine down (killed) leaves the drive and its lock,
// which no process holds then: the sweep removes both.
TEST(MachineDriveTest, TheDriveOfAProcessKilledWithItsMachineGoesWithTheNextSweep) {
  char tmpl[] = "/tmp/pane-dos-sweep-XXXXXX";
  const std::string tmp = mkdtemp(tmpl);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::setenv("TMPDIR", tmp.c_str(), 1);
    MachineConfig config;
    config.clock = ClockMode::Virtual;
    config.echoConsole = false;
    new Machine(config);  // never taken down
    ::_exit(0);
  }
  int st = 0;
  ASSERT_EQ(::waitpid(child, &st, 0), child);
  ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  int left = 0;
  for (const auto& e : std::filesystem::directory_iterator(tmp))
    left += e.path().filename().string().starts_with("pane-c-") ? 1 : 0;
  EXPECT_EQ(left, 2) << "the drive and its lock";
  EXPECT_EQ(RemoveStaleDrives(tmp), 1);
  EXPECT_TRUE(std::filesystem::is_empty(tmp));
  std::filesystem::remove_all(tmp);
}

}  // namespace
}  // namespace pane
