// The XMS driver of the machine: found through interrupt 2Fh (AX 4300h answers AL 80h,
// AX 4310h gives its entry point in ES:BX), called far with the function in AH. It serves
// extended memory blocks (allocated in whole KB from a host buffer of MachineConfig::xmsKB),
// moves between conventional memory (handle 0, a segment:offset) and the blocks, and upper
// memory blocks from segment C800h up (MachineConfig::umbKB of them, at most to DFFFh).
// Results as the XMS standard gives them: AX 1 on success, AX 0 and the error code in BL on
// failure. With xmsKB 0 there is no driver: 2Fh/4300h does not answer 80h.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"

namespace pane {

// XMS error codes (BL).
namespace xmserr {
constexpr uint8_t kNotImplemented = 0x80;
constexpr uint8_t kNoHma = 0x90;
constexpr uint8_t kNoMemory = 0xA0;
constexpr uint8_t kNoHandles = 0xA1;
constexpr uint8_t kBadHandle = 0xA2;
constexpr uint8_t kBadSourceHandle = 0xA3;
constexpr uint8_t kBadSourceOffset = 0xA4;
constexpr uint8_t kBadDestHandle = 0xA5;
constexpr uint8_t kBadDestOffset = 0xA6;
constexpr uint8_t kBadLength = 0xA7;
constexpr uint8_t kNotLocked = 0xAA;
constexpr uint8_t kLocked = 0xAB;
constexpr uint8_t kLockOverflow = 0xAC;
constexpr uint8_t kSmallerUmb = 0xB0;
constexpr uint8_t kNoUmb = 0xB1;
constexpr uint8_t kBadUmb = 0xB2;
}  // namespace xmserr

class XmsDriver : public Device {
 public:
  static constexpr uint32_t kMaxKB = 65535;  // what the 16-bit KB counts can say
  static constexpr int kHandles = 128;
  static constexpr uint16_t kVersion = 0x0300;  // BCD

  explicit XmsDriver(const MachineConfig& config);
  ~XmsDriver() override;

  FarPtr entry() const { return entry_; }
  uint32_t totalKB() const { return totalKB_; }
  uint32_t FreeKB() const;
  uint32_t LargestFreeKB() const;
  int HandlesInUse() const { return int(blocks_.size()); }
  // The bytes of a block (nullptr for an unknown handle); size := its size in bytes.
  uint8_t* BlockData(uint16_t handle, uint32_t& size);
  // Upper memory: paragraphs in all, and the largest free block in paragraphs.
  uint32_t UmbParagraphs() const { return umbParas_; }
  uint32_t LargestFreeUmb() const;

 private:
  struct Block {
    uint32_t startKB;
    uint32_t sizeKB;
    uint8_t locks;
  };
  void Call(Registers& r);
  void Multiplex(Registers& r);
  void Move(Registers& r);
  // First fit in KB; false when no gap is large enough.
  bool FindGap(uint32_t kb, uint32_t& start) const;
  bool FindUmbGap(uint32_t paras, uint32_t& start) const;

  uint32_t totalKB_;
  std::unique_ptr<uint8_t, void (*)(void*)> memory_;
  std::map<uint16_t, Block> blocks_;  // by handle
  uint32_t umbParas_;
  std::map<uint16_t, uint16_t> umbs_;  // segment -> paragraphs
  FarPtr entry_;
  FarPtr multiplex_;
  FarPtr previous2F_;
};

}  // namespace pane
