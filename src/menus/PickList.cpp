// Picklists: layout, construction, drawing, selection and activation.
#include "menus/PickList.h"

#include <algorithm>
#include <cstring>

#include "diag/Errorlog.h"
#include "events/ClickAreas.h"
#include "events/PendingEvents.h"
#include "graphics/FastGrph.h"
#include "menus/PaneSpec.h"
#include "menus/PickListParts.h"
#include "stock/PaneStock.h"
#include "vmem/VirtMem.h"

namespace pane {

const std::array<uint8_t, 16> ImageDROPDN = {0x0E, 0x00, 0x81, 0x01, 0x07, 0x82, 0x02, 0x06,
                                             0x83, 0x03, 0x05, 0x04, 0x04, 0x82, 0x05, 0x06};

// ---- Layout ---------------------------------------------------------------------------------

uint16_t PickListWidth(uint16_t textwidth, uint16_t margin, uint16_t sw) {
  // The slider column sw is counted in even when no slider is needed, so the width does not depend
  // on the number of entries: text 80, margin 4 and sw 16 give 80 + 8 + 2 + 16 = 106.
  return uint16_t(textwidth + 2 * margin + 2 + sw);
}

// Without a slider the column, bar, track and button rectangles stay zero and the rows get the
// full width. With one, a list (0, 0)-(100, 80), sw 16 and sh 12 give a column from x 84, the up
// button at y 0..12, the bar at 13..25, the track at 13..68 and the down button at 68..80. The
// list must be at least 3 * sh + 1 high for the bar to fit on its track.
PickListLayout LayOutPlacedList(const PickRect& list, uint16_t n, uint16_t d, uint16_t sw,
                                uint16_t sh) {
  PickListLayout l{};
  l.list = list;
  l.slider = n > d;
  l.rows = l.slider ? d : n;
  l.area = list;
  if (l.slider) {
    const uint16_t cx = uint16_t(list.x1 - sw);
    l.column = {cx, list.y, list.x1, list.y1};
    l.up = {cx, list.y, list.x1, uint16_t(list.y + sh)};
    l.bar = {cx, uint16_t(list.y + sh + 1), list.x1, uint16_t(list.y + 2 * sh + 1)};
    l.track = {cx, uint16_t(list.y + sh + 1), list.x1, uint16_t(list.y1 - sh)};
    l.down = {cx, uint16_t(list.y1 - sh), list.x1, list.y1};
    l.area.x1 = cx;
  }
  return l;
}

PickListLayout LayOutPickList(uint16_t x, uint16_t y, uint16_t textwidth, uint16_t margin,
                              uint16_t n, uint16_t d, uint16_t rh, uint16_t sw, uint16_t sh) {
  const PickRect list{x, y, uint16_t(x + PickListWidth(textwidth, margin, sw)),
                      uint16_t(y + 2 + rh * d)};
  return LayOutPlacedList(list, n, d, sw, sh);
}

PickRow PickRowOf(const PickRect& area, uint16_t margin, uint16_t rh, uint16_t k) {
  PickRow r{};
  r.rect = {uint16_t(area.x + 1), uint16_t(area.y + 1 + (k - 1) * rh), uint16_t(area.x1 - 1),
            uint16_t(area.y + k * rh)};
  r.tx = uint16_t(area.x + 2 + margin);
  r.ty = uint16_t(area.y + 2 + (k - 1) * rh);
  r.textwidth = uint16_t(area.x1 - area.x - (margin + 2));
  return r;
}

// A valid selection goes to the top row even near the end of the list: with 20 entries and 5 rows,
// sel 19 gives top 19 and shows two entries. Without one, the old top stays if it is still in
// 1..n.
uint16_t PickTopFor(uint16_t sel, uint16_t top, uint16_t n, uint16_t d) {
  if (n <= d) return 1;
  if (sel >= 1 && sel <= n) return sel;
  return (top == 0 || top > n) ? 1 : top;
}

// Stops at the last full page: with 20 entries and 5 rows, top 14 goes to 19 and is pulled back to
// 16, while a top of 16 or more stays.
uint16_t PickPageDownTop(uint16_t top, uint16_t n, uint16_t d) {
  if (uint32_t(top) + d > n) return top;
  top = uint16_t(top + d);
  if (uint32_t(top) + d > n) top = uint16_t(n - d + 1);
  return top;
}

uint16_t PickPageUpTop(uint16_t top, uint16_t d) {
  if (top <= 1) return top;
  // Compares before subtracting, as the difference would wrap below 0: with 5 rows, top 8 goes to
  // 3 and top 4 to 1.
  return top > d ? uint16_t(top - d) : 1;
}

namespace pick {

// ---- Marks ----------------------------------------------------------------------------------

namespace {
constexpr int32_t kMaxImageBlock = 65535;  // what one CGetMem block can hold
constexpr uint16_t kFocusColor = 7;
constexpr uint16_t kFocusMask = 204;  // the dots of the focus box
constexpr uint16_t kColumnColor = 7;
constexpr uint16_t kColumnEdge = 0;
}  // namespace

// Depends on the font current at the call, so the list's font has to be selected before rows are
// laid out or drawn.
uint16_t RowHeight() { return uint16_t(PaneCharBottom() + MenuEntryHeight); }

PickRect OnScreen(ImageStkPtr fs, const PickRect& r) {
  return {uint16_t(fs->x + r.x), uint16_t(fs->y + r.y), uint16_t(fs->x + r.x1),
          uint16_t(fs->y + r.y1)};
}

PickRect AreaRect(MsClickPtr ms) {
  return {uint16_t(ms->ms.x), uint16_t(ms->ms.y), uint16_t(ms->ms.x1), uint16_t(ms->ms.y1)};
}

// The corners are inclusive. The pixels are read and written back inverted, so a second call on
// the same rectangle restores them, which is how HighlightPickItem takes its mark off.
void InvertArea(const PickRect& r) {
  if (r.x > r.x1 || r.y > r.y1) return;
  // An image block holds at most 64 KB: a tall rectangle goes in bands of rows.
  for (int32_t top = r.y; top <= r.y1;) {
    int32_t rows = r.y1 - top + 1;
    // Halves the band until it fits: 100 rows of about 1000 bytes go as two bands of 50. A single
    // row is taken as it is, so the halving ends.
    while (rows > 1 &&
           BigImageSize(r.x, uint16_t(top), r.x1, uint16_t(top + rows - 1)) > kMaxImageBlock)
      rows = (rows + 1) / 2;
    const int32_t bottom = top + rows - 1;
    const int32_t size = BigImageSize(r.x, uint16_t(top), r.x1, uint16_t(bottom));
    uint8_t* buf = nullptr;
    CGetMem(buf, size);
    const std::span<uint8_t> block(buf, size_t(size));
    GetBitI(r.x, uint16_t(top), r.x1, uint16_t(bottom), block);
    Putbiti(r.x, uint16_t(top), block, FGNot);
    CFreeMem(buf, size);
    // The counter has 32 bits so that the loop also ends for r.y1 = 65535, where a 16-bit one
    // would wrap to 0.
    top = bottom + 1;
  }
}

namespace {
uint8_t RotateRight(uint8_t bits, int by) {
  by &= 7;
  // Negative shifts have become 0..7 by now: -1 is 7, a turn to the left by 1. The pattern 204
  // turned by 1 gives 102, by -1 it gives 153.
  return uint8_t((bits >> by) | (bits << ((8 - by) & 7)));
}
PickRect Inset(PickRect r, uint16_t by) {
  return {uint16_t(r.x + by), uint16_t(r.y + by), uint16_t(r.x1 - by), uint16_t(r.y1 - by)};
}
void Prepare(ImageStkPtr fs, const PickRect& s) { PrepareForPartialUpdate(fs, s.x, s.y, s.x1, s.y1); }
}  // namespace

void DottedXORBox(const PickRect& r, int dx, int dy) {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m) return;
  // Fill mask and write mode belong to the active mode and outlast this call, so they are saved
  // here and put back at the end; otherwise later drawing could come out dotted and XORed.
  const uint16_t mask = m.PaneFillMask(), rmw = m.RmwBits();
  // A line's dots run along its major axis: the sides across by dx, the sides down by dy.
  const uint16_t across = RotateRight(kFocusMask, dx), down = RotateRight(kFocusMask, dy);
  m.SetRmwBits(FGXor);
  const auto line = [&](uint16_t pattern, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
    m.SetPaneFillMask(pattern);
    FastLine(x, y, x1, y1, kFocusColor);
  };
  // The sides as FastRect draws them, each pixel once.
  if (r.y == r.y1) {
    line(across, r.x, r.y, r.x1, r.y1);
  } else if (r.x == r.x1) {
    line(down, r.x, r.y, r.x1, r.y1);
  } else {
    // Each side starts one pixel past a corner and ends on the next one. Under XOR a corner drawn
    // twice would cancel itself out.
    line(across, uint16_t(r.x + 1), r.y, r.x1, r.y);
    line(down, r.x1, uint16_t(r.y + 1), r.x1, r.y1);
    line(across, uint16_t(r.x1 - 1), r.y1, r.x, r.y1);
    line(down, r.x, uint16_t(r.y1 - 1), r.x, r.y);
  }
  m.SetRmwBits(rmw);
  m.SetPaneFillMask(mask);
}

// The dots of a line pattern stay where the screen put them, so a box drawn before its frame
// moved has them shifted against a box drawn now: it is taken off with the shift of the move
// since it was drawn, and a new one is drawn as on a frame that never moved.
void FocusMark(ImageStkPtr fs, OptionMPtr om, const PickRect& row, bool on) {
  if (on) {
    om->focusx = fs->x;
    om->focusy = fs->y;
    DottedXORBox(Inset(row, 1), 0, 0);
  } else {
    // A frame that stood at x 100 when the box was drawn and stands at 103 now gives dx 3, which
    // turns the pattern 204 into 153; that matches the moved dots, so XOR clears them.
    DottedXORBox(Inset(row, 1), int(fs->x) - om->focusx, int(fs->y) - om->focusy);
  }
}

// on has to match what the screen shows: XOR toggles, so asking for off where no box stands would
// put one up.
void ToggleFocusBox(ImageStkPtr fs, OptionMPtr om, MsClickPtr ms, bool on) {
  const PickRect s = OnScreen(fs, AreaRect(ms));
  Prepare(fs, s);
  FocusMark(fs, om, s, on);
  CommitUpdate();
}

// An entry that is not on show has no click area and is passed over. The focus box goes on after
// the inversion and comes off before it.
void HighlightPickItem(ImageStkPtr fs, OptionEPtr item, bool on) {
  if (item == nullptr || item->entryms == nullptr) return;
  const OptionMPtr om = item->OM;
  const PickRect s = OnScreen(fs, AreaRect(item->entryms));
  Prepare(fs, s);
  if (!on && om->activated) FocusMark(fs, om, s, false);
  InvertArea(s);
  if (on && om->activated) FocusMark(fs, om, s, true);
  CommitUpdate();
}

// ---- Selection ------------------------------------------------------------------------------

namespace {
// The item's text into its variable, cut to the variable's maximum (kept in entryvalue).
void CopyToGlobal(OptionEPtr oe) {
  // Writes a length byte, the text and zeros up to the maximum, so the variable must hold
  // entryvalue + 1 bytes: a maximum of 10 and a text of 5 write the length 5, five characters and
  // five zeros.
  if (oe->entryglobal == nullptr || oe->entryvalue == 0) return;
  auto* to = static_cast<uint8_t*>(oe->entryglobal);
  const std::string_view text = oe->entryline.view();
  const std::size_t n = std::min<std::size_t>(text.size(), oe->entryvalue);
  to[0] = uint8_t(n);
  std::memcpy(to + 1, text.data(), n);
  std::memset(to + 1 + n, 0, oe->entryvalue - n);
}
}  // namespace

// entryactive marks the selected entry in a picklist, so the old one is cleared before the new one
// is set. This changes data alone: nothing is drawn and the top row stays.
void SelectItem(OptionMPtr om, uint16_t i) {
  if (OptionEPtr old = GetOMOE(om, om->selectedOEnum)) old->entryactive = false;
  om->selectedOEnum = i;
  if (OptionEPtr oe = GetOMOE(om, i)) {
    oe->entryactive = true;
    CopyToGlobal(oe);
  }
}

void SetPickSelection(OptionMPtr om, uint16_t sel) {
  if (OptionEPtr old = GetOMOE(om, om->selectedOEnum)) old->entryactive = false;
  om->selectedOEnum = sel;
  om->CurrentOEnum = sel;
  if (OptionEPtr oe = GetOMOE(om, sel)) {
    oe->entryactive = true;
    CopyToGlobal(oe);
  } else {
    // A sel of 0 or past the end becomes no selection with the first entry on top, and no caller's
    // variable is written.
    om->selectedOEnum = 0;
    om->CurrentOEnum = 1;
  }
}

uint16_t ItemNumber(OptionEPtr item) {
  uint16_t i = 1;
  for (OptionEPtr oe = item->OM->FirstEntry; oe != nullptr && oe != item; oe = oe->NextOE) ++i;
  return i;
}

// ---- User records ---------------------------------------------------------------------------

void LeadBack(ImageStkPtr fs, MsClickPtr ms, void* data) {
  // The data belongs to the menu, so PickItemTerminate frees nothing. Rows store their entry here,
  // while slider areas, scroll buttons and the drop button store the menu.
  SetUserDataArea(fs, AreaKey(ms), data, PickItemTerminate);
}

// Meant for areas whose record holds the menu. A row's record holds an entry, for which the cast
// below would be wrong.
OptionMPtr ListOfArea(ImageStkPtr fs, MsClickPtr ms) {
  void* data = nullptr;
  if (ms != nullptr) GetUserDataArea(fs, AreaKey(ms), data);
  if (data == nullptr) AbortError("Pick Menu not found", 540);
  return static_cast<OptionMPtr>(data);
}

OptionMPtr ActiveListOf(ImageStkPtr fs) {
  void* data = nullptr;
  GetUserDataArea(fs, PickListKey, data);
  if (data == nullptr) AbortError("Pick Menu not found", 540);
  return static_cast<OptionMPtr>(data);
}

// ---- Drawing --------------------------------------------------------------------------------

PickRect RowsArea(OptionMPtr om) {
  PickRect r{om->x, om->y, om->x1, om->y1};
  if (om->slidems != nullptr) r.x1 = uint16_t(r.x1 - MC.OMSliderWidth);
  return r;
}

// Makes a new click area and user record for every row it draws and overwrites entryms and
// entryud, so rows already on show must go through ClearPickItems first or their old areas could
// no longer be dropped.
void DrawPickItems(ImageStkPtr fs, OptionMPtr om, uint16_t first, uint16_t count,
                   const PickRect& area) {
  expandmenucontrols = false;  // item texts are drawn literally
  const uint16_t rh = RowHeight();
  const uint16_t colour = om->active ? MC.OMactiveColor : MC.OMInactiveColor;
  uint16_t k = 1;
  for (OptionEPtr oe = GetOMOE(om, first); oe != nullptr && k <= count; oe = oe->NextOE, ++k) {
    const PickRow row = PickRowOf(area, om->margin, rh, k);
    DefineMouseClickArea(fs, int16_t(row.rect.x), int16_t(row.rect.y), int16_t(row.rect.x1),
                         int16_t(row.rect.y1), om->active, PickItemClick, MSClick);
    const MsClickPtr ms = GetLastMSPtr(fs);
    LeadBack(fs, ms, oe);
    OutMenuTextXY(int16_t(fs->x + row.tx), int16_t(fs->y + row.ty), colour, oe->entryline.view(),
                  row.textwidth);
    oe->entryms = ms;
    // Relies on LeadBack's record still being the frame's newest, so nothing in between may add
    // another.
    oe->entryud = fs->UserDataPtr;
    if (first + k - 1 == om->selectedOEnum) {
      const PickRect s = OnScreen(fs, row.rect);
      InvertArea(s);
      if (om->activated) FocusMark(fs, om, s, true);
    }
  }
  // With nothing selected the focus box goes on the first entry, the same choice as in FocusItem.
  // k > 1 means that at least one row was drawn.
  if (om->activated && first == 1 && om->selectedOEnum == 0 && k > 1)
    FocusMark(fs, om, OnScreen(fs, PickRowOf(area, om->margin, rh, 1).rect), true);
  expandmenucontrols = true;
}

// Finds the shown rows by counting from CurrentOEnum, so it must run before the top row changes;
// ActivatePicklist and processselecteditem keep that order.
void ClearPickItems(ImageStkPtr fs, OptionMPtr om) {
  const OptionEPtr firstItem = om->FirstEntry;
  if (om->activated && om->selectedOEnum == 0 && om->CurrentOEnum == 1 && firstItem != nullptr &&
      firstItem->entryms != nullptr)
    ToggleFocusBox(fs, om, firstItem->entryms, false);
  uint16_t i = om->CurrentOEnum;
  OptionEPtr oe = GetOMOE(om, i);
  for (uint16_t k = 0; oe != nullptr && k < om->displaynum; ++k, ++i, oe = oe->NextOE) {
    if (oe->entryms == nullptr) continue;
    // Both marks go, so rows that are scrolled rather than redrawn come out plain.
    if (i == om->selectedOEnum) HighlightPickItem(fs, oe, false);
    // The area goes after the marks, since HighlightPickItem needs entryms. Once nil, entryms
    // tells the other methods that the entry is not on show.
    DropMouseClick(fs, oe->entryms);
    if (oe->entryud != nullptr) DropUserDataArea(fs, oe->entryud);
    oe->entryms = nullptr;
    oe->entryud = nullptr;
  }
}

void PlaceSliderBar(ImageStkPtr fs, OptionMPtr om) {
  // The value is the top entry's offset among n - d: 20 entries, 5 rows and top 16 give 15 of 15,
  // the end of the track. As no callback runs, placing the bar does not scroll the list in turn.
  if (om->slidems == nullptr) return;
  if (SliderPtr sr = FindSliderFS(fs, om->slidems))
    SetSliderRelative(sr, 0, 0, int32_t(om->numofentries) - om->displaynum,
                      int32_t(om->CurrentOEnum) - 1);
}

void RedrawPickList(ImageStkPtr fs, OptionMPtr om) {
  const ListFont font(om);
  const PickRect s = OnScreen(fs, RowsArea(om));
  Prepare(fs, s);
  FastBar(uint16_t(s.x + 1), uint16_t(s.y + 1), uint16_t(s.x1 - 1), uint16_t(s.y1 - 1),
          MC.BarMenuColor);
  DrawPickItems(fs, om, om->CurrentOEnum, om->displaynum, RowsArea(om));
  CommitUpdate();
  PlaceSliderBar(fs, om);
}

// The caller must have cleared the old rows, put the new top into CurrentOEnum and selected the
// list's font; none of this happens here.
void ScrollPickRows(ImageStkPtr fs, OptionMPtr om, bool up) {
  const uint16_t rh = RowHeight();
  const PickRect s = OnScreen(fs, RowsArea(om));
  Prepare(fs, s);
  const PickRect in = Inset(s, 1);
  if (up) {
    FastScrollUp(in.x, in.y, in.x1, in.y1, int16_t(rh));
    FastBar(in.x, uint16_t(s.y1 - rh), in.x1, in.y1, MC.BarMenuColor);
  } else {
    FastScrollDown(in.x, in.y, in.x1, in.y1, int16_t(rh));
    FastBar(in.x, in.y, in.x1, uint16_t(s.y + rh), MC.BarMenuColor);
  }
  // All rows are drawn again, not just the new one, because each needs a fresh click area and
  // record at its new place.
  DrawPickItems(fs, om, om->CurrentOEnum, om->displaynum, RowsArea(om));
  CommitUpdate();
  PlaceSliderBar(fs, om);
}

void DrawPickList(ImageStkPtr fs, OptionMPtr om) {
  const uint16_t n = om->numofentries, d = om->displaynum;
  const uint16_t sw = MC.OMSliderWidth, sh = MC.OMSliderheight;
  om->CurrentOEnum = PickTopFor(om->selectedOEnum, om->CurrentOEnum, n, d);
  const PickListLayout l = LayOutPlacedList({om->x, om->y, om->x1, om->y1}, n, d, sw, sh);
  // Cleared first, so that a list that now fits without a slider ends up with nil and RowsArea
  // gives its rows the full width.
  om->slidems = nullptr;
  const PickRect s = OnScreen(fs, l.list);
  Prepare(fs, s);
  if (l.slider) {
    const PickRect c = OnScreen(fs, l.column);
    FastBar(c.x, c.y, c.x1, c.y1, kColumnColor);
    FastRect(c.x, c.y, c.x1, c.y1, kColumnEdge);
    // Has to come between filling the column and drawing the bar, because it saves the pixels that
    // lie under the bar.
    DefineSliderArea(fs, l.bar.x, l.bar.y, l.bar.x1, l.bar.y1, l.track.x, l.track.y, l.track.x1,
                     l.track.y1, PickSliderMoved);
    const MsClickPtr bar = GetLastMSPtr(fs);
    om->slidems = bar;
    const SliderPtr sr = FindSliderFS(fs, bar);
    LeadBack(fs, sr->ms1, om);
    LeadBack(fs, bar, om);
    AddSliderPageEvent(fs, bar, PickPageUp, PickPageDown);
    const PickRect b = OnScreen(fs, l.bar);
    DrawSquareButton(b.x, b.y, b.x1, b.y1);
    const auto button = [&](const PickRect& r, std::span<const uint8_t> pict, Callproc proc) {
      DefineSquareButtonClick(fs, int16_t(r.x), int16_t(r.y), int16_t(r.x1), int16_t(r.y1),
                              uint16_t(sw / 2 - 3), uint16_t(sh / 2 - 2), pict, proc);
      const MsClickPtr ms = GetLastMSPtr(fs);
      LeadBack(fs, ms, om);
      AddRelatedSliderMS(fs, bar, ms);
    };
    button(l.up, ImageWFUP, PickScrollUp);
    button(l.down, ImageWFDN, PickScrollDown);
    // Moves the bar from the top of the track to the place for the top row. It shifts pixels, so
    // the bar's button must be drawn by now.
    SetSliderRelative(sr, 0, 0, int32_t(n) - d, int32_t(om->CurrentOEnum) - 1);
  }
  const PickRect a = OnScreen(fs, l.area);
  FastBar(uint16_t(a.x + 1), uint16_t(a.y + 1), uint16_t(a.x1 - 1), uint16_t(a.y1 - 1),
          MC.BarMenuColor);
  FastRect(a.x, a.y, a.x1, a.y1, MC.OMBorderColor);
  DrawPickItems(fs, om, om->CurrentOEnum, l.rows, l.area);
  CommitUpdate();
}

}  // namespace pick

