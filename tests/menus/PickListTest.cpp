// Picklists built, drawn, activated and moved with the keys, in a 16-colour and a two-colour
// mode: the worked list of 66 glyph items pixel by pixel, and every incremental step of the
// keys checked against the list drawn afresh.
#include <gtest/gtest.h>

#include <random>

#include "menus/PickListFixture.h"

namespace pane {
namespace {

using testing::Call;
using testing::g_calls;
using testing::GlyphItem;
using testing::kPickModes;
using testing::ModeCaseName;
using testing::Note;
using testing::PixelAt;
using testing::Pixels;
using testing::Seen;

class PickList : public testing::PickListTest {
 protected:
  PickListLayout Layout(uint16_t n) const {
    return LayOutPickList(10, 35, 96, 10, n, 7, 20, MC.OMSliderWidth, MC.OMSliderheight);
  }
  static PickRect RectOf(MsClickPtr ms) { return pick::AreaRect(ms); }
  PickRect OnScreenRow(uint16_t k) const {
    return pick::OnScreen(fs, PickRowOf(Layout(om->numofentries).area, 10, 20, k).rect);
  }
  // The bar's top for the list's top row.
  int BarTop() const {
    const PickListLayout l = Layout(om->numofentries);
    const int32_t span = (l.track.y1 - l.track.y) - (l.bar.y1 - l.bar.y);
    const int32_t v = std::min<int32_t>(om->CurrentOEnum - 1, om->numofentries - 7);
    return l.track.y + ScaleAbsolute(om->numofentries - 7, span, v);
  }
  // The state every step must leave: the rows top.. shown, only the selected item marked,
  // its text in the variable, the bar at the top row's place.
  void ExpectConsistent(const std::string& what) {
    const int top = om->CurrentOEnum, n = om->numofentries;
    EXPECT_EQ(Shown(), Range(top, std::min(top + 6, n))) << what;
    int i = 1;
    for (OptionEPtr oe = om->FirstEntry; oe != nullptr; oe = oe->NextOE, ++i)
      EXPECT_EQ(oe->entryactive, i == om->selectedOEnum) << what << " item " << i;
    if (om->selectedOEnum != 0) {
      EXPECT_EQ(picked.str(), GlyphItem(om->selectedOEnum)) << what;
    }
    if (Bar() != nullptr) {
      EXPECT_EQ(Bar()->ms.y, BarTop()) << what;
    }
  }
};

TEST_P(PickList, TheWorkedListOfSixtySixItems) {
  RunPick([&] {
    GlyphList(66, 1);
    const PickListLayout l = Layout(66);
    EXPECT_EQ(om->maxwidth, 96);
    EXPECT_EQ(om->displaynum, 7);
    EXPECT_EQ((PickRect{om->x, om->y, om->x1, om->y1}), l.list);
    if (GetMaxColor() >= 15) {
      EXPECT_EQ(l.list, (PickRect{10, 35, 140, 177}));
    }
    EXPECT_EQ(om->selectedOEnum, 1);
    EXPECT_EQ(om->CurrentOEnum, 1);
    EXPECT_EQ(picked.str(), GlyphItem(1));
    EXPECT_EQ(Shown(), Range(1, 7));

    // Rows: their areas, the callback on a single click only, the user records back.
    for (uint16_t k = 1; k <= 7; ++k) {
      const MsClickPtr ms = GetOMOE(om, k)->entryms;
      EXPECT_EQ(RectOf(ms), PickRowOf(l.area, 10, 20, k).rect) << k;
      EXPECT_EQ(ms->entrycallproc, &PickItemClick);
      EXPECT_EQ(ms->DoubleCallproc, &NilUnitProc);
      EXPECT_FALSE(ms->senseactivate);
      void* data = nullptr;
      GetUserDataArea(fs, uint16_t(ms->ClickNumber | PickListKey), data);
      EXPECT_EQ(data, GetOMOE(om, k));
    }
    // The slider and its buttons.
    ASSERT_NE(Bar(), nullptr);
    EXPECT_EQ(RectOf(Bar()), l.bar);
    ASSERT_NE(Slider(), nullptr);
    EXPECT_EQ(RectOf(Slider()->ms1), l.track);
    int buttons = 0;
    for (MsClickPtr ms = fs->MsPtr; ms != nullptr; ms = ms->nextmsclick) {
      if (ms->entrycallproc == &PickScrollUp) {
        EXPECT_EQ(RectOf(ms), l.up);
        ++buttons;
      }
      if (ms->entrycallproc == &PickScrollDown) {
        EXPECT_EQ(RectOf(ms), l.down);
        ++buttons;
      }
    }
    EXPECT_EQ(buttons, 2);

    // Pixels: the border, row 1 inverted beyond its text, row 2 plain, the column.
    const int right = l.area.x1 - 2;  // inside the rows, right of every text
    EXPECT_EQ(PixelAt(SX(10), SY(35)), Seen(MC.OMBorderColor));
    EXPECT_EQ(PixelAt(SX(l.area.x1), SY(100)), Seen(MC.OMBorderColor));
    EXPECT_EQ(PixelAt(SX(right), SY(45)), Seen(0));
    EXPECT_EQ(PixelAt(SX(right), SY(65)), Seen(MC.BarMenuColor));
    EXPECT_EQ(PixelAt(SX(l.track.x + 4), SY(120)), Seen(7));  // the track
    EXPECT_EQ(PixelAt(SX(l.list.x1), SY(120)), Seen(0));      // the column's outline
    EXPECT_EQ(PixelAt(SX(l.bar.x), SY(l.bar.y)), Seen(0));    // the bar's outline
    EXPECT_EQ(PixelAt(SX(l.bar.x + 1), SY(l.bar.y + 1)), Seen(15));  // its light edge
    // Row 2's text starts at (22, 57): its last glyph, 5 cells on, exactly as drawn alone on
    // the row's background.
    const uint8_t last = uint8_t(GlyphItem(2)[5]);
    const auto model = testing::ModelGlyph(pgcfnt, last, SX(22 + 5 * 16), SY(57), MC.OMactiveColor,
                                           MC.BarMenuColor, MC.BarMenuColor,
                                           ActivePaneMode.transparency(), ActivePaneMode.Jagged());
    EXPECT_EQ(testing::Mismatches(model), "");
    // Item 1's first glyph is drawn at the text position: some ink in its cell.
    int ink = 0;
    for (int y = 0; y < 17; ++y)
      for (int x = 0; x < 16; ++x) ink += PixelAt(SX(22 + x), SY(37 + y)) != Seen(0);
    EXPECT_GT(ink, 0);
  });
}

TEST_P(PickList, TheLastItemSelectedShowsOneRowWithTheBarAtTheBottom) {
  RunPick([&] {
    GlyphList(66, 66);
    const PickListLayout l = Layout(66);
    EXPECT_EQ(om->CurrentOEnum, 66);
    EXPECT_EQ(Shown(), std::vector<int>{66});
    // As far down as the scaling takes it: the whole range, at most a pixel short of the end.
    EXPECT_EQ(Bar()->ms.y, BarTop());
    EXPECT_GE(Bar()->ms.y1 + 1, l.track.y1);
    EXPECT_EQ(PixelAt(SX(l.area.x1 - 2), SY(65)), Seen(MC.BarMenuColor));  // row 2 empty
    ExpectConsistent("66 of 66");
  });
}

// The last item selected stays selected when the list gets the keyboard, with a slider or
// without one: the focus box goes on its row, and Up from there moves to the one before.
TEST_P(PickList, ActivatingAListWhoseLastItemIsSelectedKeepsIt) {
  for (const uint16_t n : {uint16_t(66), uint16_t(5)}) {
    Remake();
    RunPick([&] {
      GlyphList(n, n);
      const std::vector<int> inactive = ListPixels();
      ActivatePicklist(om);
      const std::string what = std::to_string(n) + " of " + std::to_string(n);
      EXPECT_EQ(om->selectedOEnum, n) << what;
      EXPECT_TRUE(GetOMOE(om, n)->entryactive) << what;
      EXPECT_EQ(picked.str(), GlyphItem(n)) << what;
      ExpectConsistent(what);
      EXPECT_NE(ListPixels(), inactive) << what;  // the focus box is on the row
      EXPECT_EQ(Redrawn(), ListPixels()) << what;
      PickKeyDown(fs, nullptr);
      EXPECT_EQ(om->selectedOEnum, n) << what;
      PickKeyUp(fs, nullptr);
      EXPECT_EQ(om->selectedOEnum, n - 1) << what;
      ExpectConsistent(what + ", up");
    });
  }
}

TEST_P(PickList, FewItemsHaveNoSliderAndNarrowerItemsSetTheWidth) {
  RunPick([&] {
    PushImage(10, 10, 300, 300);
    fs = StackPtr;
    SetPaneFont(pgcfnt);
    om = CreatePickList(pgcfnt);
    DefinePickItem(om, GlyphItem(1).substr(0, 2), NilUnitProc, &picked);
    for (int i = 2; i <= 5; ++i) DefinePickItem(om, GlyphItem(i), NilUnitProc, &picked);
    const uint16_t x1 = uint16_t(10 + 32 + 22 + MC.OMSliderWidth);
    const std::vector<int> beside = Pixels(SX(x1 + 1), SY(35), SX(x1 + 1), SY(35 + 142));
    DefinePicklistArea(fs, 10, 35, 9, 7, om);  // 9 > n: nothing selected
    EXPECT_EQ(om->maxwidth, 32);
    EXPECT_EQ(om->selectedOEnum, 0);
    EXPECT_EQ(om->CurrentOEnum, 1);
    EXPECT_EQ(om->slidems, nullptr);
    EXPECT_EQ(Shown(), Range(1, 5));
    int areas = 0;
    for (MsClickPtr ms = fs->MsPtr; ms != nullptr; ms = ms->nextmsclick) ++areas;
    EXPECT_EQ(areas, 5);
    EXPECT_EQ(om->x1, x1);
    EXPECT_EQ(GetOMOE(om, 1)->entryms->ms.x1, x1 - 1);  // rows over the column's room
    // Longer items are cut at the row's end: the border stays whole, nothing passes it.
    for (int y = om->y; y <= om->y1; ++y)
      EXPECT_EQ(PixelAt(SX(x1), SY(y)), Seen(MC.OMBorderColor)) << y;
    EXPECT_EQ(Pixels(SX(x1 + 1), SY(35), SX(x1 + 1), SY(35 + 142)), beside);
    EXPECT_TRUE(picked.empty());
  });
}

TEST_P(PickList, ActivationDrawsTheFocusBoxAndASecondListTakesTheKeys) {
  RunPick([&] {
    GlyphList(66, 1);
    const OptionMPtr a = om;
    const std::vector<int> plain = ListPixels();
    ActivatePicklist(a);
    EXPECT_TRUE(a->activated);
    void* data = nullptr;
    GetUserDataArea(fs, PickListKey, data);
    EXPECT_EQ(data, a);
    std::vector<uint16_t> keys;
    for (KeyClickPtr kc = fs->keyPtr; kc != nullptr; kc = kc->nextkeyclick) keys.push_back(kc->keycode);
    EXPECT_EQ(keys, (std::vector<uint16_t>{81, 80, 73, 72}));
    // The dotted box one pixel inside row 1: some of its top line changed, not all.
    const PickRect row = OnScreenRow(1);
    int dots = 0;
    for (int x = row.x + 1; x <= row.x1 - 1; ++x) dots += PixelAt(x, row.y + 1) != Seen(0);
    EXPECT_GT(dots, 0);
    EXPECT_LT(dots, row.x1 - row.x - 1);
    const std::vector<int> activated = ListPixels();

    // A second list in the same frame.
    const OptionMPtr b = CreatePickList(pgcfnt);
    for (int i = 1; i <= 10; ++i) DefinePickItem(b, GlyphItem(i), NilUnitProc, &picked);
    DefinePicklistArea(fs, 200, 35, 2, 7, b);
    ActivatePicklist(b);
    EXPECT_FALSE(a->activated);
    EXPECT_TRUE(b->activated);
    EXPECT_EQ(ListPixels(), plain);  // a's box is gone
    keys.clear();
    for (KeyClickPtr kc = fs->keyPtr; kc != nullptr; kc = kc->nextkeyclick) keys.push_back(kc->keycode);
    EXPECT_EQ(keys, (std::vector<uint16_t>{81, 80, 73, 72}));
    GetUserDataArea(fs, PickListKey, data);
    EXPECT_EQ(data, b);
    deActivatePicklist(b);
    EXPECT_EQ(fs->keyPtr, nullptr);
    ActivatePicklist(a);
    EXPECT_EQ(ListPixels(), activated);
  });
}

TEST_P(PickList, DeactivatingAListThatIsNotActiveAborts) {
  int code = 0;
  code = Run([&] {
    StartPaneUnits();
    pgcwordsInit();
    pgcfontInit();
    EasyPane();
    GlyphList(10, 1);
    deActivatePicklist(om);
  });
  EXPECT_EQ(code, 540 & 0xFF);  // DOS keeps the low eight bits
  EXPECT_NE(Console().find("Attempting to De-Activate a non-active Picklist"), std::string::npos)
      << Console();
}

TEST_P(PickList, KeysAtTheEdges) {
  RunPick([&] {
    GlyphList(66, 1);
    ActivatePicklist(om);
    PickKeyUp(fs, nullptr);  // Up on the first item: nothing
    EXPECT_EQ(om->selectedOEnum, 1);
    for (int i = 0; i < 6; ++i) PickKeyDown(fs, nullptr);
    EXPECT_EQ(om->selectedOEnum, 7);
    EXPECT_EQ(om->CurrentOEnum, 1);
    const int bar = Bar()->ms.y;
    PickKeyDown(fs, nullptr);  // on the bottom row: scrolls one row, the bar one step
    EXPECT_EQ(om->selectedOEnum, 8);
    EXPECT_EQ(om->CurrentOEnum, 2);
    EXPECT_EQ(Bar()->ms.y, bar + 1);
    const std::vector<int> stepped = ListPixels();
    EXPECT_EQ(Redrawn(), stepped);
    for (int i = 0; i < 6; ++i) PickKeyUp(fs, nullptr);
    EXPECT_EQ(om->selectedOEnum, 2);
    PickKeyUp(fs, nullptr);  // on the top row: scrolls back
    EXPECT_EQ(om->CurrentOEnum, 1);
    EXPECT_EQ(Bar()->ms.y, bar);
    ExpectConsistent("back on top");

    // Page Down near the end and Page Up near the start keep the selection.
    PickKeyPageDown(fs, nullptr);
    EXPECT_EQ(om->CurrentOEnum, 8);
    pick::ClearPickItems(fs, om);
    om->CurrentOEnum = 58;  // as if paged there
    pick::RedrawPickList(fs, om);
    PickKeyPageDown(fs, nullptr);
    EXPECT_EQ(om->CurrentOEnum, 60);
    EXPECT_EQ(Shown(), Range(60, 66));
    EXPECT_GE(Bar()->ms.y1 + 1, Layout(66).track.y1);
    EXPECT_EQ(om->selectedOEnum, 1);
    for (int i = 0; i < 8; ++i) PickKeyPageUp(fs, nullptr);
    EXPECT_EQ(om->CurrentOEnum, 4);
    PickKeyPageUp(fs, nullptr);
    EXPECT_EQ(om->CurrentOEnum, 1);
    EXPECT_EQ(om->selectedOEnum, 1);

    // Down on the last item does nothing but bring it into view.
    pick::ClearPickItems(fs, om);
    om->CurrentOEnum = 66;
    pick::SelectItem(om, 66);
    pick::RedrawPickList(fs, om);
    for (int i = 0; i < 3; ++i) PickKeyPageUp(fs, nullptr);
    PickKeyDown(fs, nullptr);
    EXPECT_EQ(om->selectedOEnum, 66);
    EXPECT_EQ(om->CurrentOEnum, 60);
    ExpectConsistent("66 brought back");
    EXPECT_EQ(Redrawn(), ListPixels());
  });
}

TEST_P(PickList, DownWithNothingSelectedTakesTheBoxOffTheFirstRow) {
  RunPick([&] {
    GlyphList(66, 0);
    ActivatePicklist(om);
    const std::vector<int> boxed = ListPixels();
    EXPECT_EQ(Redrawn(), boxed);  // the box drawn on the first row by the redraw too
    PickKeyDown(fs, nullptr);
    EXPECT_EQ(om->selectedOEnum, 1);
    EXPECT_EQ(Redrawn(), ListPixels());
    ExpectConsistent("first selected");
  });
}

// Random keys, activated or not: after every step the list is in a consistent state and
// looks exactly as the list drawn afresh.
TEST_P(PickList, EveryKeyStepLooksAsTheListDrawnAfresh) {
  RunPick([&] {
    GlyphList(30, 5);
    std::mt19937 rng(1515);
    const Callproc keys[] = {PickKeyUp, PickKeyDown, PickKeyPageUp, PickKeyPageDown};
    ActivatePicklist(om);
    for (int step = 0; step < 160 && !HasFailure(); ++step) {
      if (step == 80) deActivatePicklist(om), ActivatePicklist(om);
      const int k = int(rng() % 4);
      const std::string what = "step " + std::to_string(step) + " key " + std::to_string(k);
      keys[k](fs, nullptr);
      ExpectConsistent(what);
      const std::vector<int> after = ListPixels();
      EXPECT_EQ(Redrawn(), after) << what;
    }
  });
}

TEST_P(PickList, CarryingOutTheSelectedItemBringsItIntoView) {
  RunPick([&] {
    g_calls.clear();
    GlyphList(66, 30, Note<'i'>);
    ActivatePicklist(om);
    PickKeyPageUp(fs, nullptr);
    PickKeyPageUp(fs, nullptr);
    EXPECT_EQ(om->CurrentOEnum, 16);
    EXPECT_EQ(GetOMOE(om, 30)->entryms, nullptr);
    processselecteditem(om);
    EXPECT_EQ(om->CurrentOEnum, 30);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (Call{'i', fs, GetOMOE(om, 30)->entryms}));
    // Nothing selected: nothing runs.
    g_calls.clear();
    pick::SetPickSelection(om, 0);
    processselecteditem(om);
    EXPECT_TRUE(g_calls.empty());
  });
}

TEST_P(PickList, TheSelectedTextNeverPassesTheVariable) {
  RunPick([&] {
    PushImage(10, 10, 300, 300);
    fs = StackPtr;
    PString<4> small(std::string_view("xxxx"));
    PString<40> big;
    om = CreatePickList(GetPaneFont());
    DefinePickItem(om, "a long item text", NilUnitProc, &small);
    DefinePickItem(om, "another", NilUnitProc, &big);
    DefinePicklistArea(fs, 10, 10, 1, 7, om);
    EXPECT_EQ(small.str(), "a lo");
    pick::SelectItem(om, 2);
    EXPECT_EQ(big.str(), "another");
  });
}

TEST_P(PickList, StepsUnderACoveringFrameShowWhenItGoes) {
  RunPick([&] {
    GlyphList(66, 1);
    ActivatePicklist(om);
    PushImage(uint16_t(SX(60)), uint16_t(SY(20)), uint16_t(SX(200)), uint16_t(SY(120)));
    const ImageStkPtr cover = StackPtr;
    FastBar(cover->x, cover->y, cover->x1, cover->y1, 5);
    const std::vector<int> covering = Pixels(cover->x, cover->y, cover->x1, cover->y1);
    for (int i = 0; i < 9; ++i) PickKeyDown(fs, nullptr);
    PickKeyPageDown(fs, nullptr);
    PickKeyUp(fs, nullptr);
    EXPECT_EQ(Pixels(cover->x, cover->y, cover->x1, cover->y1), covering);
    DropStackImage(cover);
    const std::vector<int> shown = ListPixels();
    EXPECT_EQ(Redrawn(), shown);
    ExpectConsistent("uncovered");
  });
}

TEST_P(PickList, AListWithNoItemsDrawsItsBorderAndIgnoresTheKeys) {
  RunPick([&] {
    PushImage(10, 10, 300, 300);
    fs = StackPtr;
    om = CreatePickList(pgcfnt);
    DefinePicklistArea(fs, 10, 35, 1, 7, om);
    EXPECT_EQ(om->selectedOEnum, 0);
    EXPECT_EQ(fs->MsPtr, nullptr);
    EXPECT_EQ(PixelAt(SX(10), SY(35)), Seen(MC.OMBorderColor));
    ActivatePicklist(om);
    const std::vector<int> before = ListPixels();
    for (const Callproc key : {PickKeyUp, PickKeyDown, PickKeyPageUp, PickKeyPageDown})
      key(fs, nullptr);
    processselecteditem(om);
    EXPECT_EQ(ListPixels(), before);
    deActivatePicklist(om);
    EXPECT_EQ(fs->keyPtr, nullptr);
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, PickList, ::testing::ValuesIn(kPickModes), ModeCaseName);

}  // namespace
}  // namespace pane
