#include "vmem/pointers.h"

namespace pane {

int32_t Linear(FarPtr p) {
  return int32_t(p.Linear());
}

FarPtr LinearToPointer(int32_t l) {
  // FFFF:FFFF is the highest address a pointer can name.
  if (l < 0 || l > 0x10FFEF) return NilPtr;
  // Above 1 MB no offset below 16 can reach: the highest segment does.
  if (uint32_t(l) >= 0x100000) return FarPtr(0xFFFF, uint16_t(uint32_t(l) - 0xFFFF0));
  return FarPtr::FromLinear(uint32_t(l));
}

int32_t PtrDiff(FarPtr p, FarPtr q) {
  const int32_t d = Linear(p) - Linear(q);
  return d < 0 ? -d : d;
}

}  // namespace pane
