// What the storage file tests share: a machine with the error log and the storage drivers
// started, buffers in conventional memory with a guard byte on each side, and a tap in front
// of an interrupt's handler that sees every call first.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "diag/Errorlog.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "support/MachineFixture.h"
#include "vmem/vmdrive.h"

namespace pane::testing {

constexpr int32_t kBig = 268435455;  // a maxsize no test reaches
constexpr uint8_t kGuard = 0xC3;     // the byte on each side of a Buffer

class StorageTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    Boot();
  }
  static void Boot() {
    ErrorlogInit();
    vmdriveInit();
  }
  // n bytes in conventional memory with kGuard just before and just after them.
  static FarPtr Buffer(uint32_t n) {
    uint8_t* p = static_cast<uint8_t*>(GetMem(n + 2));
    p[0] = kGuard;
    p[n + 1] = kGuard;
    return FarOf(p + 1);
  }
};

// Puts a routine in front of the handler of the vector: it sees every call first and passes
// it on to the handler before it, unless it answers the call itself (returns true).
inline void Tap(uint8_t vector, std::function<bool(Registers&)> before) {
  const FarPtr previous = GetIntVec(vector);
  SetIntVec(vector, InstallRoutine(CodeArea::Program, [previous, before](Registers& r) {
              if (!before(r)) CallInterrupt(previous, r);
            }));
}

}  // namespace pane::testing
