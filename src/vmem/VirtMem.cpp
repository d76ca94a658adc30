#include "vmem/VirtMem.h"

#include "diag/Errorlog.h"
#include "platform/Runtime.h"

namespace pane {

namespace {
constexpr int32_t kMaxRecord = 65535;
}

void CGetMem(void*& p, int32_t size) {
  if (size == 0) abortpgm(vmcode::kGetZero);
  if (size < 0 || size > kMaxRecord) abortpgm(vmcode::kGetTooLarge);
  p = GetMem(uint32_t(size));
}

void CFreeMem(void* p, int32_t size) {
  if (size == 0) abortpgm(vmcode::kFreeZero);
  if (size < 0 || size > kMaxRecord) abortpgm(vmcode::kFreeRange);
  FreeMem(p, uint32_t(size));
}

}  // namespace pane
