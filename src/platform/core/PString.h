// PString<N>: a length-prefixed string of at most N characters, stored in N + 1 bytes
// (the length byte first), as the toolkit's records and tables hold their texts.
// Assigning a longer text cuts it to N characters; unused positions hold 0.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pane {

template <std::size_t N>
struct PString {
  static_assert(N >= 1 && N <= 255, "a length-prefixed string holds 1..255 characters");
  std::array<uint8_t, N + 1> bytes{};

  PString() = default;
  PString(std::string_view s) { Assign(s); }  // NOLINT: implicit like a Pascal string literal
  PString(const char* s) { Assign(s ? std::string_view(s) : std::string_view()); }  // NOLINT
  template <std::size_t M>
  PString(const PString<M>& o) {  // NOLINT: strings of other maxima convert and cut
    Assign(o.view());
  }

  void Assign(std::string_view s) {
    bytes.fill(0);
    const std::size_t n = std::min(s.size(), N);
    bytes[0] = static_cast<uint8_t>(n);
    std::memcpy(bytes.data() + 1, s.data(), n);
  }
  PString& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }

  static constexpr std::size_t Max() { return N; }
  std::size_t size() const { return bytes[0]; }
  bool empty() const { return bytes[0] == 0; }
  // Character i counted from 1, as Pascal indexes strings; 0 is the length byte.
  uint8_t& operator[](std::size_t i) { return bytes[i]; }
  uint8_t operator[](std::size_t i) const { return bytes[i]; }
  std::string_view view() const {
    return {reinterpret_cast<const char*>(bytes.data() + 1), bytes[0]};
  }
  std::string str() const { return std::string(view()); }
  void SetLength(std::size_t n) { bytes[0] = static_cast<uint8_t>(std::min(n, N)); }

  template <std::size_t M>
  bool operator==(const PString<M>& o) const {
    return view() == o.view();
  }
  bool operator==(std::string_view s) const { return view() == s; }
};

// A string as a routine result or argument: the 255-character maximum.
using String = PString<255>;

}  // namespace pane
