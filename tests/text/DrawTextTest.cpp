// Drawing glyphs and strings in every driver: the driver's PaneWrtChar (ink in the write
// mode, background only under the transparency mask, the full byte width, jagged rows, codes
// outside the font, never a write outside video memory) and OutPGTextXY (advances,
// underline, Chinese names).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Runtime.h"
#include "platform/devices/video/Video.h"
#include "text/TextFixture.h"

namespace pane {
namespace {

using testing::kTextModes;
using testing::ModeCaseName;
using testing::ModelGlyph;
using testing::PixelAt;
using testing::Seen;
using testing::TextModeTest;

// A two-byte-wide test font: codes 65..66, five rows, ink in the last column of each byte, a
// narrow advance (3) for 'B' although its glyph is 16 pixels wide.
fontptr TestFont() {
  std::vector<uint8_t> b(265 + 2 * 5 * 2, 0);
  const uint8_t header[10] = {'T', 'R', 5, 9, 65, 66, 0, 3, 4, 2};
  std::memcpy(b.data(), header, sizeof header);
  b[9 + 'A'] = 9;
  b[9 + 'B'] = 3;
  const uint8_t glyphs[20] = {0xF0, 0x0F, 0x81, 0x81, 0xAA, 0x55, 0x01, 0x80, 0xFF, 0xFF,
                              0x80, 0x01, 0x40, 0x02, 0x20, 0x04, 0x10, 0x08, 0x08, 0x10};
  std::memcpy(b.data() + 265, glyphs, sizeof glyphs);
  return FarOf(PlaceStatic(b.data(), uint32_t(b.size())));
}

using DrawText = TextModeTest;

// The glyph's pixels for each transparency mask and with and without jagged rows, at
// positions on and off byte boundaries, with the test font and the real ones.
TEST_P(DrawText, GlyphPixelsFollowInkTransparencyAndJagged) {
  RunText([] {
    const bool twoColour = ActivePaneMode.MaxColor() < 2;
    const uint16_t paper = twoColour ? 0 : 12, ink = twoColour ? 7 : 1, bk = twoColour ? 9 : 14;
    const fontptr test = TestFont();
    struct Case {
      fontptr font;
      uint8_t c;
      uint8_t transparency;
      bool jagged;
    };
    const Case cases[] = {
        {test, 'A', 0, false},       {test, 'A', 0xFF, false},    {test, 'B', 0x0F, false},
        {test, 'A', 0, true},        {test, 'B', 0xFF, true},     {FONT14, 'g', 0, false},
        {F8x8bold, 219, 0xFF, true}, {FONT07CP, 28, 0xA5, false}, {pgcfnt, 94, 0, true},
    };
    int k = 0;
    for (const Case& c : cases) {
      for (const int x : {16, 21}) {
        const int y = 20 + 20 * (k % 6);
        const int xx = x + 40 * (k / 6);
        SCOPED_TRACE("case " + std::to_string(k) + " x " + std::to_string(xx));
        FastBar(0, 0, ActivePaneMode.Maxx(), ActivePaneMode.Maxy(), paper);
        ActivePaneMode.Settransparency(c.transparency);
        ActivePaneMode.SetJagged(c.jagged);
        ASSERT_TRUE(SetPaneFont(c.font));
        PaneWrtChar(c.c, uint16_t(xx), uint16_t(y), ink, bk);
        const auto model = ModelGlyph(c.font, c.c, xx, y, ink, bk, paper, c.transparency, c.jagged);
        EXPECT_EQ(testing::Mismatches(model), "");
      }
      ++k;
    }
  });
}

TEST_P(DrawText, WriteModeAppliesToTheInk) {
  RunText([] {
    SetPaneFont(FONT14);
    FastBar(0, 0, 100, 40, 7);
    const auto before = testing::Pixels(0, 0, 100, 40);
    ActivePaneMode.SetRmwBits(FGXor);
    PaneWrtChar('W', 13, 11, 15, 0);
    EXPECT_NE(testing::Pixels(0, 0, 100, 40), before);
    PaneWrtChar('W', 13, 11, 15, 0);
    EXPECT_EQ(testing::Pixels(0, 0, 100, 40), before);
    // And, on the background colour 0 under a full mask, clears every pixel of the cell.
    ActivePaneMode.SetRmwBits(FGAnd);
    ActivePaneMode.Settransparency(0xFF);
    PaneWrtChar('W', 13, 11, 15, 0);
    for (int y = 11; y < 25; ++y)
      for (int x = 13; x < 21; ++x) {
        const int fontBit =
            (Mem().ReadB(FONT14.Linear() + 265 + ('W' - 28) * 14 + (y - 11)) >> (7 - (x - 13))) & 1;
        EXPECT_EQ(PixelAt(x, y), fontBit ? Seen(7) : 0) << x << "," << y;
      }
  });
}

TEST_P(DrawText, CodesWithoutAGlyphDrawNothing) {
  RunText([] {
    FastBar(0, 0, 200, 60, 7);
    ActivePaneMode.Settransparency(0xFF);
    SetPaneFont(FONT14);
    const uint64_t before = testing::ScreenHash();
    for (int c : {0, 1, 27, 127, 128, 200, 255}) PaneWrtChar(uint8_t(c), 10, 10, 1, 15);
    SetPaneFont(pgcfnt);
    for (int c : {0, 31}) PaneWrtChar(uint8_t(c), 10, 10, 1, 15);
    EXPECT_EQ(testing::ScreenHash(), before);
  });
}

// Cells partly or wholly off the screen: what lies on it is drawn, and no byte outside the
// page's video memory changes.
TEST_P(DrawText, CellsOffTheScreenNeverWriteOutsideVideoMemory) {
  RunText([] {
    const int maxx = ActivePaneMode.Maxx(), maxy = ActivePaneMode.Maxy();
    ActivePaneMode.Settransparency(0xFF);
    SetPaneFont(pgcfnt);
    ActivePaneMode.SetJagged(true);
    const VideoModeInfo& vm = CurrentVideoMode();
    const bool planar = vm.layout == VideoLayout::Planar;
    const uint32_t pageStart = planar ? 0 : uint32_t(vm.segment) << 4;
    const uint32_t pageEnd = planar
                                 ? uint32_t(vm.bytesPerRow) * vm.height
                                 : pageStart + (vm.layout == VideoLayout::Cga2 ? 0x4000 : 0x8000);
    std::vector<uint8_t> memory(Mem().Data(), Mem().Data() + memmap::kSize);
    std::vector<std::vector<uint8_t>> planes;
    if (planar)
      for (int p = 0; p < 4; ++p) planes.emplace_back(VgaPlane(p), VgaPlane(p) + kPlaneBytes);

    const uint16_t spots[][2] = {{uint16_t(maxx - 5), uint16_t(maxy - 3)},
                                 {uint16_t(maxx), 0},
                                 {0, uint16_t(maxy)},
                                 {65535, 65535},
                                 {uint16_t(maxx + 1), 10},
                                 {65530, uint16_t(maxy - 5)}};
    for (const auto& s : spots) PaneWrtChar(94, s[0], s[1], 15, 1);
    OutPGTextXY(uint16_t(maxx - 40), uint16_t(maxy / 2), 15, 1, bbname[ITHESSALONIANS][chinese]);

    // The visible part of the corner cell is there.
    const auto model = ModelGlyph(pgcfnt, 94, maxx - 5, maxy - 3, 15, 1, 0, 0xFF, true);
    int seen = 0;
    for (int j = 1; j < model.h - 1; ++j)
      for (int i = 1; i < model.w - 1; ++i) {
        const int want = model.px[std::size_t(j * model.w + i)];
        if (want < 0) continue;
        ++seen;
        EXPECT_EQ(PixelAt(model.x0 + i, model.y0 + j), want);
      }
    EXPECT_GT(seen, 0);

    for (uint32_t a = 0; a < memmap::kSize; ++a) {
      if (!planar && a >= pageStart && a < pageEnd) continue;
      if (Mem().Data()[a] != memory[a]) {
        ADD_FAILURE() << "memory changed at " << std::hex << a;
        break;
      }
    }
    if (planar)
      for (int p = 0; p < 4; ++p)
        for (uint32_t o = pageEnd; o < kPlaneBytes; ++o)
          if (VgaPlane(p)[o] != planes[std::size_t(p)][o]) {
            ADD_FAILURE() << "plane " << p << " changed past the page at " << o;
            break;
          }
  });
}

TEST_P(DrawText, StringsAdvanceByTheCodeAsItIs) {
  RunText([] {
    SetPaneFont(FONT14);
    SetProportional(true);
    const uint16_t x = 30, y = 40;
    FastBar(0, 0, 200, 100, 0);
    OutPGTextXY(x, y, 15, 0,
                "A\x7F\xC8"
                "B");  // 127 and 200: no glyph and no advance
    const auto withGaps = testing::Pixels(x, y, x + 30, y + 13);
    FastBar(0, 0, 200, 100, 0);
    OutPGTextXY(x, y, 15, 0, "AB");
    EXPECT_EQ(testing::Pixels(x, y, x + 30, y + 13), withGaps);

    // Each cell at the sum of the advances before it.
    FastBar(0, 0, 200, 100, 0);
    OutPGTextXY(x, y, 15, 0, "Mark");
    FastBar(0, 0, 200, 100, 0);
    uint16_t cx = x;
    for (char ch : std::string("Mark")) {
      PaneWrtChar(uint8_t(ch), cx, y, 15, 0);
      cx = uint16_t(cx + PaneCharWidth(uint8_t(ch)));
    }
    const auto oneByOne = testing::Pixels(x, y, x + 40, y + 13);
    FastBar(0, 0, 200, 100, 0);
    OutPGTextXY(x, y, 15, 0, "Mark");
    EXPECT_EQ(testing::Pixels(x, y, x + 40, y + 13), oneByOne);
    EXPECT_EQ(cx - x, PaneTextWidth("Mark"));

    // A run that would pass x = 65535 stops instead of wrapping to the left edge.
    FastBar(0, 0, ActivePaneMode.Maxx(), ActivePaneMode.Maxy(), 0);
    const uint64_t blank = testing::ScreenHash();
    OutPGTextXY(65530, y, 15, 0, "MMMM");
    EXPECT_EQ(testing::ScreenHash(), blank);
  });
}

TEST_P(DrawText, UnderlineRunsOnePixelPastTheLastCharacter) {
  RunText([] {
    SetPaneFont(FONT07CP);
    SetProportional(true);
    UnderlineCharStatus = true;
    const int x = 21, y = 30;
    OutPGTextXY(uint16_t(x), uint16_t(y), 15, 0, "Mark");
    const int row = y + 5 + 2;  // FontBase + 2
    for (int i = x - 2; i <= x + 24; ++i)
      EXPECT_EQ(PixelAt(i, row), i >= x && i <= x + 21 ? Seen(15) : 0) << i;
    for (int i = x - 2; i <= x + 24; ++i) EXPECT_EQ(PixelAt(i, row + 1), 0) << i;

    // Codes that do not advance get no underline; fixed spacing underlines every cell.
    FastBar(0, 0, 200, 100, 0);
    SetPaneFont(FONT14);
    OutPGTextXY(uint16_t(x), uint16_t(y), 15, 0, "\x7F\x7F");
    for (int i = x - 2; i <= x + 24; ++i) EXPECT_EQ(PixelAt(i, y + 11), 0) << i;
    SetProportional(false);
    OutPGTextXY(uint16_t(x), uint16_t(y), 15, 0, "\x7F\x7F");
    for (int i = x - 2; i <= x + 24; ++i)
      EXPECT_EQ(PixelAt(i, y + 11), i >= x && i <= x + 16 ? Seen(15) : 0) << i;

    UnderlineCharStatus = false;
    FastBar(0, 0, 200, 100, 0);
    OutPGTextXY(uint16_t(x), uint16_t(y), 15, 0, "Mark");
    for (int i = x; i <= x + 21; ++i) EXPECT_EQ(PixelAt(i, y + 11), 0) << i;
  });
}

// A six-code Chinese name covers 96 by 17 pixels: ink in each of its six cells, none in a
// cell's last row or column.
TEST_P(DrawText, ChineseNameIs96By17) {
  RunText([] {
    SetPaneFont(pgcfnt);
    const BibleName& name = bbname[ITHESSALONIANS][chinese];
    ASSERT_EQ(name.size(), 6u);
    const int x = 37, y = 23;
    OutPGTextXY(uint16_t(x), uint16_t(y), 15, 0, name);
    int minx = 9999, maxx = -1, miny = 9999, maxy = -1;
    int cells[6] = {};
    for (int j = y - 3; j < y + 22; ++j)
      for (int i = x - 3; i < x + 100; ++i)
        if (PixelAt(i, j) == Seen(15)) {
          minx = std::min(minx, i);
          maxx = std::max(maxx, i);
          miny = std::min(miny, j);
          maxy = std::max(maxy, j);
          if (i >= x && i < x + 96) ++cells[(i - x) / 16];
          EXPECT_NE((i - x) % 16, 15) << i << "," << j;
        }
    EXPECT_GE(minx, x);
    EXPECT_LE(maxx, x + 95);
    EXPECT_GE(miny, y);
    EXPECT_LE(maxy, y + 15);
    for (int c : cells) EXPECT_GT(c, 0);
    EXPECT_EQ(PaneTextWidth(name), 96);
    EXPECT_EQ(PaneCharHeight(), 17);
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, DrawText, ::testing::ValuesIn(kTextModes), ModeCaseName);

}  // namespace
}  // namespace pane
