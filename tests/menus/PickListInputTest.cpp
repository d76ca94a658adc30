// Picklists used as a user uses them, through the event manager: a click on a row, the keys,
// a scroll button held down, the slider's bar dragged and its track clicked, and a drop-down
// field opened, picked from and closed, in a 16-colour and a two-colour mode.
#include <gtest/gtest.h>

#include "menus/PickListFixture.h"

namespace pane {
namespace {

using testing::Call;
using testing::g_calls;
using testing::GlyphItem;
using testing::kPickModes;
using testing::ModeCaseName;
using testing::Note;
using testing::Pixels;

class PickInput : public testing::PickListTest {
 protected:
  PickListLayout Layout() const {
    return LayOutPickList(10, 35, 96, 10, om->numofentries, 7, 20, MC.OMSliderWidth,
                          MC.OMSliderheight);
  }
  // A click at the screen point: move, press, release, each when the program next waits.
  void PlanClick(int x, int y) {
    input.Then([=, this] { hw().Move(x, y); });
    input.Then([this] { hw().Press(kMouseLeft); });
    input.Then([this] { hw().Release(kMouseLeft); });
  }
  void PlanIdle(int turns) {
    for (int i = 0; i < turns; ++i) input.Then([] {});
  }
  // The middle of a frame-relative rectangle of the picker's frame, on the screen.
  std::pair<int, int> Middle(const PickRect& r) const {
    return {SX((r.x + r.x1) / 2), SY((r.y + r.y1) / 2)};
  }
  void ExpectRowsOf(int top) {
    EXPECT_EQ(om->CurrentOEnum, top);
    EXPECT_EQ(Shown(), Range(top, std::min(top + 6, int(om->numofentries))));
  }
};

TEST_P(PickInput, AClickOnARowSelectsItAndRunsTheCallbackAtOnce) {
  RunPick([&] {
    g_calls.clear();
    GlyphList(66, 1, Note<'i'>);
    ActivatePicklist(om);
    const auto [x, y] = Middle(PickRowOf(Layout().area, 10, 20, 3).rect);
    PlanClick(x, y);
    Passes();
    EXPECT_EQ(om->selectedOEnum, 3);
    EXPECT_EQ(picked.str(), GlyphItem(3));
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (Call{'i', fs, GetOMOE(om, 3)->entryms}));
    EXPECT_EQ(Redrawn(), ListPixels());

    // With a selectedproc, it runs instead of the item's own.
    g_calls.clear();
    om->selectedproc = Note<'s'>;
    const auto [x5, y5] = Middle(PickRowOf(Layout().area, 10, 20, 5).rect);
    PlanClick(x5, y5);
    Passes();
    EXPECT_EQ(om->selectedOEnum, 5);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, 's');
  });
}

TEST_P(PickInput, TheKeysSelectOnlyAndPage) {
  RunPick([&] {
    g_calls.clear();
    GlyphList(66, 1, Note<'i'>);
    ActivatePicklist(om);
    Tap(key::Kp2);
    Passes(1);
    Tap(key::Kp2);
    Passes(1);
    EXPECT_EQ(om->selectedOEnum, 3);
    Tap(key::Kp3);  // Page Down
    Passes(1);
    ExpectRowsOf(8);
    EXPECT_EQ(om->selectedOEnum, 3);
    Tap(key::Kp8);  // Up: the selection comes back into view and moves up
    Passes(1);
    EXPECT_EQ(om->selectedOEnum, 2);
    ExpectRowsOf(2);
    Tap(key::Kp9);  // Page Up near the start
    Passes(1);
    ExpectRowsOf(1);
    EXPECT_TRUE(g_calls.empty());  // keys never carry out an item
    EXPECT_EQ(Redrawn(), ListPixels());
  });
}

TEST_P(PickInput, AHeldScrollButtonScrollsOneRowPerTurnUntilTheEnd) {
  RunPick([&] {
    GlyphList(66, 1);
    const PickListLayout l = Layout();
    const std::vector<int> button = Pixels(SX(l.down.x), SY(l.down.y), SX(l.down.x1), SY(l.down.y1));
    // Plain names, not a structured binding: lambdas below capture them (clang 14 cannot).
    const auto down = Middle(l.down);
    const int x = down.first, y = down.second;
    input.Then([=, this] { hw().Move(x, y); });
    input.Then([this] { hw().Press(kMouseLeft); });
    PlanIdle(100);
    input.Then([this] { hw().Release(kMouseLeft); });
    Passes();
    ExpectRowsOf(60);
    EXPECT_EQ(om->selectedOEnum, 1);
    EXPECT_GE(Bar()->ms.y1 + 1, l.track.y1);
    EXPECT_EQ(Pixels(SX(l.down.x), SY(l.down.y), SX(l.down.x1), SY(l.down.y1)), button);
    EXPECT_EQ(Redrawn(), ListPixels());

    // Up, let go after a few turns: it stops where it was let go.
    const auto up = Middle(l.up);
    const int ux = up.first, uy = up.second;
    input.Then([=, this] { hw().Move(ux, uy); });
    input.Then([this] { hw().Press(kMouseLeft); });
    PlanIdle(5);
    input.Then([this] { hw().Release(kMouseLeft); });
    Passes();
    const int top = om->CurrentOEnum;
    EXPECT_LT(top, 60);
    EXPECT_GT(top, 40);
    PlanIdle(10);
    Passes();
    EXPECT_EQ(om->CurrentOEnum, top);
    EXPECT_EQ(Redrawn(), ListPixels());
  });
}