using namespace pick;

// ---- Construction ---------------------------------------------------------------------------

uint16_t PickItemTerminate(ImageStkPtr, uint16_t, void*&) { return 0; }

OptionMPtr CreatePickList(fontptr font) { return CreateOptionMenu(font); }

void DefinePickItem(OptionMPtr om, std::string_view s, Callproc callproc, uint8_t* global,
                    uint16_t globalmax) {
  const uint16_t w0 = OMExists(om) ? om->maxwidth : 0;
  // Defined as inactive because entryactive marks the selection; SelectItem or SetPickSelection
  // turns it on later.
  DefineOptions(om, s, false, callproc);
  const OptionEPtr oe = om->CurrentEntry;
  oe->entryglobal = global;
  // The variable's maximum, so that a selection never writes past it.
  oe->entryvalue = global != nullptr ? globalmax : 0;
  oe->entrycolor = int16_t(MC.OMactiveColor);
  // A width that was set before wins: items of 50 and then 80 pixels leave maxwidth at 50, and the
  // longer text is limited to the row's text width when drawn.
  if (w0 != 0) om->maxwidth = w0;
}

void DefinePicklistArea(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t sel, uint16_t rows,
                        OptionMPtr om) {
  SetPickSelection(om, sel);
  const ListFont font(om);
  om->fs = fs;
  om->ms = nullptr;
  om->x = x;
  om->y = y;
  const uint16_t sw = MC.OMSliderWidth;
  const uint16_t x1 = uint16_t(x + PickListWidth(om->maxwidth, om->margin, sw));
  if (rows == 1) {
    const uint16_t y1 = uint16_t(y + PaneCharBottom() + 6);
    const PickRect s = OnScreen(fs, {x, y, x1, y1});
    PrepareForPartialUpdate(fs, s.x, s.y, s.x1, s.y1);
    FastRect(s.x, s.y, s.x1, s.y1, MC.OMBorderColor);
    CommitUpdate();
    // The button takes the last sw pixels of the bordered field, and 4 becomes the displaynum of
    // the list.
    DefineDropPickArea(fs, uint16_t(x1 - sw), y, x1, y1, sel, 4, om, DropAreaDisplay);
    return;
  }
  SetOMDisplaynum(om, rows);
  om->x1 = x1;
  // Uses displaynum and not rows, because SetOMDisplaynum may have changed the number.
  om->y1 = uint16_t(y + 2 + RowHeight() * om->displaynum);
  DrawPickList(fs, om);
}

