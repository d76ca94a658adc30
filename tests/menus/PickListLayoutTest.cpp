// The picklist's layout arithmetic on its own: the parts of a list, its rows, and the top row
// after a selection or a page.
#include <gtest/gtest.h>

#include "menus/PickList.h"

namespace pane {
namespace {

TEST(PickListLayoutTest, SixtySixGlyphItemsAtTenThirtyFiveWithSevenRows) {
  // Six 16-pixel codes, margin 10, rows of 20, slider column 12 wide, buttons 10 high.
  const PickListLayout l = LayOutPickList(10, 35, 96, 10, 66, 7, 20, 12, 10);
  EXPECT_EQ(l.list, (PickRect{10, 35, 140, 177}));
  ASSERT_TRUE(l.slider);
  EXPECT_EQ(l.rows, 7);
  EXPECT_EQ(l.column, (PickRect{128, 35, 140, 177}));
  EXPECT_EQ(l.up, (PickRect{128, 35, 140, 45}));
  EXPECT_EQ(l.bar, (PickRect{128, 46, 140, 56}));
  EXPECT_EQ(l.track, (PickRect{128, 46, 140, 167}));
  EXPECT_EQ(l.down, (PickRect{128, 167, 140, 177}));
  EXPECT_EQ(l.area, (PickRect{10, 35, 128, 177}));
  for (uint16_t k = 1; k <= 7; ++k) {
    const PickRow r = PickRowOf(l.area, 10, 20, k);
    EXPECT_EQ(r.rect, (PickRect{11, uint16_t(16 + 20 * k), 127, uint16_t(35 + 20 * k)})) << k;
    EXPECT_EQ(r.tx, 22) << k;
    EXPECT_EQ(r.ty, 17 + 20 * k) << k;
    EXPECT_EQ(r.tx + r.textwidth, 128) << k;  // the text ends at the slider column
  }
  // The last row ends two pixels above the bottom border; the track's free travel is 111.
  EXPECT_EQ(PickRowOf(l.area, 10, 20, 7).rect.y1, l.list.y1 - 2);
  EXPECT_EQ((l.track.y1 - l.track.y) - (l.bar.y1 - l.bar.y), 111);
}

TEST(PickListLayoutTest, NoMoreItemsThanRowsHasNoSliderAndTheRowsTakeItsColumn) {
  for (const uint16_t n : {0, 1, 7}) {
    const PickListLayout l = LayOutPickList(10, 35, 96, 10, n, 7, 20, 12, 10);
    EXPECT_FALSE(l.slider) << n;
    EXPECT_EQ(l.rows, n);
    EXPECT_EQ(l.list, (PickRect{10, 35, 140, 177})) << n;  // the column's room is kept
    EXPECT_EQ(l.area, l.list) << n;
    EXPECT_EQ(PickRowOf(l.area, 10, 20, 1).rect.x1, 139) << n;
  }
  // The two-colour look: a 15-pixel column, 12-pixel buttons.
  const PickListLayout h = LayOutPickList(0, 0, 50, 10, 20, 4, 17, 15, 12);
  EXPECT_EQ(h.list, (PickRect{0, 0, 87, 70}));
  EXPECT_EQ(h.up, (PickRect{72, 0, 87, 12}));
  EXPECT_EQ(h.bar, (PickRect{72, 13, 87, 25}));
  EXPECT_EQ(h.track, (PickRect{72, 13, 87, 58}));
  EXPECT_EQ(h.down, (PickRect{72, 58, 87, 70}));
}

TEST(PickListLayoutTest, TopRows) {
  struct Case {
    const char* what;
    uint16_t got, want;
  };
  const Case cases[] = {
      {"a selection is the top row", PickTopFor(30, 1, 66, 7), 30},
      {"the last item selected is alone on top", PickTopFor(66, 1, 66, 7), 66},
      {"no selection keeps the top", PickTopFor(0, 12, 66, 7), 12},
      {"no selection, top past the end", PickTopFor(0, 67, 66, 7), 1},
      {"no selection, top 0", PickTopFor(0, 0, 66, 7), 1},
      {"a selection past the end", PickTopFor(70, 5, 66, 7), 5},
      {"everything shown", PickTopFor(5, 3, 7, 7), 1},
      {"page down in the middle", PickPageDownTop(1, 66, 7), 8},
      {"page down near the end: last item on the bottom row", PickPageDownTop(58, 66, 7), 60},
      {"page down at the end does nothing", PickPageDownTop(60, 66, 7), 60},
      {"page down exactly to the end", PickPageDownTop(53, 66, 7), 60},
      {"page down with one row left", PickPageDownTop(59, 66, 7), 60},
      {"page up in the middle", PickPageUpTop(20, 7), 13},
      {"page up near the start goes to 1", PickPageUpTop(4, 7), 1},
      {"page up from d", PickPageUpTop(7, 7), 1},
      {"page up at the start does nothing", PickPageUpTop(1, 7), 1},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
}

}  // namespace
}  // namespace pane
