#include "vmem/pointers.h"

namespace pane {

int32_t Linear(FarPtr p) {
  return int32_t(p.Linear());
}

FarPtr LinearToPointer(int32_t l) {
  if (l < 0 || uint32_t(l) >= memmap::kSize) return NilPtr;
  return FarPtr::FromLinear(uint32_t(l));
}

int32_t PtrDiff(FarPtr p, FarPtr q) {
  const int32_t d = Linear(p) - Linear(q);
  return d < 0 ? -d : d;
}

}  // namespace pane