void DefineDropPickArea(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1,
                        uint16_t sel, uint16_t rows, OptionMPtr om, PickDisplayCallproc display) {
  om->fs = fs;
  om->ms = nullptr;
  SetPickSelection(om, sel);
  om->x = x;
  om->y = y;
  const uint16_t sw = MC.OMSliderWidth;
  {
    const ListFont font(om);
    // The picture inside the button's inner rectangle (3 pixels in), where a press and a
    // release move it and bring it back whole.
    const uint16_t px = std::max<uint16_t>(uint16_t(sw / 2 - 4), 3);
    DefineSquareButtonClick(fs, int16_t(x), int16_t(y), int16_t(x + sw), int16_t(y1), px,
                            uint16_t((y1 - y) / 2 - 3), ImageDROPDN, DropPickClick);
    const MsClickPtr ms = GetLastMSPtr(fs);
    LeadBack(fs, ms, om);
    // A non-nil ms marks the list as drop-down for the activation code. It has to be set before
    // display runs, as DropAreaDisplay returns at once while it is nil.
    om->ms = ms;
    om->displaynum = rows;
    om->x1 = uint16_t(x1 - sw);
    om->y1 = y1;
  }
  om->selecteddisplay = display;
  if (display != nildisplay) display(om, false);
}

void DropAreaDisplay(OptionMPtr om, bool highlighted) {
  if (!OMExists(om) || !FrameExist(om->fs) || om->ms == nullptr) return;
  const ImageStkPtr fs = om->fs;
  const ListFont font(om);
  const uint16_t sw = MC.OMSliderWidth;
  // Works back from the button's right edge: with 116 there, text 80, margin 4 and sw 16, the
  // field starts at 116 - 106 = 10, the x that DefinePicklistArea got.
  const uint16_t left =
      uint16_t(fs->x + om->ms->ms.x1 - (2 * om->margin + om->maxwidth + 2 + sw));
  const uint16_t top = uint16_t(fs->y + om->ms->ms.y);
  const PickRect f{left, top, uint16_t(left + 2 + 2 * om->margin + om->maxwidth),
                   uint16_t(top + PaneCharBottom() + 5)};
  Prepare(fs, f);
  FastBar(uint16_t(f.x + 1), uint16_t(f.y + 1), uint16_t(f.x1 - 1), uint16_t(f.y1 - 1),
          MC.BarMenuColor);
  // With no entry selected the field stays blank.
  if (const OptionEPtr oe = GetOMOE(om, om->selectedOEnum)) {
    expandmenucontrols = false;
    OutMenuTextXY(int16_t(left + 2 + om->margin), int16_t(top + 2), uint16_t(oe->entrycolor),
                  oe->entryline.view(), uint16_t(f.x1 - (left + 2 + om->margin)));
    expandmenucontrols = true;
  }
  if (highlighted) {
    InvertArea(Inset(f, 2));
    DottedXORBox(Inset(f, 2), 0, 0);  // on the field filled afresh
  }
  CommitUpdate();
}

