#include "host/TextFonts.h"

#include "platform/devices/video/Video.h"
#include "text/PaneFontData.h"

namespace pane {
namespace {

// A glyph row of a font block (header and width table as the font format lays them out);
// 0 for codes the block has no glyph for.
struct FontBlock {
  const uint8_t* b;
  int height() const { return b[2]; }
  uint8_t Row(int code, int row) const {
    const int start = b[4], end = b[5], byteWidth = b[9];
    if (code < start || code > end || row < 0 || row >= height() || byteWidth < 1) return 0;
    return b[265 + ((code - start) * height() + row) * byteWidth];
  }
};

const FontBlock kFont14{PaneFontBlocks + FONT14Offset};
const FontBlock kFont8{PaneFontBlocks + F8x8boldOffset};

}  // namespace

std::vector<uint8_t> BuildTextModeFont(int cell) {
  std::vector<uint8_t> out(256 * std::size_t(cell), 0);
  for (int c = 0; c < 256; ++c) {
    uint8_t* g = out.data() + std::size_t(c) * cell;
    const bool stretch = c >= 0xB0 && c <= 0xDF;  // shades, box drawing, blocks
    if (cell <= 8 || (c >= 128 && !stretch) || c < 28) {
      // The 8-line glyph, centred in the cell.
      const int top = (cell - 8) / 2;
      for (int r = 0; r < 8 && top + r < cell; ++r)
        if (top + r >= 0) g[top + r] = kFont8.Row(c, r);
    } else if (stretch) {
      for (int r = 0; r < cell; ++r) g[r] = kFont8.Row(c, r * 8 / cell);
    } else {
      const int top = (cell - kFont14.height()) / 2;
      for (int r = 0; r < kFont14.height(); ++r)
        if (top + r >= 0 && top + r < cell) g[top + r] = kFont14.Row(c, r);
    }
  }
  return out;
}

void InstallTextModeFonts() {
  for (int cell : {8, 14, 16}) {
    const std::vector<uint8_t> f = BuildTextModeFont(cell);
    SetTextFont(uint8_t(cell), f.data());
  }
}

}  // namespace pane
