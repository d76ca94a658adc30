// Picklists: the callbacks through which a list reacts to the mouse and the keys.
#include <algorithm>

#include "diag/Errorlog.h"
#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "events/PendingEvents.h"
#include "menus/PaneSpec.h"
#include "menus/PickList.h"
#include "menus/PickListParts.h"
#include "platform/core/Cpu.h"
#include "stock/PaneStock.h"

namespace pane {

using namespace pick;

namespace {

// CurrentOEnum is the number, from 1, of the item in the top row. The selected item is in
// selectedOEnum, and paging moves the first without the second.
uint16_t Top(OptionMPtr om) { return om->CurrentOEnum; }

// The click area of the item in the top row (nil when none is shown).
MsClickPtr TopArea(OptionMPtr om) {
  const OptionEPtr oe = GetOMOE(om, om->CurrentOEnum);
  return oe != nullptr ? oe->entryms : nullptr;
}

// The first steps of the mouse callbacks: the list of the area, activateproc when the list
// does not have the keyboard. Nil when the callback dropped the frame.
OptionMPtr MouseList(ImageStkPtr fs, MsClickPtr ms, bool topArea) {
  const OptionMPtr om = ListOfArea(fs, ms);
  if (!om->activated && om->activateproc != NilUnitProc) {
    om->activateproc(fs, topArea ? TopArea(om) : ms);
    // activateproc is the program's code and may drop the frame or the menu, so both are checked
    // again before om is used. On nil the callers leave the list alone.
    if (!FrameExist(fs) || !OMExists(om)) return nullptr;
  }
  return om;
}

// The key arrives in the field's own frame while its list is not dropped.
bool ClosedField(ImageStkPtr fs, OptionMPtr om) { return om->ms != nullptr && fs == om->fs; }

void Display(OptionMPtr om, bool highlighted) {
  if (om->selecteddisplay != nildisplay) om->selecteddisplay(om, highlighted);
}

// selectedproc after a key moved the selection to item.
void KeySelected(ImageStkPtr fs, OptionMPtr om, OptionEPtr item) {
  if (om->selectedproc == NilUnitProc) return;
  // A drop-down field reports its own frame and button, because the open list's rows go with their
  // frame. A list in place reports the item's row.
  if (om->ms != nullptr)
    om->selectedproc(om->fs, om->ms);
  else
    om->selectedproc(fs, item->entryms);
}

// The list redrawn from a new top row (only lists with a slider scroll).
void NewTop(ImageStkPtr fs, OptionMPtr om, uint16_t top) {
  if (om->slidems == nullptr) return;
  // The rows are cleared while CurrentOEnum still holds the old top, and drawn again once it holds
  // the new one.
  ClearPickItems(fs, om);
  om->CurrentOEnum = top;
  RedrawPickList(fs, om);
}

// One row scrolled in: the list's font for the drawing.
void StepTop(ImageStkPtr fs, OptionMPtr om, bool down) {
  const ListFont font(om);
  ClearPickItems(fs, om);
  // No bound is checked here, so the caller must know that an item lies beyond the edge: a step up
  // from top 1 would give 0.
  om->CurrentOEnum = uint16_t(down ? om->CurrentOEnum + 1 : om->CurrentOEnum - 1);
  ScrollPickRows(fs, om, down);
}

void PageDown(ImageStkPtr fs, OptionMPtr om) {
  const uint16_t top = PickPageDownTop(Top(om), om->numofentries, om->displaynum);
  if (top != Top(om)) NewTop(fs, om, top);
}

void PageUp(ImageStkPtr fs, OptionMPtr om) {
  const uint16_t top = PickPageUpTop(Top(om), om->displaynum);
  if (top != Top(om)) NewTop(fs, om, top);
}

// The user record of the frame itself (not of the frames it is chained to) with the key.
bool OwnRecord(ImageStkPtr fs, uint16_t key, void*& data) {
  // PickDropPending depends on this narrow search: an area of the field's frame has to count as
  // outside the open list.
  for (UserRecPtr r = fs->UserDataPtr; r != nullptr; r = r->NxtUserPtr)
    if (r->UserKey == key) {
      data = r->UserDataArea;
      return true;
    }
  data = nullptr;
  return false;
}

}  // namespace

uint16_t PickItemClick(ImageStkPtr fs, MsClickPtr ms) {
  // DropPickClick sets chainedstack, so it marks a row of an open drop-down list. The close is
  // only requested here; PickDropPending drops the frame later, and fs stays usable below.
  const bool dropped = fs->chainedstack != nullptr;
  if (dropped) SetPendingClose(fs, true);
  void* data = nullptr;
  if (ms != nullptr) GetUserDataArea(fs, AreaKey(ms), data);
  if (data == nullptr) AbortError("Pick Item not found", 540);
  const auto item = static_cast<OptionEPtr>(data);
  const OptionMPtr om = item->OM;
  if (!om->activated && om->activateproc != NilUnitProc) {
    om->activateproc(fs, ms);
    if (!FrameExist(fs)) return 1;
  }
  if (const OptionEPtr old = GetOMOE(om, om->selectedOEnum)) {
    if (old != item) {
      HighlightPickItem(fs, old, false);
      HighlightPickItem(fs, item, true);
    }
  } else {
    // With nothing selected, an activated list carries its focus box on the first item. It has to
    // come off before another row is marked.
    if (om->activated && om->FirstEntry != nullptr && om->FirstEntry->entryms != nullptr)
      ToggleFocusBox(fs, om, om->FirstEntry->entryms, false);
    HighlightPickItem(fs, item, true);
  }
  SelectItem(om, ItemNumber(item));
  WaitForUserRelease();
  Display(om, om->activated);
  // An activateproc may have redrawn the list: the item's area of now is the one to pass.
  ImageStkPtr cfs = fs;
  MsClickPtr cms = item->entryms;
  if (dropped) {
    // The program's callback gets the field's frame and button, which outlive the open list.
    cfs = fs->chainedstack;
    cms = fs->chainedmsclick;
  }
  // A selectedproc takes the place of the item's own callback; the two are not both called.
  if (om->selectedproc != NilUnitProc)
    om->selectedproc(cfs, cms);
  else if (item->entrycallproc != NilUnitProc)
    item->entrycallproc(cfs, cms);
  return 1;
}

uint16_t PickKeyUp(ImageStkPtr fs, MsClickPtr) {
  const OptionMPtr om = ActiveListOf(fs);
  if (om->numofentries == 0) return 1;
  const uint16_t sel = om->selectedOEnum;
  if (ClosedField(fs, om)) {
    if (sel > 1) {
      SelectItem(om, uint16_t(sel - 1));
      Display(om, om->activated);
      if (om->selectedproc != NilUnitProc) om->selectedproc(om->fs, om->ms);
    }
    return 1;
  }
  const OptionEPtr cur = GetOMOE(om, sel <= 1 ? 1 : sel);
  const OptionEPtr prev = sel > 1 ? GetOMOE(om, uint16_t(sel - 1)) : nullptr;
  if (cur == nullptr) return 1;
  // The selected item was paged out of view. With 4 rows, top 2 and sel 9, the new top is 5: rows
  // 5 to 8 show, and item 8, the next selection, is in the last one. With sel 3 above top 6 the
  // top becomes 3, and StepTop then brings in item 2.
  if (cur->entryms == nullptr)
    NewTop(fs, om, sel > Top(om) ? uint16_t(sel - om->displaynum) : (sel == 0 ? 1 : sel));
  if (prev == nullptr) return 1;
  // The selection moves before StepTop because no highlight call follows the scroll: the row
  // scrolled in has to be drawn as the selected one.
  SelectItem(om, uint16_t(sel - 1));
  if (prev->entryms != nullptr) {
    HighlightPickItem(fs, cur, false);
    HighlightPickItem(fs, prev, true);
  } else {
    HighlightPickItem(fs, cur, false);
    StepTop(fs, om, false);
  }
  Display(om, false);
  KeySelected(fs, om, prev);
  return 1;
}

uint16_t PickKeyDown(ImageStkPtr fs, MsClickPtr) {
  const OptionMPtr om = ActiveListOf(fs);
  if (om->numofentries == 0) return 1;
  OptionEPtr cur = GetOMOE(om, om->selectedOEnum);
  const bool none = cur == nullptr;
  if (none) {
    // A selection number without an item counts as none. The first item then serves as both cur
    // and next, so the key selects item 1.
    om->selectedOEnum = 0;
    cur = om->FirstEntry;
  }
  const OptionEPtr next = none ? cur : cur->NextOE;
  const uint16_t sel = om->selectedOEnum;
  if (ClosedField(fs, om)) {
    if (sel < om->numofentries) {
      SelectItem(om, uint16_t(sel + 1));
      Display(om, om->activated);
      if (om->selectedproc != NilUnitProc) om->selectedproc(om->fs, om->ms);
    }
    return 1;
  }
  // Unlike the upward case, the selected item itself lands in the last row: with 4 rows, top 2 and
  // sel 9, the new top is 6. The step below then scrolls item 10 in.
  if (cur->entryms == nullptr)
    NewTop(fs, om, sel > Top(om) ? uint16_t(sel - om->displaynum + 1) : (sel == 0 ? 1 : sel));
  if (sel >= om->numofentries || next == nullptr) return 1;
  if (none) {
    if (om->activated && cur->entryms != nullptr) ToggleFocusBox(fs, om, cur->entryms, false);
    HighlightPickItem(fs, next, true);
    SelectItem(om, 1);
  } else {
    SelectItem(om, uint16_t(sel + 1));
    HighlightPickItem(fs, cur, false);
    if (next->entryms != nullptr)
      HighlightPickItem(fs, next, true);
    else
      StepTop(fs, om, true);
  }
  Display(om, false);
  KeySelected(fs, om, next);
  return 1;
}

uint16_t PickKeyPageDown(ImageStkPtr fs, MsClickPtr ms) {
  const OptionMPtr om = ActiveListOf(fs);
  if (ClosedField(fs, om)) return PickKeyDown(fs, ms);
  // An open or in-place list only changes its top row here; the selection stays, even out of view.
  if (om->numofentries != 0) PageDown(fs, om);
  return 1;
}

uint16_t PickKeyPageUp(ImageStkPtr fs, MsClickPtr ms) {
  const OptionMPtr om = ActiveListOf(fs);
  if (ClosedField(fs, om)) return PickKeyUp(fs, ms);
  if (om->numofentries != 0) PageUp(fs, om);
  return 1;
}

uint16_t PickPageDown(ImageStkPtr fs, MsClickPtr ms) {
  if (const OptionMPtr om = MouseList(fs, ms, true)) PageDown(fs, om);
  WaitForUserRelease();
  return 1;
}

uint16_t PickPageUp(ImageStkPtr fs, MsClickPtr ms) {
  if (const OptionMPtr om = MouseList(fs, ms, true)) PageUp(fs, om);
  WaitForUserRelease();
  return 1;
}

namespace {
// A scroll button held: one row per turn, yielding between rows, until the end of the list
// or the release.
uint16_t HeldScroll(ImageStkPtr fs, MsClickPtr ms, bool down) {
  PressSquareButton(fs, ms);
  const OptionMPtr om = MouseList(fs, ms, true);
  if (om == nullptr) return 1;
  const auto more = [&] {
    // With 10 items and 4 rows, top 6 still allows a step (10 >= 10) and top 7 does not, as item
    // 10 is then in the last row.
    return down ? uint32_t(om->numofentries) >= uint32_t(Top(om)) + om->displaynum : Top(om) > 1;
  };
  while (more() && !UserRelease()) {
    StepTop(fs, om, down);
    WaitForInterrupt();
  }
  WaitForUserRelease();
  ReleaseSquareButton(fs, ms);
  return 1;
}
}  // namespace

uint16_t PickScrollUp(ImageStkPtr fs, MsClickPtr ms) { return HeldScroll(fs, ms, false); }
uint16_t PickScrollDown(ImageStkPtr fs, MsClickPtr ms) { return HeldScroll(fs, ms, true); }

uint16_t PickSliderMoved(ImageStkPtr fs, MsClickPtr ms) {
  const OptionMPtr om = MouseList(fs, ms, true);
  if (om != nullptr && om->slidems != nullptr) {
    const int32_t n = om->numofentries, d = om->displaynum;
    const SliderPtr sr = FindSliderFS(fs, om->slidems);
    int32_t x = 0, t = 0;
    GetSliderRelative(sr, 0, x, n - d, t);
    // The slider counts from 0 and the top row from 1: 10 items in 4 rows give t from 0 to 6 and
    // tops 1 to 7.
    t = std::clamp<int32_t>(t, 0, n - d);
    // The bar was moved by less than a row's worth, so it is put back at its exact place without
    // redrawing the rows.
    if (t + 1 == Top(om))
      PlaceSliderBar(fs, om);
    else
      NewTop(fs, om, uint16_t(t + 1));
  }
  WaitForUserRelease();
  return 1;
}

uint16_t DropPickClick(ImageStkPtr fs, MsClickPtr ms) {
  PressSquareButton(fs, ms);
  const OptionMPtr om = MouseList(fs, ms, false);
  if (om == nullptr) return 1;
  {
    const ListFont font(om);
    const uint16_t n = om->numofentries, d = om->displaynum;
    const uint16_t right = uint16_t(fs->x + ms->ms.x1);
    const uint16_t width = uint16_t(2 * om->margin + om->maxwidth + 2 + MC.OMSliderWidth);
    // The list's right edge lines up with the button's; a list too wide for that starts at the
    // screen's left edge.
    const uint16_t left = right >= width ? uint16_t(right - width) : 0;
    // RowHeight depends on the current font, so ListFont must be in force. With 10 items, 4 rows
    // and a row height of 14, this gives 58, border included.
    const uint16_t height = uint16_t(2 + RowHeight() * (n > d ? d : n));
    uint16_t top = uint16_t(fs->y + ms->ms.y1);
    // Directly below the field; a list that would pass the screen's bottom opens above it.
    if (uint32_t(top) + height > ActivePaneMode.Maxy() && fs->y + ms->ms.y >= height)
      top = uint16_t(fs->y + ms->ms.y - height);
    const uint16_t bottom = uint16_t(top + height);
    // When the list fits neither below nor above the field, or has no items, nothing opens.
    if (n > 0 && bottom <= ActivePaneMode.Maxy()) {
      PushRelatedImage(left, top, right, bottom);
      const ImageStkPtr F = StackPtr;
      F->chainedstack = fs;
      F->chainedmsclick = ms;
      // The list's coordinates are now relative to the new frame, which it fills. om->fs is not
      // changed here, since ClosedField compares against it.
      om->x = 0;
      om->y = 0;
      om->x1 = uint16_t(right - left);
      om->y1 = uint16_t(bottom - top);
      DrawPickList(F, om);
      SetPendingEvent(F, PickDropPending);
      void* data = om;
      SetUserDataArea(F, PickListKey, data, PickItemTerminate);
      // An empty area without a callback serves as the anchor for the keys. It must be fetched
      // before another area is defined.
      DefineMouseClickArea(F, 0, 0, 0, 0, true, NilUnitProc, MSClick);
      const MsClickPtr corner = GetLastMSPtr(F);
      LeadBack(F, corner, om);
      DefinePickKeys(F, corner);
      Display(om, false);
    }
  }
  WaitForUserRelease();
  ReleaseSquareButton(fs, ms);
  return 1;
}

uint16_t PickDropPending(ImageStkPtr fs, MsClickPtr ms) {
  void* data = nullptr;
  // With an area, this only decides whether the list stays open; without one, it carries out the
  // close.
  if (ms != nullptr) {
    if (OwnRecord(fs, AreaKey(ms), data)) {
      SetPendingClose(fs, false);
    } else {
      if (!ms->senseactivate) WaitForUserRelease();
      SetPendingClose(fs, true);
    }
    return 1;
  }
  OwnRecord(fs, PickListKey, data);
  const auto om = static_cast<OptionMPtr>(data);
  // The program may have dropped the menu while its list was open.
  if (OMExists(om)) {
    Display(om, om->activated);
    // The rows' areas and the slider belong to this frame, which is going.
    for (OptionEPtr oe = om->FirstEntry; oe != nullptr; oe = oe->NextOE) {
      // A nil entryms means the item is not shown, so stale pointers here would lead later calls
      // to areas that are gone.
      oe->entryms = nullptr;
      oe->entryud = nullptr;
    }
    om->slidems = nullptr;
  }
  // The frame goes last, as the record that led to om was read from it.
  DropRelatedStackImage(fs);
  return 1;
}

}  // namespace pane
