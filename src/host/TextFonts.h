// The text-mode character generator of the machine's adapters, made from the program's own
// fonts: 8-line cells from F8x8bold; 14- and 16-line cells from FONT14 for codes 28..126 and
// F8x8bold for the code page 437 upper half (block, shade and box drawing characters
// stretched to the full cell so that lines join; the others centred).
#pragma once

#include <cstdint>
#include <vector>

namespace pane {

// 256 glyphs of cellHeight rows (bit 7 the leftmost dot) for the given cell height (8, 14, 16).
std::vector<uint8_t> BuildTextModeFont(int cellHeight);
// Gives the machine's adapters their fonts (SetTextFont for 8, 14 and 16 lines).
void InstallTextModeFonts();

}  // namespace pane
