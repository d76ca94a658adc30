// Option menus: the menu list, entries and their fields, the rows a menu shows, dropping,
// the aborts, and menu texts measured and drawn with their controls in the real fonts.
#include <gtest/gtest.h>

#include "graphics/PGraph.h"
#include "menus/MenuFixture.h"
#include "text/PaneText.h"

namespace pane {
namespace {

using testing::DiffersFrom;
using testing::FontWithBottom;
using testing::MenuTest;
using testing::PixelAt;

uint16_t Chosen(ImageStkPtr, MsClickPtr) { return 7; }

TEST_F(MenuTest, MenusKeepCreationOrderAndStartEmpty) {
  EXPECT_EQ(RunMenu([] {
              SetPaneFont(F8x8bold);
              SetProportional(false);
              const OptionMPtr a = CreateOptionMenu(FontWithBottom(17));
              const OptionMPtr b = CreateOptionMenu(FONT14);
              const OptionMPtr c = CreateOptionMenu(FONT14);
              EXPECT_EQ(AnchorOMPtr, a);
              EXPECT_EQ(a->NextOM, b);
              EXPECT_EQ(b->NextOM, c);
              EXPECT_EQ(c->NextOM, nullptr);
              EXPECT_EQ(CurrentOMPtr, c);
              EXPECT_TRUE(OMExists(b));
              EXPECT_FALSE(OMExists(nullptr));
              EXPECT_EQ(GetPaneFont(), F8x8bold);  // the caller's font again

              EXPECT_EQ(a->displaynum, 21);  // (479 - 50) div (17 + 3)
              EXPECT_EQ(b->displaynum, (479 - 50) / (11 + 3));
              EXPECT_EQ(a->numofentries, 0);
              EXPECT_EQ(a->maxwidth, 0);
              EXPECT_EQ(a->margin, 10);
              EXPECT_EQ(a->FirstEntry, nullptr);
              EXPECT_EQ(a->CurrentEntry, nullptr);
              EXPECT_EQ(a->CurrentOEnum, 0);
              EXPECT_FALSE(a->Proportional);  // the setting current at creation
              EXPECT_TRUE(a->active);
              EXPECT_FALSE(a->activated);
              EXPECT_EQ(a->selecteddisplay, &nildisplay);
              EXPECT_EQ(a->selectedproc, &NilUnitProc);
              EXPECT_EQ(a->activateproc, &NilUnitProc);
              EXPECT_TRUE(menumcinit);
              EXPECT_EQ(MC.OMSliderWidth, 12);  // sixteen colours: MC as it was
            }),
            0);
}

TEST_F(MenuTest, TwoColourModesTakeTheTwoColourMenuConstantsAtTheFirstMenu) {
  config.adapter = AdapterKind::Hercules;
  Remake();
  RunMenu(
      [] {
        EXPECT_EQ(MC.OMSliderWidth, 12);
        CreateOptionMenu(FONT14);
        EXPECT_EQ(MC.OMSliderWidth, 15);
        EXPECT_EQ(MC.OMSliderheight, 12);
        EXPECT_EQ(MC.OMInactiveColor, 0);
        EXPECT_EQ(MC.MenuSelectorcolor, 0);
        MC.OMSliderWidth = 20;  // a later menu leaves the program's own change alone
        CreateOptionMenu(FONT14);
        EXPECT_EQ(MC.OMSliderWidth, 20);
      },
      "HERC720x348x2");
}

TEST_F(MenuTest, EntriesAreAppendedCutTo40AndMeasuredWhole) {
  RunMenu([] {
    SetPaneFont(F8x8bold);
    SetProportional(false);
    SetProportional(true);
    const OptionMPtr om = CreateOptionMenu(FONT14);
    SetProportional(false);
    DefineOptions(om, "Genesis", true, Chosen);
    const OptionEPtr first = om->FirstEntry;
    EXPECT_EQ(om->CurrentEntry, first);
    EXPECT_EQ(first->NextOE, nullptr);
    const std::string longText(50, 'M');
    DefineOptions(om, longText, false, NilUnitProc);
    EXPECT_EQ(om->FirstEntry, first);
    EXPECT_EQ(first->NextOE, om->CurrentEntry);
    EXPECT_EQ(om->numofentries, 2);

    const OptionEPtr second = GetOMOE(om, 2);
    EXPECT_EQ(second->entryline.view(), std::string(40, 'M'));
    SetPaneFont(FONT14);
    SetProportional(true);
    EXPECT_EQ(om->maxwidth, PaneTextWidth(longText));  // all fifty, in the menu's spacing
    SetPaneFont(F8x8bold);
    SetProportional(false);

    EXPECT_TRUE(first->entryactive);
    EXPECT_EQ(first->entrycolor, MC.OMactiveColor);
    EXPECT_EQ(second->entrycolor, MC.OMInactiveColor);
    EXPECT_EQ(first->entrycallproc, &Chosen);
    EXPECT_EQ(first->OM, om);
    EXPECT_EQ(first->entrysubOM, nullptr);
    EXPECT_EQ(first->entryms, nullptr);
    EXPECT_EQ(first->entryud, nullptr);
    EXPECT_EQ(first->entryglobal, nullptr);
    EXPECT_FALSE(first->highlighted);
    EXPECT_FALSE(first->entryboolean);
    EXPECT_EQ(first->entryvalue, 0);
    EXPECT_EQ(GetPaneFont(), F8x8bold);  // the caller's font and spacing again
    EXPECT_FALSE(GetProportional());

    EXPECT_EQ(GetOMOE(om, 1), first);
    EXPECT_EQ(GetOMOE(om, 0), nullptr);
    EXPECT_EQ(GetOMOE(om, 3), nullptr);
    EXPECT_EQ(GetOMOE(nullptr, 1), nullptr);
  });
}

TEST_F(MenuTest, RowsShownAreTallEnoughForTheSliderAndFitTheScreen) {
  RunMenu([] {
    const OptionMPtr om = CreateOptionMenu(FontWithBottom(17));
    struct Case {
      uint16_t n, rows;
    } const cases[] = {{1, 2}, {0, 2}, {7, 7}, {21, 21}, {22, 21}, {500, 21}};
    for (const Case& c : cases) {
      om->displaynum = 3;  // recomputed from the screen, whatever it held
      SetOMDisplaynum(om, c.n);
      EXPECT_EQ(om->displaynum, c.rows) << c.n;
    }
    MC.OMSliderheight = 20;  // 64 pixels: four rows of 20
    SetOMDisplaynum(om, 1);
    EXPECT_EQ(om->displaynum, 4);
  });
}

TEST_F(MenuTest, DroppingAMenuFreesItAndItsEntries) {
  RunMenu([] {
    const uint32_t before = MemAvail();
    OptionMPtr m[3];
    for (OptionMPtr& p : m) {
      p = CreateOptionMenu(FONT14);
      for (int i = 0; i < 5; ++i) DefineOptions(p, "entry", true, NilUnitProc);
    }
    DropOptionMenu(m[2]);  // the last: the one before becomes the last
    EXPECT_EQ(CurrentOMPtr, m[1]);
    EXPECT_EQ(m[1]->NextOM, nullptr);
    const OptionMPtr d = CreateOptionMenu(FONT14);
    EXPECT_EQ(m[1]->NextOM, d);
    DropOptionMenu(m[1]);  // from the middle
    EXPECT_EQ(m[0]->NextOM, d);
    EXPECT_EQ(CurrentOMPtr, d);
    DropOptionMenu(m[0]);  // the first
    EXPECT_EQ(AnchorOMPtr, d);
    DropOptionMenu(d);
    EXPECT_EQ(AnchorOMPtr, nullptr);
    EXPECT_EQ(CurrentOMPtr, nullptr);
    DropOptionMenu(nullptr);
    EXPECT_EQ(MemAvail(), before);
  });
}

TEST_F(MenuTest, MenusNotOnTheListAbort) {
  struct Case {
    const char* name;
    void (*body)(OptionMPtr);
    int code;
    const char* line;
  };
  const Case cases[] = {
      {"DefineOptions", [](OptionMPtr om) { DefineOptions(om, "x", true, NilUnitProc); }, 240,
       "Program aborted. Unable to locate Option Menu"},
      {"SetOMDisplaynum", [](OptionMPtr om) { SetOMDisplaynum(om, 3); }, 240,
       "Program aborted. Unable to find Option Menu Selection"},
      {"DropOptionMenu", [](OptionMPtr om) { DropOptionMenu(om); }, 246,
       "Program aborted. Unable to drop Option Menu"},
  };
  for (const Case& c : cases) {
    Remake();
    uint32_t avail = 0;
    const int code = RunMenu([&] {
      const OptionMPtr kept = CreateOptionMenu(FONT14);
      DefineOptions(kept, "kept", true, NilUnitProc);
      const OptionMPtr gone = CreateOptionMenu(FONT14);
      DropOptionMenu(gone);
      avail = MemAvail();
      c.body(gone);
    });
    EXPECT_EQ(code, c.code) << c.name;
    EXPECT_EQ(line1, c.line) << c.name;
    EXPECT_EQ(MemAvail(), avail) << c.name;  // nothing freed or taken by the refusal
  }
  Remake();
  EXPECT_EQ(RunMenu([] { DefineOptions(nullptr, "x", true, NilUnitProc); }), 240);
}

// Menu texts in the real fonts: the measure and the picture against plain text drawn below.
TEST_F(MenuTest, TextsMeasureWithTheirControls) {
  RunMenu([] {
    SetPaneFont(FONT14);
    SetProportional(true);
    const int16_t gen = PaneTextWidth("Gen"), rev = PaneTextWidth("Rev");
    EXPECT_EQ(MenuTextWidth("Gen>Rev"), gen + 15 + rev);
    EXPECT_EQ(MenuTextWidth("G@[e]"), PaneTextWidth("G[e]"));
    EXPECT_EQ(MenuTextWidth("G[e]"), PaneTextWidth("Ge"));
    SetPaneFont(FONT07CP);
    const int16_t mark = PaneTextWidth("Mark");
    EXPECT_EQ(mark, 21);
    SetPaneFont(FONT14);
    EXPECT_EQ(MenuTextWidth("{Mark}Gen"), mark + gen);
    EXPECT_EQ(GetPaneFont(), FONT14);
    EXPECT_EQ(MenuTextWidth("G|"), 8 * 8);  // column 2 -> 8, FONT14 is 8 wide
    expandmenucontrols = false;
    EXPECT_EQ(MenuTextWidth("Gen>Rev"), PaneTextWidth("Gen>Rev"));
  });
}

TEST_F(MenuTest, TextsDrawWithTheirControls) {
  RunMenu([] {
    SetPaneFont(FONT14);
    SetProportional(true);
    const int16_t gen = PaneTextWidth("Gen"), rev = PaneTextWidth("Rev");
    const uint16_t bk = MC.BarMenuColor;

    // The part after '>' ends on the right limit.
    OutMenuTextXY(50, 40, 1, "Gen>Rev", 100);
    OutPGTextXY(50, 240, 1, bk, "Gen");
    OutPGTextXY(uint16_t(150 - rev), 240, 1, bk, "Rev");
    EXPECT_EQ(DiffersFrom(40, 38, 170, 56, 0, 200), "");
    int ink = 0;
    for (int x = 150 - rev; x < 150; ++x)
      for (int y = 40; y < 54; ++y) ink += PixelAt(x, y) == 1;
    EXPECT_GT(ink, 10);  // "Rev" is there

    // '@': the rest literal, brackets drawn in the call's colour.
    OutMenuTextXY(200, 40, 2, "G@[e]", 0);
    OutPGTextXY(200, 240, 2, bk, "G[e]");
    EXPECT_EQ(DiffersFrom(195, 38, 260, 56, 0, 200), "");

    // '[' ']': the selector colour between them.
    OutMenuTextXY(300, 40, 2, "G[e]n", 0);
    OutPGTextXY(300, 240, 2, bk, "G");
    OutPGTextXY(uint16_t(300 + PaneTextWidth("G")), 240, MC.MenuSelectorcolor, bk, "e");
    OutPGTextXY(uint16_t(300 + PaneTextWidth("Ge")), 240, 2, bk, "n");
    EXPECT_EQ(DiffersFrom(295, 38, 360, 56, 0, 200), "");

    // '~': a line under each character, w pixels long, at the font's base + 2.
    OutMenuTextXY(400, 40, 4, "~Gen~", 0);
    OutPGTextXY(400, 240, 4, bk, "Gen");
    FastLine(400, 240 + 9 + 2, uint16_t(400 + gen - 1), 240 + 9 + 2, 4);
    EXPECT_EQ(DiffersFrom(395, 38, 470, 56, 0, 200), "");

    // '{' '}': the small font in between; the caller's font is current afterwards.
    OutMenuTextXY(500, 40, 5, "{Ge}n", 0);
    SetPaneFont(FONT07CP);
    OutPGTextXY(500, 240, 5, bk, "Ge");
    const int16_t small = PaneTextWidth("Ge");
    SetPaneFont(FONT14);
    OutPGTextXY(uint16_t(500 + small), 240, 5, bk, "n");
    EXPECT_EQ(DiffersFrom(495, 38, 560, 56, 0, 200), "");
    EXPECT_EQ(GetPaneFont(), FONT14);

    // A right part wider than its room: what falls left of the screen is not drawn, and no
    // underline wraps round to the right.
    FastBar(0, 400, uint16_t(GetMaxX()), 440, 0);
    OutMenuTextXY(0, 410, 1, "~>MMMMMMMMMM", 20);
    for (int x = 40; x <= GetMaxX(); ++x) ASSERT_EQ(PixelAt(x, 410 + 9 + 2), 0) << x;

    // Drawing stops at the first character that would pass the limit.
    ASSERT_GT(PaneTextWidth("G"), 3);
    OutMenuTextXY(50, 100, 1, "GenGenGen", uint16_t(2 * gen + 3));
    OutPGTextXY(50, 300, 1, bk, "GenGen");
    EXPECT_EQ(DiffersFrom(40, 98, 150, 116, 0, 200), "");
  });
}

}  // namespace
}  // namespace pane
