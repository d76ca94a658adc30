// scripts/install-deps on a system without dpkg: it installs nothing, names what to install by
// hand, and goes on when that is there. The system is a PATH of links to a few host commands.
#include <filesystem>
#include <string>
#include <vector>

#include "tools/ToolRun.h"

namespace pane::testing {
namespace {

class InstallDepsTest : public ToolTest {
 protected:
  // A PATH folder holding only the named commands (and never dpkg-query).
  std::string PathOf(const std::vector<std::string>& commands) {
    const std::filesystem::path bin = dir_ / "bin";
    std::filesystem::create_directories(bin);
    for (const std::string& c : commands)
      for (const char* at : {"/usr/local/bin/", "/usr/bin/", "/bin/"})
        if (std::filesystem::exists(std::string(at) + c)) {
          std::filesystem::create_symlink(std::string(at) + c, bin / c);
          break;
        }
    return bin.string();
  }
  int InstallDeps(const std::string& path, const std::string& sets, std::string* said) {
    return Run("(env -i PATH='" + path + "' /bin/bash '" PANE_SOURCE_DIR "/scripts/install-deps' " + sets + " 2>&1)",
               said);
  }
};

TEST_F(InstallDepsTest, WithoutDpkgGoesOnWhenAllIsThere) {
  std::string said;
  EXPECT_EQ(InstallDeps(PathOf({"awk", "sort", "c++", "cmake", "pkg-config"}), "run", &said), 0) << said;
  EXPECT_NE(said.find("no dpkg"), std::string::npos) << said;
  EXPECT_EQ(said.find("Install these"), std::string::npos) << said;
}

TEST_F(InstallDepsTest, WithoutDpkgNamesWhatIsMissingOnce) {
  std::string said;
  // The run set asked for twice; without pkg-config its three checks fail.
  EXPECT_EQ(InstallDeps(PathOf({"awk", "sort", "c++", "cmake"}), "run run", &said), 1) << said;
  EXPECT_NE(said.find("has no dpkg, so nothing is installed"), std::string::npos) << said;
  for (const char* missing : {"  - pkg-config\n", "  - SDL2", "  - libpng"}) {
    const std::size_t at = said.find(missing);
    EXPECT_NE(at, std::string::npos) << missing << " in\n" << said;
    EXPECT_EQ(said.find(missing, at + 1), std::string::npos) << missing << " twice in\n" << said;
  }
  EXPECT_EQ(said.find("C++20 compiler"), std::string::npos) << said;
}

TEST_F(InstallDepsTest, UnknownSetIsRefused) {
  std::string said;
  EXPECT_EQ(InstallDeps(PathOf({"awk", "sort"}), "everything", &said), 2);
  EXPECT_NE(said.find("unknown set 'everything'"), std::string::npos) << said;
}

}  // namespace
}  // namespace pane::testing
