/*
 * Keeps option menus in a linked list, each with its own linked list of entries, and measures and
 * draws their texts. CreateOptionMenu links a menu in and makes it current, DefineOptions adds
 * entries to it and widens it to the longest text, and DropOptionMenu unlinks and frees it with
 * its entries. Measuring and drawing hand a ScreenMenuFonts object to the MenuText functions,
 * which decide widths and places. Row heights and widths depend on the font selected at the
 * moment, so the code here switches to the menu's font and puts the caller's back.
 */
#include "menus/PaneMenu.h"

#include "diag/Errorlog.h"
#include "graphics/FastGrph.h"
#include "text/PaneText.h"
#include "vmem/VirtMem.h"

namespace pane {

const MenuConstants kDefaultMC = {16, 15, 0, 15, true, 12, 10, false, 255, 10, 8, 7, 0, 0, false, 7};
const MenuConstants kDefaultHERC_MC = {16, 15, 0, 0,  true, 15, 12, true,
                                       255, 10, 8, 0, 0, 0, false, 0};
MenuConstants MC = kDefaultMC;
MenuConstants HERC_MC = kDefaultHERC_MC;

OptionMPtr AnchorOMPtr = nullptr;
OptionMPtr CurrentOMPtr = nullptr;
bool expandmenucontrols = true;
bool menumcinit = false;

const std::array<uint8_t, 13> ImageWFUP = {0x0B, 0x00, 0x04, 0x01, 0x83, 0x02, 0x05,
                                           0x82, 0x03, 0x06, 0x81, 0x04, 0x07};
const std::array<uint8_t, 13> ImageWFDN = {0x0B, 0x00, 0x81, 0x01, 0x07, 0x82, 0x02,
                                           0x06, 0x83, 0x03, 0x05, 0x04, 0x04};

void nildisplay(OptionMPtr, bool) {}

namespace {

// The caller's font and the small menu font, selected as a text asks for them; the caller's
// font is current again when this goes.
class ScreenMenuFonts : public MenuFonts {
 public:
  ScreenMenuFonts() : begin_(GetPaneFont()) {}
  ~ScreenMenuFonts() override { SetPaneFont(begin_); }
  ScreenMenuFonts(const ScreenMenuFonts&) = delete;
  ScreenMenuFonts& operator=(const ScreenMenuFonts&) = delete;

  // The font is switched only when small differs from the last request, so nothing else may select
  // a font while this object lives.
  void Select(bool small) const {
    if (small == small_) return;
    SetPaneFont(small ? FONT07CP : begin_);
    small_ = small;
  }
  uint16_t CharWidth(bool small, uint8_t c) const override {
    Select(small);
    return PaneCharWidth(c);
  }
  int16_t MaxWidth(bool small) const override {
    Select(small);
    return PaneCharMaxWidth();
  }