TEST_P(PickInput, DraggingTheBarToTheBottomShowsTheLastRows) {
  RunPick([&] {
    GlyphList(66, 1);
    const PickListLayout l = Layout();
    const auto bar = Middle(l.bar);
    const int x = bar.first, y = bar.second;
    input.Then([=, this] { hw().Move(x, y); });
    input.Then([this] { hw().Press(kMouseLeft); });
    input.Then([=, this] { hw().Move(x, y + 40); });
    input.Then([=, this] { hw().Move(x, SY(l.list.y1) + 60); });  // past the track's end
    input.Then([this] { hw().Release(kMouseLeft); });
    Passes();
    ExpectRowsOf(60);
    EXPECT_EQ(om->selectedOEnum, 1);
    EXPECT_EQ(Redrawn(), ListPixels());
  });
}

TEST_P(PickInput, ClicksOnTheTrackPage) {
  RunPick([&] {
    GlyphList(66, 1);
    const PickListLayout l = Layout();
    const int x = SX(l.track.x + 4);
    PlanClick(x, SY(l.track.y1 - 5));  // below the bar
    Passes();
    ExpectRowsOf(8);
    PlanClick(x, SY(l.track.y1 - 5));
    Passes();
    ExpectRowsOf(15);
    PlanClick(x, SY(l.track.y + 1));  // above the bar
    Passes();
    ExpectRowsOf(8);
    EXPECT_EQ(om->selectedOEnum, 1);
    EXPECT_EQ(Redrawn(), ListPixels());
  });
}

OptionMPtr g_list = nullptr;
uint16_t ActivateIt(ImageStkPtr fs, MsClickPtr ms) {
  g_calls.push_back({'a', fs, ms});
  ActivatePicklist(g_list);
  return 1;
}
uint16_t DropIt(ImageStkPtr fs, MsClickPtr ms) {
  g_calls.push_back({'d', fs, ms});
  DropStackImage(fs);
  return 1;
}

TEST_P(PickInput, TheActivateProcRunsFirstAndMayDropTheFrame) {
  RunPick([&] {
    g_calls.clear();
    g_list = GlyphList(66, 1, Note<'i'>);
    om->activateproc = ActivateIt;
    const MsClickPtr row3 = GetOMOE(om, 3)->entryms;
    PickItemClick(fs, row3);
    EXPECT_TRUE(om->activated);
    EXPECT_EQ(om->selectedOEnum, 3);
    ASSERT_EQ(g_calls.size(), 2u);
    EXPECT_EQ(g_calls[0], (Call{'a', fs, row3}));
    EXPECT_EQ(g_calls[1].who, 'i');
    EXPECT_EQ(Redrawn(), ListPixels());

    // An activateproc that drops the frame: nothing of the list is touched after it.
    deActivatePicklist(om);
    g_calls.clear();
    om->activateproc = DropIt;
    PickItemClick(fs, GetOMOE(om, 5)->entryms);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, 'd');
    EXPECT_FALSE(FrameExist(fs));
    EXPECT_EQ(om->selectedOEnum, 3);
    DropOptionMenu(om);
  });
}

class DropDown : public PickInput {
 protected:
  // A field of 20 items at (10, 35) in the picker's frame, item sel selected.
  void Field(uint16_t sel, Callproc item = NilUnitProc) {
    PushImage(10, 10, uint16_t(GetMaxX() - 10), uint16_t(GetMaxY() - 10));
    fs = StackPtr;
    ShadowBox(fs->x, fs->y, fs->x1, fs->y1);
    SetPaneFont(pgcfnt);
    om = CreatePickList(pgcfnt);
    for (int i = 1; i <= 20; ++i) DefinePickItem(om, GlyphItem(i), item, &picked);
    DefinePicklistArea(fs, 10, 35, sel, 1, om);
  }
  void OpenIt() {
    const MsClickPtr b = om->ms;
    PlanClick(fs->x + (b->ms.x + b->ms.x1) / 2, fs->y + (b->ms.y + b->ms.y1) / 2);
    Passes();
  }
  // The middle of row k of the open list.
  std::pair<int, int> DroppedRow(int k) const {
    const ImageStkPtr F = StackPtr;
    return {(F->x + F->x1) / 2 - 5, F->y + 1 + (k - 1) * 20 + 10};
  }
  bool NoAreas() const {
    for (OptionEPtr oe = om->FirstEntry; oe != nullptr; oe = oe->NextOE)
      if (oe->entryms != nullptr || oe->entryud != nullptr) return false;
    return true;
  }
};

