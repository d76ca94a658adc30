/*
 * Backs the address space with one zeroed host buffer and cuts block transfers at its end. Write
 * and Fill also report the bytes really stored, so the video window count moves when they touch
 * it. LinearOf and FarOf turn host pointers back into addresses.
 */
#include "platform/core/Memory.h"
#include "platform/core/Messages.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/Device.h"

namespace pane {

Memory::Memory() : bytes_(static_cast<uint8_t*>(std::calloc(memmap::kSize, 1))) {
  if (!bytes_) {
    Say("machine: cannot allocate the address space");
    std::abort();
  }
}

Memory::~Memory() { std::free(bytes_); }

void Memory::Read(uint32_t linear, void* dst, std::size_t n) const {
  const std::size_t room = Room(linear);
  const std::size_t k = n < room ? n : room;
  if (k) std::memcpy(dst, bytes_ + linear, k);
  // Bytes past the end read as 0: 16 bytes from 10FFF8h give 8 stored ones and 8 zeros.
  if (k < n) std::memset(static_cast<uint8_t*>(dst) + k, 0, n - k);
}

void Memory::Write(uint32_t linear, const void* src, std::size_t n) {
  const std::size_t room = Room(linear);
  const std::size_t k = n < room ? n : room;
  if (k) std::memcpy(bytes_ + linear, src, k);
  NoteWrite(linear, k);
}

void Memory::Fill(uint32_t linear, uint8_t v, std::size_t n) {
  const std::size_t room = Room(linear);
  const std::size_t k = n < room ? n : room;
  if (k) std::memset(bytes_ + linear, v, k);
  NoteWrite(linear, k);
}

uint32_t LinearOf(const void* host) {
  if (!InAddressSpace(host)) MachineFault("a host pointer outside the address space was used as a far pointer");
  return uint32_t(static_cast<const uint8_t*>(host) - Mem().Data());
}

FarPtr FarOf(const void* host) {
  // Tested first because LinearOf faults on null, which lies outside the buffer.
  if (!host) return NilPtr;
  return FarPtr::FromLinear(LinearOf(host));
}

}  // namespace pane
