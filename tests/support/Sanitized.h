// Whether the test runs under AddressSanitizer, which runs the same paths up to ten times
// slower: long tests take fewer steps there.
#pragma once

namespace pane::testing {

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PANE_UNDER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PANE_UNDER_ASAN)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

}  // namespace pane::testing
