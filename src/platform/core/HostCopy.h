// Block copies of host bytes at full speed whatever their addresses.
//
// The host's memcpy moves a large block with the string-move instruction, which runs tens of
// times slower when the destination lies a few bytes past the source modulo 4 KB (16 KB went
// from 0.2 to 5.7 microseconds). Machine memory meets that case by chance: a heap block and
// the EMS page frame, or the frame and the driver's pages. Below 4 KB the copy is made with
// vector moves at full speed for any addresses, so a large copy goes in 2 KB pieces.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pane {

constexpr std::size_t kHostCopyPiece = 2048;

// Copies n bytes; the areas may overlap (an overlapping move is made in one piece).
inline void CopyBytes(void* dst, const void* src, std::size_t n) {
  auto* d = static_cast<uint8_t*>(dst);
  const auto* s = static_cast<const uint8_t*>(src);
  if (n <= kHostCopyPiece || (d < s + n && s < d + n)) {
    std::memmove(d, s, n);
    return;
  }
  for (std::size_t done = 0; done < n; done += kHostCopyPiece) {
    std::size_t piece = n - done < kHostCopyPiece ? n - done : kHostCopyPiece;
    // A size the compiler knows to be small it copies inline with the same string move;
    // hidden from it, the copy goes to the library's vector loop.
    asm("" : "+r"(piece));
    std::memcpy(d + done, s + done, piece);
  }
}

}  // namespace pane
