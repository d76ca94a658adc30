// Runs a built tool in a fresh directory of the test's own, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace pane::testing {

class ToolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = "/tmp/pane-tool-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  static std::string Built(const std::string& name) { return std::string(PANE_BINARY_DIR) + "/" + name; }

  // Runs the shell command in the test's directory; its exit status, and *out its output.
  int Run(const std::string& command, std::string* out) {
    const std::filesystem::path o = dir_ / "out.txt";
    const std::string cmd = "cd '" + dir_.string() + "' && " + command + " >'" + o.string() + "' 2>/dev/null";
    const int status = std::system(cmd.c_str());
    *out = Read(o);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  static std::string Read(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  std::filesystem::path dir_;
};

}  // namespace pane::testing
