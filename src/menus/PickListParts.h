// The picklist's own routines shared by its construction and its callbacks: the marks of a
// row (inversion and the dotted focus box), the selection, and the drawing of rows.
#pragma once

#include <cstdint>

#include "events/ClickAreas.h"
#include "menus/PaneSpec.h"
#include "menus/PickList.h"
#include "text/PaneText.h"

namespace pane::pick {

// The list's font and spacing selected for the scope, the caller's put back after.
class ListFont {
 public:
  explicit ListFont(OptionMPtr om) : font_(GetPaneFont()), proportional_(GetProportional()) {
    SetPaneFont(om->fonttype);
    SetProportional(om->Proportional);
  }
  ~ListFont() {
    SetPaneFont(font_);
    SetProportional(proportional_);
  }
  ListFont(const ListFont&) = delete;
  ListFont& operator=(const ListFont&) = delete;

 private:
  fontptr font_;
  bool proportional_;
};

// The row height of the current font.
uint16_t RowHeight();
// A frame-relative rectangle on the screen.
PickRect OnScreen(ImageStkPtr fs, const PickRect& r);
PickRect AreaRect(MsClickPtr ms);

// Inverts a screen rectangle; the caller holds the update.
void InvertArea(const PickRect& r);
// The dotted focus box on a screen rectangle, its dots shifted by (dx, dy) from where the
// screen's line pattern puts them; drawn twice with the same shift it is gone.
void DottedXORBox(const PickRect& r, int dx, int dy);
// The focus box one pixel inside a row of fs drawn (on) or taken off, wherever fs has moved
// since it was drawn; the caller holds the update.
void FocusMark(ImageStkPtr fs, OptionMPtr om, const PickRect& row, bool on);
// The focus box inside the area drawn or taken off, inside its own update.
void ToggleFocusBox(ImageStkPtr fs, OptionMPtr om, MsClickPtr ms, bool on);
// The item's row inverted on or off (with the focus box when the list is activated).
void HighlightPickItem(ImageStkPtr fs, OptionEPtr item, bool on);

// Item i becomes the selected one, its text copied to its variable.
void SelectItem(OptionMPtr om, uint16_t i);
// The selection and top of a list being placed: sel when it exists, else none and top 1.
void SetPickSelection(OptionMPtr om, uint16_t sel);
// The number (from 1) of an item of its list.
uint16_t ItemNumber(OptionEPtr item);

// The rows' area of a list in its frame: the list less the slider column.
PickRect RowsArea(OptionMPtr om);
void DrawPickList(ImageStkPtr fs, OptionMPtr om);
void DrawPickItems(ImageStkPtr fs, OptionMPtr om, uint16_t first, uint16_t count,
                   const PickRect& area);
void ClearPickItems(ImageStkPtr fs, OptionMPtr om);
void RedrawPickList(ImageStkPtr fs, OptionMPtr om);
// The slider bar put at the place of the top row.
void PlaceSliderBar(ImageStkPtr fs, OptionMPtr om);
// One row scrolled in at the top (down = false) or the bottom, with the list's font
// selected by the caller; top is already the new one.
void ScrollPickRows(ImageStkPtr fs, OptionMPtr om, bool up);

// The list a click area leads to (540 "Pick Menu not found" when none).
OptionMPtr ListOfArea(ImageStkPtr fs, MsClickPtr ms);
// The list activated in a frame (540 when none).
OptionMPtr ActiveListOf(ImageStkPtr fs);
// The cursor and page keys of a list, local to fs and tied to ms (nil: no area).
void DefinePickKeys(ImageStkPtr fs, MsClickPtr ms);
// The key of the user record that leads from ms back to its item or list. Click numbers stay
// below the tag's bits and are unique among a frame's live areas, so the key is too, and it
// is never the activated list's key nor the slider's.
constexpr uint16_t AreaKey(uint16_t clicknumber) { return uint16_t(clicknumber | PickListKey); }
inline uint16_t AreaKey(MsClickPtr ms) { return AreaKey(ms->ClickNumber); }
static_assert((PickListKey & MaxClickNumber) == 0 && (kSliderUserKey & MaxClickNumber) == 0);
// Adds the user record that leads from ms back to data.
void LeadBack(ImageStkPtr fs, MsClickPtr ms, void* data);

}  // namespace pane::pick