void DefineSelectedDisplay(OptionMPtr om, PickDisplayCallproc display) {
  om->selecteddisplay = display;
  if (display != nildisplay) display(om, om->activated);
}

// ---- Activation -----------------------------------------------------------------------------

namespace {
// The two tables run in parallel, and deActivatePicklist drops the same four codes, so a change of
// keys has to be made in all three places.
constexpr uint16_t kPickKeys[] = {73, 81, 80, 72};  // Page Up, Page Down, Down, Up
constexpr Callproc kPickKeyProcs[] = {PickKeyPageUp, PickKeyPageDown, PickKeyDown, PickKeyUp};

// The item that has the keyboard focus: the selected one, or the first.
OptionEPtr FocusItem(OptionMPtr om) {
  const OptionEPtr sel = GetOMOE(om, om->selectedOEnum);
  return sel != nullptr ? sel : om->FirstEntry;
}
}  // namespace

void pick::DefinePickKeys(ImageStkPtr fs, MsClickPtr ms) {
  for (std::size_t i = 0; i < std::size(kPickKeys); ++i)
    DefineLocalKeyClickArea(fs, ms, kPickKeys[i], true, kPickKeyProcs[i]);
}

void ActivatePicklist(OptionMPtr om) {
  const ImageStkPtr fs = om->fs;
  void* current = nullptr;
  GetUserDataArea(fs, PickListKey, current);
  // One list per frame is active: the previous one gives up its focus box, record and keys before
  // the new keys are defined. This also covers om being active already.
  if (current != nullptr) deActivatePicklist(static_cast<OptionMPtr>(current));
  DefinePickKeys(fs, nullptr);
  // Set before any drawing, because DrawPickItems puts up the focus box for an activated list
  // alone.
  om->activated = true;
  void* data = om;
  SetUserDataArea(fs, PickListKey, data, PickItemTerminate);
  if (om->selectedOEnum > om->numofentries) om->selectedOEnum = 0;
  const OptionEPtr item = FocusItem(om);
  if (om->ms == nullptr && item != nullptr) {
    if (item->entryms == nullptr) {
      // The focus entry is not on show in this branch, so ClearPickItems finds no mark to toggle
      // although activated is already true.
      ClearPickItems(fs, om);
      om->CurrentOEnum = om->selectedOEnum != 0 ? om->selectedOEnum : 1;
      RedrawPickList(fs, om);
    } else {
      ToggleFocusBox(fs, om, item->entryms, true);
    }
  }
  if (om->selecteddisplay != nildisplay) om->selecteddisplay(om, true);
}

