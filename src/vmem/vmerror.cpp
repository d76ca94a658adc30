/*
 * Holds the shared status word and stock error procedures.
 */
#include "vmem/vmerror.h"

#include "diag/Errorlog.h"

namespace pane {

uint16_t VMMStatus = 0;

uint16_t AbortVMMError(int32_t code) {
  // Only the low 16 bits are passed on.
  abortpgm(uint16_t(code));
}

uint16_t returndiskerror(int32_t) {
  return 0;
}

}  // namespace pane
