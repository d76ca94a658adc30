// PaneFontData: the constant blocks of the toolkit's three built-in bitmap fonts, laid out back
// to back in one array: FONT07CP (6 x 7, the small menu font), FONT14 (8 x 14, the standard
// text font) and F8x8bold (8 x 8, with code page 437's upper half). Each block is a complete
// font block (header, width table, glyphs) that start-up copies into the machine's memory.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pane {

constexpr std::size_t FONT07CPSize = 958;
constexpr std::size_t FONT14Size = 1651;
constexpr std::size_t F8x8boldSize = 2089;

constexpr std::size_t FONT07CPOffset = 0;
constexpr std::size_t FONT14Offset = FONT07CPOffset + FONT07CPSize;
constexpr std::size_t F8x8boldOffset = FONT14Offset + FONT14Size;
constexpr std::size_t PaneFontBlocksSize = F8x8boldOffset + F8x8boldSize;

extern const uint8_t PaneFontBlocks[PaneFontBlocksSize];

}  // namespace pane
