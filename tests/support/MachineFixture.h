// A test fixture that makes a fresh machine for each test: virtual clock, no console echo.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/core/Machine.h"

namespace pane::testing {

class MachineTest : public ::testing::Test {
 protected:
  // Tests that need another configuration change it in their constructor or call Remake.
  MachineTest() {
    config.clock = ClockMode::Virtual;
    config.echoConsole = false;
  }
  void SetUp() override { machine = std::make_unique<Machine>(config); }
  void TearDown() override { machine.reset(); }
  void Remake() {
    machine.reset();
    machine = std::make_unique<Machine>(config);
  }
  // Runs the body as the DOS program and returns its exit status.
  int Run(const std::function<void()>& body) { return machine->Run(body); }
  const std::string& Console() const { return machine->ConsoleTranscript(); }

  MachineConfig config;
  std::unique_ptr<Machine> machine;
};

}  // namespace pane::testing
