// Linear addresses of far pointers: the linear value of a pointer (segment * 16 + offset),
// the normalized pointer of a linear value (offset below 16), and the distance between two
// pointers. Pointers here are machine far pointers (FarPtr); linear values are Longints.
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"

namespace pane {

// segment * 16 + offset.
int32_t Linear(FarPtr p);
// (l div 16 : l mod 16). Above 1 MB, where that cannot be, FFFF:(l - FFFF0h); a value outside
// 0..FFFFFh + FFF0h has no pointer and gives NilPtr.
FarPtr LinearToPointer(int32_t l);
// |Linear(p) - Linear(q)|.
int32_t PtrDiff(FarPtr p, FarPtr q);

}  // namespace pane
