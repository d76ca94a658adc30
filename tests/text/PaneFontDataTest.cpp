// The built-in font blocks: layout, header fields, widths and glyph rules.
#include <gtest/gtest.h>

#include <bit>
#include <set>
#include <string_view>
#include <vector>

#include "text/PaneFontData.h"

namespace pane {
namespace {

struct FontSpec {
  const char* name;
  std::size_t offset, size;
  int height, width, first, last, top, base, bottom;
};

constexpr FontSpec kFonts[] = {
    {"FONT07CP", FONT07CPOffset, FONT07CPSize, 7, 6, 28, 126, 1, 5, 6},
    {"FONT14", FONT14Offset, FONT14Size, 14, 8, 28, 126, 1, 9, 11},
    {"F8x8bold", F8x8boldOffset, F8x8boldSize, 8, 8, 28, 255, 0, 6, 7},
};

const uint8_t* Block(const FontSpec& f) {
  return PaneFontBlocks + f.offset;
}
int Width(const FontSpec& f, int c) {
  return Block(f)[9 + c];
}
const uint8_t* Glyph(const FontSpec& f, int c) {
  return Block(f) + 265 + (c - f.first) * f.height;
}
int Pixels(uint8_t row) {
  return std::popcount(row);
}
// Column of the rightmost pixel of a non-empty row (bit 7 is column 0).
int Rightmost(uint8_t row) {
  return 7 - std::countr_zero(row);
}
int TextWidth(const FontSpec& f, std::string_view s) {
  int w = 0;
  for (unsigned char c : s) w += Width(f, c);
  return w;
}

TEST(BuiltinFonts, BlocksLieBackToBackWithTheirHeaders) {
  EXPECT_EQ(FONT14Offset, 958u);
  EXPECT_EQ(F8x8boldOffset, 958u + 1651u);
  EXPECT_EQ(sizeof PaneFontBlocks, 958u + 1651u + 2089u);
  for (const FontSpec& f : kFonts) {
    SCOPED_TRACE(f.name);
    const uint8_t* b = Block(f);
    EXPECT_EQ(b[0], 0x54);
    EXPECT_EQ(b[1], 0x52);
    EXPECT_EQ(b[2], f.height);
    EXPECT_EQ(b[3], f.width);
    EXPECT_EQ(b[4], f.first);
    EXPECT_EQ(b[5], f.last);
    EXPECT_EQ(b[6], f.top);
    EXPECT_EQ(b[7], f.base);
    EXPECT_EQ(b[8], f.bottom);
    EXPECT_EQ(b[9], 1);  // one byte a row, which is also the width of code 0
    EXPECT_EQ(265u + static_cast<std::size_t>(f.last - f.first + 1) * f.height, f.size);
  }
}

TEST(BuiltinFonts, WidthTables) {
  for (const FontSpec& f : kFonts) {
    SCOPED_TRACE(f.name);
    for (int c = 1; c < 28; ++c) EXPECT_EQ(Width(f, c), 0) << c;
    for (int c = 28; c <= 126; ++c) {
      EXPECT_GE(Width(f, c), 2) << c;
      EXPECT_LE(Width(f, c), f.width) << c;
    }
    const int high = f.last == 255 ? 8 : 0;
    for (int c = 127; c <= 255; ++c) EXPECT_EQ(Width(f, c), high) << c;
  }
  const FontSpec& small = kFonts[0];
  EXPECT_EQ(TextWidth(small, "Mark"), 6 + 5 + 5 + 5);
  EXPECT_EQ(4 * small.width, 24);
  EXPECT_EQ(Width(small, '!'), 3);
  EXPECT_EQ(Width(small, 'i'), 2);
  EXPECT_EQ(Width(small, 'M'), 6);
  // FONT14 has no glyph past 126: codes 127 and 200 advance nothing.
  EXPECT_EQ(Width(kFonts[1], 127), 0);
  EXPECT_EQ(Width(kFonts[1], 200), 0);
  EXPECT_LT(kFonts[1].last, 127);
}

TEST(BuiltinFonts, GlyphInkStaysOnTheReservedRowsAndInsideTheAdvance) {
  for (const FontSpec& f : kFonts) {
    SCOPED_TRACE(f.name);
    std::set<std::vector<uint8_t>> seen;
    for (int c = f.first; c <= f.last; ++c) {
      const uint8_t* g = Glyph(f, c);
      bool ink = false;
      for (int row = 0; row < f.height; ++row) {
        if (!g[row]) continue;
        ink = true;
        EXPECT_LE(row, f.bottom) << "glyph " << c << " below FontBottom";
        const int rightmost = Rightmost(g[row]);
        EXPECT_LT(rightmost, Width(f, c)) << "glyph " << c << " wider than its advance";
      }
      const bool blank = c == 32 || c == 255;
      EXPECT_EQ(ink, !blank) << c;
      // No two characters share a glyph: catches a glyph taken from the wrong slot.
      if (!blank) {
        EXPECT_TRUE(seen.insert({g, g + f.height}).second) << c;
      }
    }
  }
}

TEST(BuiltinFonts, SymbolsAt28To31) {
  for (const FontSpec& f : kFonts) {
    SCOPED_TRACE(f.name);
    // 28: a diamond, symmetric top to bottom, widest on its middle row.
    const uint8_t* d = Glyph(f, 28);
    int top = -1, bottom = -1;
    for (int r = 0; r < f.height; ++r) {
      if (!d[r]) continue;
      if (top < 0) top = r;
      bottom = r;
    }
    ASSERT_GE(top, 0);
    for (int r = top; r <= bottom; ++r) EXPECT_EQ(d[r], d[top + bottom - r]) << r;
    EXPECT_EQ(Pixels(d[(top + bottom) / 2]), f.height == 7 ? 5 : 7);
    // 29: a filled square in the upper left corner.
    const uint8_t* s = Glyph(f, 29);
    EXPECT_NE(s[0] & 0x80, 0);
    int rows = 0;
    for (int r = 0; r < f.height; ++r) {
      if (!s[r]) continue;
      EXPECT_EQ(s[r], s[0]) << r;
      ++rows;
    }
    EXPECT_EQ(rows, Pixels(s[0]));
    // 31: two short dots side by side on one row at mid height of the capitals.
    const uint8_t* p = Glyph(f, 31);
    for (int r = 0; r < f.height; ++r) {
      if (r == (f.top + f.base) / 2) {
        EXPECT_NE(p[r], 0);
        // Two runs of ink: exactly two places where a pixel starts after a gap.
        EXPECT_EQ(Pixels(static_cast<uint8_t>(p[r] & ~(p[r] >> 1))), 2);
      } else {
        EXPECT_EQ(p[r], 0) << r;
      }
    }
    // 30: a check mark, its right arm rising to the top right of the ink.
    const uint8_t* k = Glyph(f, 30);
    int first = 0;
    while (!k[first]) ++first;
    int last = f.height - 1;
    while (!k[last]) --last;
    EXPECT_LT(Rightmost(k[last]), Rightmost(k[first]));
  }
}

TEST(BuiltinFonts, CodePage437BoxesAndBlocksInF8x8bold) {
  const FontSpec& f = kFonts[2];
  auto row = [&](int c, int r) { return Glyph(f, c)[r]; };
  for (int r = 0; r < 8; ++r) {
    EXPECT_EQ(row(0xDB, r), 0xFF) << "full block";
    EXPECT_EQ(row(0xB3, r), row(0xB3, 0)) << "single vertical";
    EXPECT_EQ(row(0xBA, r), row(0xBA, 0)) << "double vertical";
    EXPECT_EQ(row(0xDD, r), 0xF0) << "left half block";
  }
  EXPECT_EQ(Pixels(row(0xBA, 0)), 4);
  int fullRows = 0;
  for (int r = 0; r < 8; ++r) fullRows += row(0xCD, r) == 0xFF;
  EXPECT_EQ(fullRows, 2) << "double horizontal";
  // The cross of single lines is the single vertical with one full row.
  for (int r = 0; r < 8; ++r)
    EXPECT_TRUE(row(0xC5, r) == row(0xB3, r) || row(0xC5, r) == 0xFF) << r;
  // Shades grow darker: light, medium, dark.
  auto ink = [&](int c) {
    int n = 0;
    for (int r = 0; r < 8; ++r) n += Pixels(row(c, r));
    return n;
  };
  EXPECT_LT(ink(0xB0), ink(0xB1));
  EXPECT_LT(ink(0xB1), ink(0xB2));
  EXPECT_LT(ink(0xB2), 64);
}

}  // namespace
}  // namespace pane
