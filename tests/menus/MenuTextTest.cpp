// The menu arithmetic without a machine: text measuring and placing with a model font, the
// tab stops and the row counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/MenuText.h"

namespace pane {
namespace {

// The caller's font: 7 pixels a character, 3 for 'i', FontWidth 8. The small font: 5, FontWidth 6.
class ModelFonts : public MenuFonts {
 public:
  uint16_t CharWidth(bool small, uint8_t c) const override {
    if (small) return 5;
    return c == 'i' ? 3 : 7;
  }
  int16_t MaxWidth(bool small) const override { return small ? 6 : 8; }
};

TEST(MenuTextTest, MeasuresTextsWithTheirControls) {
  struct Case {
    const char* text;
    bool controls;
    bool small;
    int width;
  };
  const Case cases[] = {
      {"", true, false, 0},
      {"ab", true, false, 14},
      {"ab>cd", true, false, 7 + 7 + 15 + 7 + 7},
      {"a[b]", true, false, 14},
      {"a@[b]", true, false, 28},      // after '@' the brackets are characters; '@' has no width
      {"a@@", true, false, 14},        // the second '@' is literal
      {"{ab}c", true, false, 5 + 5 + 7},
      {"}a", true, true, 5},           // '}' goes back to the font the call began with
      {"a~b~", true, false, 14},
      {"a|b", true, false, 8 * 8 + 7},  // column 2 -> 8: width := FontWidth * 8
      {"|", true, false, 64},
      {"abcdefgh|", true, false, 8 * 16},  // column 9 -> 16
      {"ab>|", true, false, 64},       // a tab sets the width, the 15 of '>' included
      {"{a|", true, false, 6 * 8},     // the tab takes the small font's FontWidth
      {"a>b", false, false, 21},
      {"@", false, false, 7},
      {"iii", true, false, 9},
  };
  const ModelFonts fonts;
  for (const Case& c : cases)
    EXPECT_EQ(MeasureMenuText(c.text, fonts, c.small, {c.controls, 8}), c.width)
        << '"' << c.text << '"';
}

TEST(MenuTextTest, AWideTextMeasuresAtMost32767) {
  class Wide : public MenuFonts {
   public:
    uint16_t CharWidth(bool, uint8_t) const override { return 255; }
    int16_t MaxWidth(bool) const override { return 255; }
  };
  EXPECT_EQ(MeasureMenuText(std::string(200, 'M'), Wide(), false, {}), 32767);
}

TEST(MenuTextTest, TabStops) {
  const uint16_t cases[][3] = {// column, tab size, stop
                               {1, 8, 8}, {8, 8, 8}, {9, 8, 16}, {2, 4, 4}, {5, 1, 5}, {3, 0, 3}};
  for (const auto& c : cases) EXPECT_EQ(MenuTabColumn(c[0], c[1]), c[2]) << c[0] << " " << c[1];
}

std::string Describe(const std::vector<MenuGlyph>& g) {
  std::string s;
  for (const MenuGlyph& m : g) {
    s += char(m.c);
    s += "@" + std::to_string(m.x) + "w" + std::to_string(m.width) + "c" + std::to_string(m.color);
    if (m.small) s += "s";
    if (m.underline) s += "u";
    s += " ";
  }
  return s;
}

TEST(MenuTextTest, PlacesTheCharactersOfATextAsDrawn) {
  struct Case {
    const char* text;
    int x;
    uint16_t width;
    bool controls;
    const char* placed;
  };
  const Case cases[] = {
      {"ab>cd", 0, 100, true, "a@0w7c3 b@7w7c3 c@86w7c3 d@93w7c3 "},
      {"ab>cd", 40, 100, true, "a@40w7c3 b@47w7c3 c@126w7c3 d@133w7c3 "},
      {"abcdefghij", 0, 20, true, "a@0w7c3 b@7w7c3 "},   // c would end at 21
      {"abc", 0, 21, true, "a@0w7c3 b@7w7c3 c@14w7c3 "},  // the last one ends on the limit
      {"ab[c", 0, 15, true, "a@0w7c3 b@7w7c3 "},          // a control that does not fit stops
      {"a@[b]", 0, 0, true, "a@0w7c3 [@7w7c3 b@14w7c3 ]@21w7c3 "},
      {"a[b]c", 0, 0, true, "a@0w7c3 b@7w7c9 c@14w7c3 "},
      {"~ab~c", 0, 0, true, "a@0w7c3u b@7w7c3u c@14w7c3 "},
      {"{a}b", 0, 0, true, "a@0w5c3s b@5w7c3 "},
      {"a|b", 10, 0, true, "a@10w7c3 b@74w7c3 "},
      {"a>b", 0, 0, false, "a@0w7c3 >@7w7c3 b@14w7c3 "},
      {">{ab}", 0, 50, true, "a@40w5c3s b@45w5c3s "},  // the rest measured from its own fonts
  };
  const ModelFonts fonts;
  for (const Case& c : cases)
    EXPECT_EQ(Describe(LayOutMenuText(c.x, 3, c.text, c.width, 639, 9, fonts, {c.controls, 8})),
              c.placed)
        << '"' << c.text << '"';
}

TEST(MenuTextTest, WidthZeroRunsToTheScreensRightEdge) {
  const ModelFonts fonts;
  const auto g = LayOutMenuText(620, 0, "abcd", 0, 639, 7, fonts, {});
  ASSERT_EQ(g.size(), 2u);  // 620..627, 627..634; the third would end at 641
  EXPECT_EQ(LayOutMenuText(0, 0, "a>b", 0, 639, 7, fonts, {}).back().x, 632);
}

TEST(MenuTextTest, RowCounts) {
  EXPECT_EQ(MenuDisplayRows(479, 20), 21);  // a font whose bottom line is 17
  EXPECT_EQ(MenuDisplayRows(349, 14), 21);
  EXPECT_EQ(MenuDisplayRows(40, 20), (65536 - 10) / 20);  // unsigned, as the menus compute it
  struct Case {
    uint16_t n, rowheight, sliderheight, displaynum, rows;
  };
  const Case cases[] = {
      {1, 20, 10, 21, 2},   // 22 < 34; 42 >= 34
      {2, 20, 10, 21, 2},
      {7, 20, 10, 21, 7},
      {30, 20, 10, 21, 21},  // at most what fits on the screen
      {0, 10, 10, 21, 4},    // 32 < 34; 42
      {1, 20, 12, 21, 2},    // 40 >= 40
      {65535, 3, 65535, 60000, 60000},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuRowsFor(c.n, c.rowheight, c.sliderheight, c.displaynum), c.rows) << c.n;
}

}  // namespace
}  // namespace pane