 private:
  fontptr begin_;
  // Starts false because the caller's font is current at construction; mutable because the const
  // width queries switch fonts.
  mutable bool small_ = false;
};

MenuTextRules Rules() { return {expandmenucontrols, MC.OMTabSize}; }

// Reads the current font, so callers select the menu's font first.
uint16_t RowHeight() { return uint16_t(PaneCharBottom() + MenuEntryHeight); }

// With Maxy 349 and a row height of 16 this gives (349 - 50) div 16 = 18 rows.
uint16_t ScreenRows() { return MenuDisplayRows(ActivePaneMode ? ActivePaneMode.Maxy() : 0, RowHeight()); }

}  // namespace

// The first call settles the choice until PaneMenuInit clears menumcinit. In a two-colour mode
// HERC_MC replaces MC whole, including anything set in MC before the first menu was created.
void AdjustMenuConstants() {
  if (menumcinit) return;
  if (ActivePaneMode && ActivePaneMode.MaxColor() < 2) MC = HERC_MC;
  menumcinit = true;
}

OptionMPtr CreateOptionMenu(fontptr font) {
  AdjustMenuConstants();
  OptionMPtr om = nullptr;
  CGetMem(om);
  // A null CurrentOMPtr stands for an empty list; otherwise the new menu goes directly after the
  // current one.
  if (CurrentOMPtr == nullptr) {
    AnchorOMPtr = om;
    om->NextOM = nullptr;
  } else {
    om->NextOM = CurrentOMPtr->NextOM;
    CurrentOMPtr->NextOM = om;
  }
  CurrentOMPtr = om;
  om->numofentries = 0;
  om->maxwidth = 0;
  om->margin = MC.OMMargin;
  om->FirstEntry = nullptr;
  om->CurrentEntry = nullptr;
  om->fonttype = font;
  om->Proportional = GetProportional();
  om->CurrentOEnum = 0;
  om->fs = nullptr;
  om->ms = nullptr;
  om->active = true;
  om->x = om->y = om->x1 = om->y1 = 0;
  om->slidems = nullptr;
  om->selectedOEnum = 0;
  om->activated = false;
  om->focusx = om->focusy = 0;
  om->activateproc = NilUnitProc;
  om->selecteddisplay = nildisplay;
  om->selectedproc = NilUnitProc;
  const fontptr before = GetPaneFont();
  SetPaneFont(font);
  om->displaynum = ScreenRows();
  SetPaneFont(before);
  return om;
}

void DefineOptions(OptionMPtr om, std::string_view s, bool active, Callproc callproc) {
  if (!OMExists(om)) AbortError("Unable to locate Option Menu", 240);
  OptionEPtr oe = nullptr;
  CGetMem(oe);
  const fontptr font = GetPaneFont();
  const bool proportional = GetProportional();
  SetPaneFont(om->fonttype);
  SetProportional(om->Proportional);
  ++om->numofentries;
  oe->entrycallproc = callproc;
  // Needs the menu's own font and spacing, selected just above. The result never exceeds 32767, so
  // maxwidth survives the signed comparison.
  const int16_t w = MenuTextWidth(s);  // the whole text, before the cut
  if (w > int16_t(om->maxwidth)) om->maxwidth = uint16_t(w);
  oe->entryline = s;
  oe->entryactive = active;
  oe->entrycolor = int16_t(active ? MC.OMactiveColor : MC.OMInactiveColor);
  oe->entrysubOM = nullptr;
  oe->entryms = nullptr;
  oe->entryud = nullptr;
  oe->entryglobal = nullptr;
  oe->entryboolean = false;
  oe->highlighted = false;
  oe->entryvalue = 0;
  oe->OM = om;
  // The entry goes after CurrentEntry and then becomes it, so successive calls keep their order;
  // with no current entry it goes to the front.
  if (om->CurrentEntry != nullptr) {
    oe->NextOE = om->CurrentEntry->NextOE;
    om->CurrentEntry->NextOE = oe;
  } else {
    oe->NextOE = om->FirstEntry;
    om->FirstEntry = oe;
  }
  om->CurrentEntry = oe;
  SetPaneFont(font);
  SetProportional(proportional);
}

void SetOMDisplaynum(OptionMPtr om, uint16_t n) {
  if (!OMExists(om)) AbortError("Unable to find Option Menu Selection", 240);
  const fontptr font = GetPaneFont();
  SetPaneFont(om->fonttype);
  // With rows of 16 and a slider height of 15, asking for 1 row gives 3: 3 * 16 + 2 = 50 is the
  // first height to reach 3 * 15 + 4 = 49.
  om->displaynum = MenuRowsFor(n, RowHeight(), MC.OMSliderheight, ScreenRows());
  SetPaneFont(font);
}

// Entries count from 1: n = 3 takes two steps from FirstEntry. Zero or a number past the end gives
// nullptr.
OptionEPtr GetOMOE(OptionMPtr om, uint16_t n) {
  if (om == nullptr || n == 0) return nullptr;
  OptionEPtr oe = om->FirstEntry;
  for (uint16_t i = 1; oe != nullptr && i < n; ++i) oe = oe->NextOE;
  return oe;
}

// Compares addresses only and never reads through om.
bool OMExists(OptionMPtr om) {
  if (om == nullptr) return false;
  for (OptionMPtr p = AnchorOMPtr; p != nullptr; p = p->NextOM)
    if (p == om) return true;
  return false;
}

int16_t MenuTextWidth(std::string_view s) {
  const ScreenMenuFonts fonts;
  return MeasureMenuText(s, fonts, false, Rules());
}

void OutMenuTextXY(int16_t x, int16_t y, uint16_t colour, std::string_view s, uint16_t width) {
  const ScreenMenuFonts fonts;
  const uint16_t maxx = ActivePaneMode ? ActivePaneMode.Maxx() : 0;
  const auto glyphs = LayOutMenuText(x, colour, s, width, maxx, MC.MenuSelectorcolor, fonts, Rules());
  // Glyphs of one font and colour go to the driver as one run, which draws them as one after
  // another; a run ends where the font or colour changes and after an underlined glyph, whose
  // line comes before the next glyph.
  constexpr std::size_t kRun = 256;
  uint8_t codes[kRun];
  uint16_t xs[kRun];
  std::size_t n = 0;
  bool small = false;
  uint16_t runColour = 0;
  const uint16_t gy = uint16_t(y);
  // Draws the collected run in its own font and colour; an empty run does nothing, so extra calls
  // are harmless.
  const auto flush = [&] {
    if (n == 0) return;
    fonts.Select(small);
    PaneWrtChars({codes, n}, {xs, n}, gy, runColour, MC.BarMenuColor);
    n = 0;
  };
  for (const MenuGlyph& g : glyphs) {
    // A right-aligned part wider than its room starts left of the screen: those characters
    // are not drawn (as screen words they would wrap round to the far right).
    if (g.x < 0 || g.x + g.width - 1 > 0xFFFF) continue;
    // Must come before small and runColour take the new glyph's values, since flush draws with the
    // old ones. The kRun test keeps codes and xs within bounds.
    if (n != 0 && (g.small != small || g.color != runColour || n == kRun)) flush();
    small = g.small;
    runColour = g.color;
    const uint16_t gx = uint16_t(g.x);
    codes[n] = g.c;
    xs[n++] = gx;
    if (g.underline) {
      // Besides drawing the glyph, this selects its font, which PaneCharBase reads for the line's
      // height.
      flush();
      const uint16_t uy = uint16_t(y + PaneCharBase() + 2);
      FastLine(gx, uy, uint16_t(g.x + g.width - 1), uy, g.color);
    }
  }
  flush();
}

void DropOptionMenu(OptionMPtr om) {
  if (om == nullptr) return;
  OptionMPtr before = nullptr;
  OptionMPtr p = AnchorOMPtr;
  while (p != nullptr && p != om) {
    before = p;
    p = p->NextOM;
  }
  if (p == nullptr) AbortError("Unable to drop Option Menu", 246);
  for (OptionEPtr oe = om->FirstEntry; oe != nullptr;) {
    // The link is read before the entry holding it is freed.
    const OptionEPtr next = oe->NextOE;
    CFreeMem(oe);
    oe = next;
  }
  if (before == nullptr)
    AnchorOMPtr = om->NextOM;
  else
    before->NextOM = om->NextOM;
  // Whichever menu was dropped, the last one left becomes current, so the next CreateOptionMenu
  // appends at the end; an empty list leaves nullptr.
  CurrentOMPtr = AnchorOMPtr;
  while (CurrentOMPtr != nullptr && CurrentOMPtr->NextOM != nullptr) CurrentOMPtr = CurrentOMPtr->NextOM;
  CFreeMem(om);
}

void PaneMenuInit() {
  MC = kDefaultMC;
  HERC_MC = kDefaultHERC_MC;
  AnchorOMPtr = nullptr;
  CurrentOMPtr = nullptr;
  expandmenucontrols = true;
  menumcinit = false;
}

}  // namespace pane