void deActivatePicklist(OptionMPtr om) {
  const ImageStkPtr fs = om->fs;
  void* current = nullptr;
  GetUserDataArea(fs, PickListKey, current);
  if (current != om) AbortError("Attempting to De-Activate a non-active Picklist", 540);
  // Only an in-place list has its rows in fs; an open drop-down list's go with its frame.
  if (const OptionEPtr item = FocusItem(om);
      om->ms == nullptr && item != nullptr && item->entryms != nullptr)
    ToggleFocusBox(fs, om, item->entryms, false);
  om->activated = false;
  DropUserDatabykey(fs, PickListKey);
  for (const uint16_t key : {73, 81, 72, 80}) DropKeyClick(fs, key, nullptr);
  if (om->selecteddisplay != nildisplay) om->selecteddisplay(om, false);
}

void processselecteditem(OptionMPtr om) {
  const ImageStkPtr fs = om->fs;
  if (const OptionEPtr item = GetOMOE(om, om->selectedOEnum)) {
    // A selected row that was scrolled out of sight goes to the top before the callback, which
    // then gets the entry's new click area instead of nil.
    if (om->ms == nullptr && item->entryms == nullptr && om->slidems != nullptr) {
      ClearPickItems(fs, om);
      om->CurrentOEnum = om->selectedOEnum;
      RedrawPickList(fs, om);
    }
    if (item->entrycallproc != NilUnitProc) {
      if (fs->chainedstack != nullptr)
        item->entrycallproc(fs->chainedstack, fs->chainedmsclick);
      else
        item->entrycallproc(fs, item->entryms);
    }
  }
  // The entry's callback may have closed the frame, so FrameExist has to be asked before fs is
  // read again.
  if (FrameExist(fs) && fs->chainedstack != nullptr) SetPendingClose(fs, true);
}

}  // namespace pane
