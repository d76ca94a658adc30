// A machine with the virtual memory units started as the program's start-up starts them,
// and helpers to run a body as the program and read back how it ended.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "diag/Errorlog.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"
#include "vmem/VirtMem.h"
#include "vmem/vmVHeap.h"
#include "vmem/vmdrive.h"
#include "vmem/vmvirt.h"

namespace pane::testing {

class VmemTest : public MachineTest {
 protected:
  VmemTest() {
    config.xmsKB = 4096;
    config.emsKB = 0;
    config.umbKB = 0;
  }

  // The start-up of the error log and the virtual memory units, in the program's order.
  static void Boot() {
    ErrorlogInit();
    vmdriveInit();
    VHeapInit();
    VirtInit();
    VirtMemInit();
  }

  // Runs body after Boot; returns the exit status and keeps the two logged lines.
  int RunVm(const std::function<void()>& body) {
    const int status = Run([&] {
      Boot();
      body();
    });
    line1 = LogCount >= 1 ? LoggedMsg[1].str() : std::string();
    line2 = LogCount >= 2 ? LoggedMsg[2].str() : std::string();
    return status;
  }

  // Expects the run to have ended through abortpgm(code) with the default handler.
  void ExpectAbort(int status, uint16_t code) {
    EXPECT_EQ(status, code & 255) << "code " << code;
    EXPECT_EQ(line1, "Program aborted. Program halted.") << "code " << code;
    EXPECT_EQ(line2,
              "  Return Error code [" + Hex(code).str() + "-" + intstr(int16_t(code)).str() + "]")
        << "code " << code;
  }

  std::string line1, line2;
};

// A fill pattern that differs per block and per byte.
inline uint8_t Pattern(uint32_t seed, uint32_t i) {
  return uint8_t((seed * 131u + i * 7u + (i >> 8)) ^ (seed >> 3));
}
inline void Fill(uint8_t* p, uint32_t n, uint32_t seed) {
  for (uint32_t i = 0; i < n; ++i) p[i] = Pattern(seed, i);
}
inline bool Holds(const uint8_t* p, uint32_t n, uint32_t seed) {
  for (uint32_t i = 0; i < n; ++i)
    if (p[i] != Pattern(seed, i)) return false;
  return true;
}

}  // namespace pane::testing