TEST_P(DropDown, TheFieldOpensItsListBelowAndARowPicksAndClosesIt) {
  RunPick([&] {
    g_calls.clear();
    Field(2, Note<'i'>);
    ASSERT_NE(om->ms, nullptr);
    EXPECT_EQ(om->ms->entrycallproc, &DropPickClick);
    EXPECT_EQ(om->selecteddisplay, &DropAreaDisplay);
    EXPECT_EQ(om->ms->ms.x1, 10 + 96 + 22 + MC.OMSliderWidth);
    EXPECT_EQ(om->ms->ms.y1, 35 + 17 + 6);
    // The field and its button (the mouse stays off them).
    const auto field = [&] { return Pixels(SX(10), SY(35), SX(om->ms->ms.x1), SY(om->ms->ms.y1)); };
    const std::vector<int> closed = field();

    OpenIt();
    const ImageStkPtr F = StackPtr;
    ASSERT_NE(F, fs);
    EXPECT_EQ(F->chainedstack, fs);
    EXPECT_EQ(F->chainedmsclick, om->ms);
    EXPECT_EQ(F->x1, fs->x + om->ms->ms.x1);
    EXPECT_EQ(F->y, fs->y + om->ms->ms.y1);
    EXPECT_EQ(F->y1 - F->y, 2 + 20 * 4);
    EXPECT_EQ(Shown(), Range(2, 5));
    EXPECT_NE(om->slidems, nullptr);  // 20 items in 4 rows: a slider

    const auto [x, y] = DroppedRow(3);
    PlanClick(x, y);
    Passes();
    EXPECT_EQ(StackPtr, fs);  // closed
    EXPECT_EQ(om->selectedOEnum, 4);
    EXPECT_EQ(picked.str(), GlyphItem(4));
    EXPECT_TRUE(NoAreas());
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0], (Call{'i', fs, om->ms}));  // the field's frame and its button
    EXPECT_NE(field(), closed);  // the field shows item 4
    pick::SetPickSelection(om, 2);
    DropAreaDisplay(om, false);
    EXPECT_EQ(field(), closed);  // a press and a release leave the button as drawn
  });
}

TEST_P(DropDown, AnEventOnAnAreaNotOfTheListClosesItAndKeepsTheSelection) {
  RunPick([&] {
    g_calls.clear();
    Field(2, Note<'i'>);
    OpenIt();
    const ImageStkPtr F = StackPtr;
    ASSERT_NE(F, fs);
    DefineMouseClickArea(F, 0, 0, int16_t(F->x1 - F->x), 10, true, Note<'x'>, MSClick);
    PlanClick(F->x + 5, F->y + 5);
    Passes();
    EXPECT_EQ(StackPtr, fs);
    EXPECT_EQ(om->selectedOEnum, 2);
    EXPECT_TRUE(NoAreas());
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].who, 'x');

    // A click outside the open list closes it too.
    OpenIt();
    ASSERT_NE(StackPtr, fs);
    PlanClick(fs->x + 300, fs->y + 300);
    Passes();
    EXPECT_EQ(StackPtr, fs);
    EXPECT_TRUE(NoAreas());
  });
}

TEST_P(DropDown, KeysInTheOpenListAndInTheClosedField) {
  RunPick([&] {
    Field(2);
    ActivatePicklist(om);
    Tap(key::Kp2);
    Passes(1);
    EXPECT_EQ(om->selectedOEnum, 3);
    Tap(key::Kp3);  // Page Down acts as Down in a closed field
    Passes(1);
    EXPECT_EQ(om->selectedOEnum, 4);
    Tap(key::Kp9);  // Page Up as Up
    Passes(1);
    EXPECT_EQ(om->selectedOEnum, 3);
    EXPECT_EQ(picked.str(), GlyphItem(3));

    OpenIt();
    ASSERT_NE(StackPtr, fs);
    EXPECT_EQ(Shown(), Range(3, 6));
    Tap(key::Kp3);  // in the open list: a page
    Passes(1);
    EXPECT_EQ(Shown(), Range(7, 10));
    EXPECT_EQ(om->selectedOEnum, 3);
    Tap(key::Kp2);  // brings the selection back and moves it
    Passes(1);
    EXPECT_EQ(om->selectedOEnum, 4);
    EXPECT_NE(StackPtr, fs);  // keys keep it open
  });
}

INSTANTIATE_TEST_SUITE_P(Modes, PickInput, ::testing::ValuesIn(kPickModes), ModeCaseName);
INSTANTIATE_TEST_SUITE_P(Modes, DropDown, ::testing::ValuesIn(kPickModes), ModeCaseName);

}  // namespace
}  // namespace pane
