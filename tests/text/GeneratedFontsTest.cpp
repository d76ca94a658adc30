// The committed font and name-table sources are what tools/genfonts.py makes from the source
// fonts. Runs only where those fonts and python3 are installed.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

TEST(GeneratedData, RegeneratingGivesTheCommittedSources) {
  for (const char* path :
       {"/usr/share/unifont/unifont.hex", "/usr/share/consolefonts/Uni2-Fixed13.psf.gz",
        "/usr/share/consolefonts/Uni2-VGA8.psf.gz",
        "/usr/share/consolefonts/FullGreek-VGA8.psf.gz"}) {
    if (!std::filesystem::exists(path)) GTEST_SKIP() << path << " is not installed";
  }
  if (std::system("python3 -c pass >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
  const std::string cmd =
      std::string("python3 ") + PANE_SOURCE_DIR + "/tools/genfonts.py --check 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 3) GTEST_SKIP() << "source fonts missing";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "tools/genfonts.py --check reports a difference";
}

}  // namespace
