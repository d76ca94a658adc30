// The two interrupt controllers: the master (lines 0..7, vectors 08h..0Fh) and the slave on
// its line 2 (lines 8..15, vectors 70h..77h), their masks (ports 21h and A1h), in-service
// registers (read at 20h and A0h) and end of interrupt, checked against a small model of
// which line is delivered next.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/devices/MouseDriver.h"
#include "support/MachineFixture.h"

namespace pane {
namespace {

using testing::MachineTest;

// The controllers as a program sees them. A line is delivered when it is pending, the
// interrupt flag is set, its mask bits are clear (a slave line also needs the cascade line
// of the master unmasked) and nothing of equal or higher priority is in service on its
// controller and on the master (where a slave line counts as line 2). Of the lines that may
// go, the one with the highest priority goes first: master order, slave order within line 2.
struct PicModel {
  uint16_t pending = 0;
  uint8_t masterIsr = 0, slaveIsr = 0, masterImr = 0, slaveImr = 0;
  bool interruptFlag = true;

  static int MasterLine(int line) { return line < 8 ? line : 2; }
  bool MayGo(int line) const {
    if (!((pending >> line) & 1)) return false;
    const int m = MasterLine(line);
    if ((masterImr >> m) & 1) return false;
    for (int i = 0; i <= m; ++i)
      if ((masterIsr >> i) & 1) return false;
    if (line < 8) return true;
    if ((slaveImr >> (line - 8)) & 1) return false;
    for (int i = 0; i <= line - 8; ++i)
      if ((slaveIsr >> i) & 1) return false;
    return true;
  }
  // The lines delivered, in order, by one pass that runs everything that may go.
  std::vector<int> Deliver() {
    std::vector<int> order;
    while (interruptFlag) {
      int best = -1;
      for (int line = 0; line < 16; ++line) {
        if (line == 2 || !MayGo(line)) continue;
        const auto key = [](int l) { return MasterLine(l) * 16 + (l < 8 ? 0 : l - 8); };
        if (best < 0 || key(line) < key(best)) best = line;
      }
      if (best < 0) break;
      pending = uint16_t(pending & ~(1u << best));
      masterIsr = uint8_t(masterIsr | (1u << MasterLine(best)));
      if (best >= 8) slaveIsr = uint8_t(slaveIsr | (1u << (best - 8)));
      order.push_back(best);
    }
    return order;
  }
  static void Eoi(uint8_t& isr, int specific) {
    for (int i = 0; i < 8; ++i)
      if ((isr >> i) & 1 && (specific < 0 || i == specific)) {
        isr = uint8_t(isr & ~(1u << i));
        return;
      }
  }
};

class PicTest : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    InstallRecorders();
  }
  // Every line's handler notes the line and leaves the end of interrupt to the test.
  void InstallRecorders() {
    for (int line = 0; line < 16; ++line) {
      const uint8_t vector = uint8_t(line < 8 ? 0x08 + line : 0x70 + line - 8);
      SetIntVec(vector, InstallRoutine(CodeArea::Bios, [this, line](Registers&) {
                  delivered.push_back(line);
                }));
    }
  }
  std::vector<int> Deliver() {
    delivered.clear();
    DeliverPendingInterrupts();
    return delivered;
  }
  std::vector<int> delivered;
};

TEST_F(PicTest, TheMouseLineNeedsBothMasksOpenAndBothEndsOfInterrupt) {
  ASSERT_NE(TheMouseDriver(), nullptr);  // the driver opened line 12 and the cascade
  EXPECT_EQ(InPort(0xA1) & 0x10, 0);
  EXPECT_EQ(InPort(0x21) & 0x04, 0);
  OutPort(0xA1, 0x10);
  RaiseIrq(12);
  EXPECT_EQ(Deliver(), std::vector<int>{});
  OutPort(0xA1, 0x00);
  OutPort(0x21, 0x04);  // the cascade masked holds back every slave line
  EXPECT_EQ(Deliver(), std::vector<int>{});
  OutPort(0x21, 0x00);
  EXPECT_EQ(Deliver(), std::vector<int>{12});
  EXPECT_EQ(InPort(0xA0), 0x10);  // in service on the slave and, as the cascade, on the master
  EXPECT_EQ(InPort(0x20), 0x04);
  // While it is in service a higher slave line waits; the timer and keyboard do not.
  RaiseIrq(8);
  RaiseIrq(1);
  RaiseIrq(4);
  EXPECT_EQ(Deliver(), std::vector<int>{1});
  OutPort(0x20, 0x20);  // ends line 1, the highest in service on the master
  OutPort(0xA0, 0x20);  // ends line 12 on the slave; the cascade is still in service
  EXPECT_EQ(Deliver(), std::vector<int>{});
  OutPort(0x20, 0x20);
  EXPECT_EQ(Deliver(), std::vector<int>{8});  // before line 4: the cascade ranks above it
}

TEST_F(PicTest, DeliveryFollowsTheModelThroughRandomMasksRequestsAndEnds) {
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Remake();
    InstallRecorders();
    std::mt19937 rng(seed);
    PicModel model;
    model.masterImr = InPort(0x21);
    model.slaveImr = InPort(0xA1);
    for (int step = 0; step < 2000; ++step) {
      SCOPED_TRACE("step " + std::to_string(step));
      const int op = int(rng() % 9);
      const int line = int(rng() % 15);
      const int l = line >= 2 ? line + 1 : line;  // every line but the cascade
      switch (op) {
        case 0:
        case 1:
          RaiseIrq(l);
          model.pending = uint16_t(model.pending | (1u << l));
          break;
        case 2: {
          const uint8_t v = uint8_t(rng() & rng());  // masks with few bits set
          OutPort(0x21, v);
          model.masterImr = v;
          break;
        }
        case 3: {
          const uint8_t v = uint8_t(rng() & rng());
          OutPort(0xA1, v);
          model.slaveImr = v;
          break;
        }
        case 4:
          OutPort(0x20, 0x20);
          PicModel::Eoi(model.masterIsr, -1);
          break;
        case 5:
          OutPort(0xA0, 0x20);
          PicModel::Eoi(model.slaveIsr, -1);
          break;
        case 6: {
          const bool slave = rng() & 1;
          const int n = int(rng() % 8);
          OutPort(slave ? 0xA0 : 0x20, uint8_t(0x60 | n));
          PicModel::Eoi(slave ? model.slaveIsr : model.masterIsr, n);
          break;
        }
        case 7:
          model.interruptFlag = !model.interruptFlag;
          if (model.interruptFlag) EnableInterrupts();
          else DisableInterrupts();
          break;
        default:
          ASSERT_EQ(Deliver(), model.Deliver());
      }
      ASSERT_EQ(InPort(0x20), model.masterIsr);
      ASSERT_EQ(InPort(0xA0), model.slaveIsr);
      for (int i = 0; i < 16; ++i) ASSERT_EQ(IrqPending(i), bool((model.pending >> i) & 1)) << i;
    }
  }
}

}  // namespace
}  // namespace pane
