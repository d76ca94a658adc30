// Memory for the toolkit: CGetMem/CFreeMem take and give back records on the standard heap
// with checked sizes (1..65535 bytes).
#pragma once

#include <cstdint>
#include <type_traits>

namespace pane {

// Abort codes of this unit (raised through abortpgm).
namespace vmcode {
constexpr uint16_t kHeapSetup = 6000;      // the Pane heap cannot be set up
constexpr uint16_t kGetZero = 6001;        // allocation of 0 bytes
constexpr uint16_t kGetTooLarge = 6002;    // CGetMem above 65535 / Pane heap short twice
constexpr uint16_t kGuard = 6003;          // the Pane heap has been overwritten
constexpr uint16_t kFreeZero = 6004;       // release of 0 bytes
constexpr uint16_t kFreeNil = 6005;        // release of a nil pointer
constexpr uint16_t kFreeRange = 6006;      // CFreeMem above 65535 / block outside the Pane heap
constexpr uint16_t kFreeListFull = 6007;   // no room for another free-list entry
constexpr uint16_t kReferChanged = 6008;   // the registered pointer variable was overwritten
constexpr uint16_t kReferTwice = 6009;     // VPAccess twice without VPUnUse
constexpr uint16_t kPageOutFailed = 6011;  // VMPageOut could not make room
constexpr uint16_t kNotVirtual = 6012;     // not a live virtual pointer
}  // namespace vmcode

// p := a new standard-heap block of size bytes. Size 0 aborts with 6001; a size above 65535
// (or below 0) with 6002. Failures of the standard heap go to its heap error function.
void CGetMem(void*& p, int32_t size);
// Gives p's block of size bytes back to the standard heap; p is left as it was. Size 0 aborts
// with 6004, a size above 65535 (or below 0) with 6006.
void CFreeMem(void* p, int32_t size);

// Typed forms for records: the size defaults to the record's own.
template <class T>
void CGetMem(T*& p, int32_t size = int32_t(sizeof(T))) {
  static_assert(std::is_trivially_copyable_v<T>, "records on the standard heap are plain structs");
  void* v = nullptr;
  CGetMem(v, size);
  p = static_cast<T*>(v);
}
template <class T>
void CFreeMem(T* p, int32_t size = int32_t(sizeof(T))) {
  CFreeMem(static_cast<void*>(p), size);
}

}  // namespace pane
