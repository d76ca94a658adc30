// A test fixture that runs one of the built programs headless with a script, in a fresh
// directory of the test process's own (tests run side by side in separate processes).
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "host/Png.h"

namespace pane::testing {

class ProgramTest : public ::testing::Test {
 protected:
  explicit ProgramTest(const std::string& name)
      : name_(name), program_(std::string(PANE_BINARY_DIR) + "/" + name) {}

  void SetUp() override {
    std::string pattern = "/tmp/pane-" + name_ + "-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    ASSERT_TRUE(std::filesystem::exists(program_))
        << "build the " << name_ << " target first: " << program_;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Runs the program with the script (a screenshot FILE names a file in the test's
  // directory) and the host options; the exit status, and *out what it printed.
  int Run(const std::string& script, const std::string& options, std::string* out) {
    const std::filesystem::path s = dir_ / "card.script", o = dir_ / "out.txt";
    std::ofstream(s) << script;
    const std::string cmd = "cd '" + dir_.string() + "' && '" + program_ + "' --headless " +
                            options + " --script='" + s.string() + "' >'" + o.string() + "' 2>&1";
    const int status = std::system(cmd.c_str());
    std::ifstream in(o);
    std::stringstream text;
    text << in.rdbuf();
    *out = text.str();
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // A screenshot the script wrote into the test's directory.
  PngImage Shot(const std::string& name) {
    PngImage img;
    std::string error;
    EXPECT_TRUE(ReadPng((dir_ / name).string(), img, &error)) << name << ": " << error;
    return img;
  }
  static uint32_t At(const PngImage& p, int x, int y) {
    return p.pixels.at(std::size_t(y) * std::size_t(p.width) + std::size_t(x));
  }

  std::string name_;
  std::filesystem::path dir_;
  std::string program_;
};

}  // namespace pane::testing
