// Glyphs drawn in every write mode over a striped screen, with and without background bits
// and jagged rows, at byte boundaries, between them and flush against the right edge of the
// screen: each pixel of the cell becomes its old value combined with the ink or background
// colour in the write mode, and no pixel around the cell (nor at the start of the same rows,
// where a write past the end of a row would land) changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "text/TextFixture.h"

namespace pane {
namespace {

using testing::kTextModes;
using testing::ModeCaseName;
using testing::PixelAt;
using testing::TextModeTest;

// The translation table GraphDefaults sets for the two-colour modes (14 is a half-tone).
constexpr uint8_t kXlat[16] = {0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 255, 170, 255};

// The value PixelAt reads at column x for a colour drawn there: the colour itself in 16
// colours, the bit of the colour's pattern byte for that column in two colours.
int ColourAt(uint16_t colour, int x) {
  if (ActivePaneMode.MaxColor() >= 15) return colour & 15;
  return (kXlat[colour & 15] >> (7 - (x & 7))) & 1;
}

int Combine(int before, int drawn, uint16_t rmw) {
  switch (rmw) {
    case FGAnd:
      return before & drawn;
    case FGOr:
      return before | drawn;
    case FGXor:
      return before ^ drawn;
    default:
      return drawn;
  }
}

// Vertical stripes three pixels wide in every colour the mode shows, so that each write mode
// meets both values of every bit.
void PaintStripes() {
  const int maxx = ActivePaneMode.Maxx(), maxy = ActivePaneMode.Maxy();
  const bool twoColour = ActivePaneMode.MaxColor() < 2;
  const uint16_t two[] = {0, 7, 14};
  for (int x = 0, i = 0; x <= maxx; x += 3, ++i) {
    const uint16_t c = twoColour ? two[i % 3] : uint16_t(i % 16);
    FastBar(uint16_t(x), 0, uint16_t(std::min(x + 2, maxx)), uint16_t(maxy), c);
  }
}

struct Region {
  int x0, y0, x1, y1;
};

using GlyphWriteModes = TextModeTest;

TEST_P(GlyphWriteModes, EachPixelCombinesWithItsOldValue) {
  RunText([] {
    const int width = ActivePaneMode.Maxx() + 1, height = ActivePaneMode.Maxy() + 1;
    const bool twoColour = ActivePaneMode.MaxColor() < 2;
    const uint16_t ink = twoColour ? 14 : 10, bk = twoColour ? 7 : 5;
    const uint16_t maxx = uint16_t(width - 1), maxy = uint16_t(height - 1);
    PaintStripes();
    std::vector<uint8_t> stripes(std::size_t(BigImageSize(0, 0, maxx, maxy)));
    GetBitI(0, 0, maxx, maxy, stripes);
    int k = 0;
    for (const fontptr font : {FONT14, pgcfnt}) {
      ASSERT_TRUE(SetPaneFont(font));
      const fontinfo f = ReadFontInfo(font);
      const int cell = 8 * f.FontByteWidth;
      const uint8_t c = font == FONT14 ? 'W' : 94;
      const uint32_t glyph =
          font.Linear() + 265 + uint32_t(c - f.FontAsciiStart) * f.FontHeight * f.FontByteWidth;
      for (const uint16_t rmw : {FGNorm, FGAnd, FGOr, FGXor})
        for (const uint8_t transparency : {0x00, 0xA5, 0xFF})
          for (const bool jagged : {false, true})
            for (const int x : {40, 37, width - cell, width - cell - 1, width - cell + 3}) {
              const int y = 20 + 20 * (k++ % 8);
              SCOPED_TRACE("font " + std::to_string(f.FontByteWidth) + " rmw " +
                           std::to_string(rmw) + " transparency " + std::to_string(transparency) +
                           " jagged " + std::to_string(jagged) + " x " + std::to_string(x));
              Putbiti(0, 0, stripes, FGNorm);
              // The cell with a margin of a byte on each side and a row above and below, and
              // the first 16 pixels of the same rows.
              const Region around{x - 9, y - 1, x + cell + 9, y + f.FontHeight};
              const Region start{0, y - 1, 15, y + f.FontHeight};
              std::vector<int> before;
              for (const Region& g : {around, start})
                for (int sy = g.y0; sy <= g.y1; ++sy)
                  for (int sx = g.x0; sx <= g.x1; ++sx) before.push_back(PixelAt(sx, sy));
              ActivePaneMode.SetRmwBits(rmw);
              ActivePaneMode.Settransparency(transparency);
              ActivePaneMode.SetJagged(jagged);
              PaneWrtChar(c, uint16_t(x), uint16_t(y), ink, bk);
              ActivePaneMode.SetRmwBits(FGNorm);
              ActivePaneMode.Settransparency(0);
              ActivePaneMode.SetJagged(false);
              int i = 0, bad = 0;
              for (const Region& g : {around, start})
                for (int sy = g.y0; sy <= g.y1; ++sy)
                  for (int sx = g.x0; sx <= g.x1; ++sx) {
                    const int old = before[std::size_t(i++)];
                    int want = old;
                    const int r = sy - y;
                    const int col = sx - x - ((jagged && (r & 1)) ? 1 : 0);
                    if (sx < width && sy < height && r >= 0 && r < f.FontHeight && col >= 0 &&
                        col < cell) {
                      const uint8_t bits =
                          Mem().ReadB(glyph + uint32_t(r * f.FontByteWidth + col / 8));
                      const uint8_t bit = uint8_t(0x80 >> (col & 7));
                      if (bits & bit)
                        want = Combine(old, ColourAt(ink, sx), rmw);
                      else if (transparency & bit)
                        want = Combine(old, ColourAt(bk, sx), rmw);
                    }
                    const int got = PixelAt(sx, sy);
                    if (got != want && bad++ < 4)
                      ADD_FAILURE() << "(" << sx << "," << sy << ") got " << got << " want " << want
                                    << " was " << old;
                  }
            }
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, GlyphWriteModes, ::testing::ValuesIn(kTextModes), ModeCaseName);

}  // namespace
}  // namespace pane
