// pgcfont: the Chinese glyph font `pgcfnt` as a constant font block (16 x 17 cells: blank 32,
// ASCII "!".."]" at 33..93, the Chinese characters of the name tables at 94..233, blanks up to
// 255) and `gbmap`, which records for each code the GB2312 character its glyph shows.
// The block's bytes are host data here; start-up copies them into the program's static data,
// where `pgcfnt` points at them (a font pointer for SetPaneFont).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "app/pgcwords.h"
#include "text/PaneFont.h"

namespace pane {

constexpr std::size_t pgcfntSize = 7881;   // header and widths 265, then 224 glyphs of 34
constexpr std::size_t pgcfntPadding = 34;  // zero bytes stored after the block
extern const uint8_t pgcfntData[pgcfntSize + pgcfntPadding];

// The block in the machine's memory (nil until start-up).
extern fontptr pgcfnt;

// gbmap[c] for codes 32..255; entries 0..31 exist so that any byte indexes it, and stay (0, 0).
extern std::array<GBChar, 256> gbmap;

// Start-up of the unit: fills gbmap and places the block (once per machine) in pgcfnt.
void pgcfontInit();

}  // namespace pane
