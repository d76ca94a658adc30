// The LIM EMS driver of the machine: interrupt 67h with the function in AH and the status in
// AH (0 success), a device header named "EMMXXXX0" at offset 0Ah of the segment the 67h
// vector points to, a page frame of four 16 KB physical pages at segment E000h, and
// MachineConfig::emsKB of expanded memory in 16 KB logical pages kept in a host buffer.
// Mapping a logical page into a physical page writes the bytes in the frame back to the page
// mapped there before and copies the new page's bytes in, so everything read through the
// frame sees the mapped page; mapping the page that is already there moves nothing. With
// emsKB 0 there is no driver.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"

namespace pane {

// EMS status codes (AH).
namespace emserr {
constexpr uint8_t kBadHandle = 0x83;
constexpr uint8_t kBadFunction = 0x84;
constexpr uint8_t kNoHandles = 0x85;
constexpr uint8_t kTooManyPages = 0x87;    // more than the machine has
constexpr uint8_t kNotEnoughPages = 0x88;  // more than are free
constexpr uint8_t kZeroPages = 0x89;
constexpr uint8_t kBadLogicalPage = 0x8A;
constexpr uint8_t kBadPhysicalPage = 0x8B;
}  // namespace emserr

class EmsDriver : public Device {
 public:
  static constexpr uint32_t kPageBytes = 16384;
  static constexpr uint32_t kMaxPages = 2048;  // 32 MB
  static constexpr int kHandles = 255;         // handle 0 belongs to the system
  static constexpr int kPhysicalPages = 4;
  static constexpr uint16_t kUnmapped = 0xFFFF;

  explicit EmsDriver(const MachineConfig& config);
  ~EmsDriver() override;

  FarPtr vector() const { return vector_; }
  uint16_t TotalPages() const { return uint16_t(pageCount_); }
  uint16_t FreePages() const { return uint16_t(freePages_.size()); }
  int HandlesInUse() const;  // handle 0 included
  // The current bytes of a handle's logical page (read through the frame where it is
  // mapped); false for an unknown handle or page.
  bool ReadPage(uint16_t handle, uint16_t logical, uint8_t* out) const;
  // What is mapped into a physical page: the handle and logical page, or kUnmapped.
  uint16_t MappedHandle(int physical) const { return frame_[physical].handle; }
  uint16_t MappedPage(int physical) const { return frame_[physical].logical; }

 private:
  struct Mapping {
    uint16_t handle = kUnmapped;
    uint16_t logical = kUnmapped;
  };
  struct Handle {
    bool open = false;
    std::vector<uint16_t> pages;  // logical page -> page of the host buffer
  };
  void Call(Registers& r);
  void Map(Registers& r);
  void Deallocate(Registers& r);
  uint8_t* Storage(uint16_t handle, uint16_t logical) const;
  uint8_t* FramePage(int physical) const;
  void WriteBack(int physical);
  bool MappedOnlyAt(int physical, uint16_t handle, uint16_t logical) const;

  uint32_t pageCount_;
  std::unique_ptr<uint8_t, void (*)(void*)> memory_;
  std::vector<uint16_t> freePages_;  // pages of the host buffer not owned by a handle
  std::array<Handle, kHandles> handles_;
  std::array<Mapping, kPhysicalPages> frame_;
  uint32_t header_ = 0;  // linear address of the device header
  FarPtr routine_;
  FarPtr vector_;
  FarPtr previous67_;
};

}  // namespace pane
