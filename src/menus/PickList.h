// PickList: picklists, option menus shown as a framed list of text rows inside a frame, one
// item of which is the selected one.
//
// - Construction (PickList.cpp): `CreatePickList`, `DefinePickItem`, `DefinePicklistArea`
//   (the list laid out and drawn, with a slider column and two scroll buttons when it has
//   more items than rows; one row asked for makes a drop-down field), `DefineSelectedDisplay`,
//   `ActivatePicklist` / `deActivatePicklist` (the cursor and page keys of the frame, and the
//   dotted focus box) and `processselecteditem` (the Enter action of a program).
// - Interaction (PickListInput.cpp): the callbacks the event manager calls for a click on a
//   row, the cursor and page keys, the scroll buttons, the slider, the drop button and the
//   events of the frame an open drop-down list is shown in.
//
// Everything a shown list defines (click areas, key clicks, the slider, the user records that
// lead from an area back to its item or list) belongs to the frame and goes with it; the menu
// and its items belong to the program, which drops them with DropOptionMenu. The layout
// arithmetic is apart from the screen (`PickListLayout`, `PickRow`). No start-up of its own:
// the unit keeps no globals.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "frames/PaneUnit.h"
#include "menus/PaneMenu.h"
#include "platform/core/PString.h"

namespace pane {

// User data key of the list that is activated in a frame; a list's click areas lead back to
// their item or list under their ClickNumber or'ed with it (click numbers never reach the
// tag's bits, so these keys never meet this one).
constexpr uint16_t PickListKey = 0xA000;

// The drop button's picture: a downward triangle above a bar.
extern const std::array<uint8_t, 16> ImageDROPDN;

// ---- Layout ---------------------------------------------------------------------------------

struct PickRect {
  uint16_t x, y, x1, y1;
  friend bool operator==(const PickRect&, const PickRect&) = default;
};

// Where an in-place list's parts go, relative to its frame.
struct PickListLayout {
  PickRect list;      // the border
  bool slider;        // more items than rows: the slider column and its buttons
  uint16_t rows;      // rows drawn: d with a slider, else n
  PickRect column;    // the slider column (with slider)
  PickRect up, down;  // the scroll buttons
  PickRect bar;       // the slider bar at the top of its track
  PickRect track;
  PickRect area;      // the rows' area: the list less the slider column
};

// The parts of a list placed over the rectangle list, with n items and d rows.
PickListLayout LayOutPlacedList(const PickRect& list, uint16_t n, uint16_t d, uint16_t sw,
                                uint16_t sh);
// The list at (x, y) with text width textwidth, the given margin, n items and d rows of rh
// pixels; sw, sh the slider column's width and the buttons' height.
PickListLayout LayOutPickList(uint16_t x, uint16_t y, uint16_t textwidth, uint16_t margin,
                              uint16_t n, uint16_t d, uint16_t rh, uint16_t sw, uint16_t sh);
// The width a list's rectangle takes: text, both margins, the border and the slider column.
uint16_t PickListWidth(uint16_t textwidth, uint16_t margin, uint16_t sw);

// Row k (from 1) of a rows' area and where its text starts.
struct PickRow {
  PickRect rect;
  uint16_t tx, ty;
  uint16_t textwidth;  // the limit of the text
};
PickRow PickRowOf(const PickRect& area, uint16_t margin, uint16_t rh, uint16_t k);

// The top row a list of n items and d rows shows for the selection sel (the top kept when
// nothing is selected and it is still valid).
uint16_t PickTopFor(uint16_t sel, uint16_t top, uint16_t n, uint16_t d);
// The top after a page down or up (unchanged when there is no page to go).
uint16_t PickPageDownTop(uint16_t top, uint16_t n, uint16_t d);
uint16_t PickPageUpTop(uint16_t top, uint16_t d);

// ---- Construction and activation ------------------------------------------------------------

OptionMPtr CreatePickList(fontptr font);
// Adds an item; the first item's width is the list's text width. global, when given, receives
// the item's text each time the item becomes selected, cut to the string's maximum.
void DefinePickItem(OptionMPtr om, std::string_view s, Callproc callproc, uint8_t* global,
                    uint16_t globalmax);
template <std::size_t N>
void DefinePickItem(OptionMPtr om, std::string_view s, Callproc callproc, PString<N>* global) {
  DefinePickItem(om, s, callproc, global != nullptr ? global->bytes.data() : nullptr,
                 uint16_t(N));
}
inline void DefinePickItem(OptionMPtr om, std::string_view s, Callproc callproc,
                           std::nullptr_t) {
  DefinePickItem(om, s, callproc, nullptr, 0);
}
// Places the list at (x, y) in fs with item sel selected and rows rows, and draws it; one
// row makes a drop-down field whose list shows 4 rows.
void DefinePicklistArea(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t sel, uint16_t rows,
                        OptionMPtr om);
// Makes om a drop-down picklist whose button is (x, y)-(x1, y1) in fs.
void DefineDropPickArea(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1,
                        uint16_t sel, uint16_t rows, OptionMPtr om, PickDisplayCallproc display);
// Installs the selected item's display and calls it once.
void DefineSelectedDisplay(OptionMPtr om, PickDisplayCallproc display);
// Gives the list the cursor and page keys of its frame (a list activated there before loses
// them first).
void ActivatePicklist(OptionMPtr om);
// Takes them away again; 540 when om is not its frame's activated list.
void deActivatePicklist(OptionMPtr om);
// Carries out the selected item: its callback, the item brought into view first.
void processselecteditem(OptionMPtr om);

// The drop-down field's own display: the selected item left of the button.
void DropAreaDisplay(OptionMPtr om, bool highlighted);
// The terminate routine of every picklist user record: the records own nothing.
uint16_t PickItemTerminate(ImageStkPtr fs, uint16_t key, void*& data);

// ---- The callbacks --------------------------------------------------------------------------

uint16_t PickItemClick(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickKeyUp(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickKeyDown(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickKeyPageUp(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickKeyPageDown(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickScrollUp(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickScrollDown(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickPageUp(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickPageDown(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickSliderMoved(ImageStkPtr fs, MsClickPtr ms);
uint16_t DropPickClick(ImageStkPtr fs, MsClickPtr ms);
uint16_t PickDropPending(ImageStkPtr fs, MsClickPtr ms);

}  // namespace pane
