#include "menus/PaneSpec.h"

namespace pane {

namespace {
// 32-bit arithmetic as the scaling is defined: products and shifts wrap, shifts to the
// right are logical, and a quotient that does not fit in 32 bits wraps instead of trapping.
int32_t Shl8(int32_t v) { return int32_t(uint32_t(v) << 8); }
int32_t Shr8(int32_t v) { return int32_t(uint32_t(v) >> 8); }
int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t Div(int32_t a, int32_t b) { return int32_t(int64_t(a) / b); }
}  // namespace

int32_t ScaleAbsolute(int32_t range, int32_t span, int32_t value) {
  if (span <= 0 || range == 0) return 0;
  if (span >= range) {
    const int32_t t = Div(Shl8(span), range);
    return Shr8(Mul(t, value));
  }
  const int32_t t = Div(Shl8(range), span);
  if (t == 0) return 0;  // only a range past 2^23 gets here: no offset to give
  return Div(Shl8(value), t);
}

int32_t ScaleRelative(int32_t range, int32_t span, int32_t position) {
  if (span <= 0 || range == 0) return 0;
  if (span >= range) {
    const int32_t t = Div(Shl8(span), range) + 1;
    if (t == 0) return 0;  // a negative range can make the divisor 0
    return Div(Add(Shl8(position), t / 2 + 1), t);
  }
  const int32_t t = Div(Shl8(range), span);
  return Shr8(Add(Mul(t, position), 255));
}

}  // namespace pane
