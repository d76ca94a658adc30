// Runs of glyphs drawn at once (a string through OutPGTextXY, a list through PaneWrtChars) come
// out exactly as the same glyphs drawn one after another: checked against a model that
// applies each glyph in turn to the old screen, in every write mode, with and without
// background bits and jagged rows, for glyphs that overlap (proportional spacing narrower than
// the glyph bytes), runs out of order, runs over the right edge of the screen, runs longer
// than the driver takes at once and a font whose last glyphs lie past the end of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/TextFixture.h"

namespace pane {
namespace {

using testing::kTextModes;
using testing::ModeCaseName;
using testing::PixelAt;
using testing::TextModeTest;

constexpr uint8_t kXlat[16] = {0, 255, 0, 0, 0, 0, 0, 255, 0, 255, 255, 255, 0, 255, 170, 255};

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

// The screen rows y0..y1, every column, as PixelAt reads them.
struct Rows {
  int y0 = 0, y1 = 0, width = 0;
  std::vector<int> px;
  int& At(int x, int y) { return px[std::size_t((y - y0) * width + x)]; }
};

Rows ReadRows(int y0, int y1) {
  Rows r;
  r.y0 = y0;
  r.y1 = y1;
  r.width = ActivePaneMode.Maxx() + 1;
  for (int y = y0; y <= y1; ++y)
    for (int x = 0; x < r.width; ++x) r.px.push_back(PixelAt(x, y));
  return r;
}

struct Style {
  uint16_t rmw;
  uint8_t transparency;
  bool jagged;
};

// Applies glyph c at (x, y) of the current font to the model, pixel by pixel, as the glyph
// rules say; bytes past the end of memory read 0.
void ModelGlyph(Rows& m, uint8_t c, int x, int y, uint16_t ink, uint16_t bk, const Style& st) {
  const fontinfo f = ReadFontInfo(GetPaneFont());
  if (c < f.FontAsciiStart || c > f.FontAsciiEnd) return;
  const uint32_t glyph = GetPaneFont().Linear() + 265 +
                         uint32_t(c - f.FontAsciiStart) * f.FontHeight * f.FontByteWidth;
  const int height = ActivePaneMode.Maxy() + 1;
  for (int r = 0; r < f.FontHeight; ++r) {
    const int sy = y + r;
    if (sy < m.y0 || sy > m.y1 || sy >= height) continue;
    for (int col = 0; col < 8 * f.FontByteWidth; ++col) {
      const int sx = x + col + ((st.jagged && (r & 1)) ? 1 : 0);
      if (sx >= m.width) continue;
      const uint8_t bits = Mem().ReadB(glyph + uint32_t(r * f.FontByteWidth + col / 8));
      const uint8_t bit = uint8_t(0x80 >> (col & 7));
      int& p = m.At(sx, sy);
      if (bits & bit)
        p = Combine(p, ColourAt(ink, sx), st.rmw);
      else if (st.transparency & bit)
        p = Combine(p, ColourAt(bk, sx), st.rmw);
    }
  }
}

// Stripes three pixels wide in every colour, so each write mode meets both values of a bit.
void PaintStripes() {
  const int maxx = ActivePaneMode.Maxx(), maxy = ActivePaneMode.Maxy();
  const bool twoColour = ActivePaneMode.MaxColor() < 2;
  const uint16_t two[] = {0, 7, 14};
  for (int x = 0, i = 0; x <= maxx; x += 3, ++i) {
    const uint16_t c = twoColour ? two[i % 3] : uint16_t(i % 16);
    FastBar(uint16_t(x), 0, uint16_t(std::min(x + 2, maxx)), uint16_t(maxy), c);
  }
}

const Style kStyles[] = {
    {FGNorm, 0x00, false}, {FGNorm, 0xFF, false}, {FGNorm, 0xA5, true}, {FGAnd, 0x00, true},
    {FGAnd, 0x5A, false},  {FGOr, 0x00, false},   {FGOr, 0xC3, true},   {FGXor, 0x00, true},
    {FGXor, 0xFF, false},  {FGXor, 0x3C, true},
};

// Draws the run with `draw` under the style and compares the rows it may touch with the model
// of the same glyphs drawn one after another.
template <class Draw>
void ExpectRun(const std::vector<uint8_t>& codes, const std::vector<uint16_t>& xs, int y,
               uint16_t ink, uint16_t bk, const Style& st, Draw draw) {
  const int h = PaneCharHeight();
  const int y1 = std::min<int>(y + h, ActivePaneMode.Maxy());
  Rows model = ReadRows(y - 1, y1);
  for (std::size_t i = 0; i < codes.size(); ++i) ModelGlyph(model, codes[i], xs[i], y, ink, bk, st);
  ActivePaneMode.SetRmwBits(st.rmw);
  ActivePaneMode.Settransparency(st.transparency);
  ActivePaneMode.SetJagged(st.jagged);
  draw();
  ActivePaneMode.SetRmwBits(FGNorm);
  ActivePaneMode.Settransparency(0);
  ActivePaneMode.SetJagged(false);
  const Rows got = ReadRows(y - 1, y1);
  int bad = 0;
  for (int sy = got.y0; sy <= got.y1; ++sy)
    for (int sx = 0; sx < got.width; ++sx) {
      const int g = got.px[std::size_t((sy - got.y0) * got.width + sx)];
      const int w = model.At(sx, sy);
      if (g != w && bad++ < 4)
        ADD_FAILURE() << "(" << sx << "," << sy << ") got " << g << " want " << w;
    }
}

std::string StyleName(const Style& st) {
  return "rmw " + std::to_string(st.rmw) + " transparency " + std::to_string(st.transparency) +
         " jagged " + std::to_string(st.jagged);
}

using TextRuns = TextModeTest;

TEST_P(TextRuns, StringsDrawAsTheirGlyphsOneAfterAnother) {
  RunText([] {
    const bool twoColour = ActivePaneMode.MaxColor() < 2;
    const uint16_t ink = twoColour ? 14 : 10, bk = twoColour ? 7 : 5;
    const int width = ActivePaneMode.Maxx() + 1;
    PaintStripes();
    SetProportional(true);
    struct Case {
      fontptr font;
      std::string text;
      int x;
    };
    std::string chinese;
    for (uint8_t c = 90; c < 110; ++c) chinese += char(c);
    // Proportional FONT07CP and FONT14 glyphs overlap their neighbours; the last line runs
    // off the right edge; pgcfnt's 16-pixel glyphs are two bytes wide.
    const Case cases[] = {
        {FONT07CP, "Mark 1:1-8, illumination!", 3},
        {FONT14, "Wim jumps |i| over MMW", 13},
        {FONT14, "right edge: the text runs off the screen", width - 120},
        {F8x8bold, std::string("\xB0\xB1\xB2\xDB box \xC9\xCD\xBB"), 8},
        {pgcfnt, chinese, 21},
    };
    int y = 4;
    for (const Case& k : cases) {
      ASSERT_TRUE(SetPaneFont(k.font));
      for (const Style& st : kStyles) {
        SCOPED_TRACE(k.text + " " + StyleName(st));
        std::vector<uint8_t> codes;
        std::vector<uint16_t> xs;
        int cx = k.x;
        for (char ch : k.text) {
          codes.push_back(uint8_t(ch));
          xs.push_back(uint16_t(cx));
          cx += PaneCharWidth(uint8_t(ch));
        }
        ExpectRun(codes, xs, y, ink, bk, st, [&] { OutPGTextXY(uint16_t(k.x), uint16_t(y), ink, bk, k.text); });
        y = (y + 19) % (ActivePaneMode.Maxy() - 40);
      }
    }
  });
}

TEST_P(TextRuns, ListsInAnyOrderAndLongerThanOneBatch) {
  RunText([] {
    const bool twoColour = ActivePaneMode.MaxColor() < 2;
    const uint16_t ink = twoColour ? 14 : 12, bk = twoColour ? 7 : 3;
    const int width = ActivePaneMode.Maxx() + 1;
    PaintStripes();
    std::mt19937 rng(7);
    int y = 10;
    for (const fontptr font : {FONT14, pgcfnt}) {
      ASSERT_TRUE(SetPaneFont(font));
      const fontinfo f = ReadFontInfo(font);
      for (const std::size_t n : {std::size_t(9), std::size_t(300)}) {
        for (const Style& st : kStyles) {
          SCOPED_TRACE(std::to_string(n) + " glyphs " + StyleName(st));
          std::vector<uint8_t> codes(n);
          std::vector<uint16_t> xs(n);
          for (std::size_t i = 0; i < n; ++i) {
            codes[i] = uint8_t(f.FontAsciiStart + rng() % (f.FontAsciiEnd - f.FontAsciiStart + 1));
            xs[i] = uint16_t(rng() % uint32_t(width + 20));  // some at or past the right edge
          }
          ExpectRun(codes, xs, y, ink, bk, st, [&] { PaneWrtChars(codes, xs, uint16_t(y), ink, bk); });
          y = (y + 23) % (ActivePaneMode.Maxy() - 40);
        }
      }
    }
  });
}

TEST_P(TextRuns, SingleGlyphsAtEveryShiftAndAtTheScreensEdges) {
  RunText([] {
    const bool twoColour = ActivePaneMode.MaxColor() < 2;
    const uint16_t ink = twoColour ? 14 : 13, bk = twoColour ? 7 : 2;
    const int maxx = ActivePaneMode.Maxx(), maxy = ActivePaneMode.Maxy();
    PaintStripes();
    SetProportional(false);
    for (const fontptr font : {FONT14, pgcfnt}) {
      ASSERT_TRUE(SetPaneFont(font));
      const int h = PaneCharHeight();
      const uint8_t c = font == pgcfnt ? 100 : uint8_t('W');
      // Every pixel shift of the cell; the last row of the screen; the bottom right corner,
      // where the cell runs off both edges and the page's last bytes are reached.
      struct At {
        int x, y;
      };
      std::vector<At> places;
      for (int shift = 0; shift < 8; ++shift) places.push_back({40 + 17 * shift + shift, 12 + shift});
      places.push_back({100, maxy - h + 1});
      places.push_back({maxx - 5, maxy - 6});
      places.push_back({maxx - 11, maxy - h / 2});
      for (const At& at : places)
        for (const Style& st : kStyles) {
          SCOPED_TRACE(::testing::Message() << "at " << at.x << "," << at.y << " " << StyleName(st));
          ExpectRun({c}, {uint16_t(at.x)}, at.y, ink, bk, st,
                    [&] { PaneWrtChar(c, uint16_t(at.x), uint16_t(at.y), ink, bk); });
        }
    }
  });
}

// In fixed spacing the cells abut: the run's rows are the glyph rows one after another. Every
// pixel shift of the first cell, runs of fewer and more than eight glyphs, glyphs under eight
// rows high, and runs cut by the screen's right and bottom edges.
TEST_P(TextRuns, AbuttingCellsAtEveryShiftAndCutAtTheEdges) {
  RunText([] {
    const bool twoColour = ActivePaneMode.MaxColor() < 2;
    const uint16_t ink = twoColour ? 14 : 11, bk = twoColour ? 7 : 4;
    const int maxx = ActivePaneMode.Maxx(), maxy = ActivePaneMode.Maxy();
    PaintStripes();
    SetProportional(false);
    std::string text;
    for (int i = 0; i < 90; ++i) text += char(33 + (i * 7) % 90);
    std::string chinese;
    for (int i = 0; i < 45; ++i) chinese += char(40 + (i * 5) % 60);
    for (const fontptr font : {FONT14, pgcfnt, FONT07CP, F8x8bold}) {
      ASSERT_TRUE(SetPaneFont(font));
      const int h = PaneCharHeight(), adv = PaneCharMaxWidth();
      const std::string& all = font == pgcfnt ? chinese : text;
      struct Case {
        int x, y;
        std::size_t len;
      };
      std::vector<Case> cases;
      for (int shift = 0; shift < 8; ++shift)
        cases.push_back({8 * (shift + 1) + shift, 3 + (h + 2) * shift % (maxy - 2 * h),
                         std::size_t(shift < 4 ? 5 + 3 * shift : 9 + 5 * shift)});
      cases.push_back({5, maxy - 4, 20});             // five rows on the screen
      cases.push_back({2, maxy - 10, 30});            // eleven rows
      cases.push_back({maxx - 7 * adv + 3, 40, 12});  // off the right edge
      cases.push_back({0, 60, std::size_t((maxx + 1) / adv)});
      for (const Case& k : cases)
        for (const Style& st : kStyles) {
          const std::string str = all.substr(0, std::min(k.len, all.size()));
          SCOPED_TRACE(::testing::Message() << "at " << k.x << "," << k.y << " " << str.size()
                                            << " glyphs " << StyleName(st));
          std::vector<uint8_t> codes;
          std::vector<uint16_t> xs;
          for (std::size_t i = 0; i < str.size(); ++i) {
            codes.push_back(uint8_t(str[i]));
            xs.push_back(uint16_t(k.x + int(i) * adv));
          }
          ExpectRun(codes, xs, k.y, ink, bk, st,
                    [&] { OutPGTextXY(uint16_t(k.x), uint16_t(k.y), ink, bk, str); });
        }
    }
  });
}

TEST_P(TextRuns, GlyphBytesPastTheEndOfMemoryReadAsZero) {
  RunText([] {
    const bool twoColour = ActivePaneMode.MaxColor() < 2;
    const uint16_t ink = twoColour ? 14 : 9, bk = twoColour ? 7 : 6;
    PaintStripes();
    // A copy of FONT14's header and first glyphs placed so that its later glyphs run past the
    // end of the address space (the block claims more than the memory holds).
    // Glyph 39 has its first 7 rows in memory, glyphs 40 and 41 none.
    std::vector<uint8_t> head(265 + 14 * 39 + 7);
    const uint32_t at = memmap::kSize - uint32_t(head.size());
    Mem().Read(FONT14.Linear(), head.data(), head.size());
    Mem().Write(at, head.data(), head.size());
    const FarPtr font(0xFFFF, uint16_t(at - 0xFFFF0));
    ActivePaneMode.SetFontTable(font);  // as the program may write the record itself
    std::vector<uint8_t> codes;
    std::vector<uint16_t> xs;
    for (int i = 0; i < 30; ++i) {
      codes.push_back(uint8_t(28 + 39 + i % 3));  // glyphs 39..41
      xs.push_back(uint16_t(16 + 9 * i));
    }
    for (const Style& st : kStyles) {
      SCOPED_TRACE(StyleName(st));
      ExpectRun(codes, xs, 30, ink, bk, st, [&] { PaneWrtChars(codes, xs, 30, ink, bk); });
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, TextRuns, ::testing::ValuesIn(kTextModes), ModeCaseName);

}  // namespace
}  // namespace pane
