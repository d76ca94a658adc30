// PaneMenu: option menus, the ground the picklists stand on. A menu is a list of text
// entries in one font, each with a callback; every menu is on one global list in creation
// order (`AnchorOMPtr` .. `CurrentOMPtr`). The unit measures and draws entry texts with
// their in-line controls (MenuText.h), finds the n-th entry and drops a menu with its
// entries. It also holds the menu look-and-feel `MC`, which becomes the two-colour set
// `HERC_MC` on two-colour modes. It draws no menu frame and handles no events: that is the
// picklist's work.
//
// Start-up: `PaneMenuInit` puts every global back to its initial value.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "frames/PaneUnit.h"
#include "menus/MenuText.h"
#include "platform/core/PString.h"
#include "text/PaneFont.h"

namespace pane {

constexpr uint16_t MaxTextStringSize = 40;  // the longest entry text
constexpr uint16_t MenuEntryHeight = 3;     // added to the font's bottom line for one row

struct OptionMenu;
using OptionMPtr = OptionMenu*;
struct OptionEntry;
using OptionEPtr = OptionEntry*;

// Shows a picklist's selected entry elsewhere; nildisplay does nothing.
using PickDisplayCallproc = void (*)(OptionMPtr om, bool highlighted);
void nildisplay(OptionMPtr om, bool highlighted);

// One menu, on the standard heap.
struct OptionMenu {
  OptionMPtr NextOM;       // next menu of the global list
  uint16_t numofentries;   // entries defined
  uint16_t maxwidth;       // widest entry text in pixels
  uint16_t displaynum;     // rows shown at once
  uint16_t margin;         // pixels between the border and the texts
  fontptr fonttype;        // the menu's font
  bool Proportional;       // proportional spacing for the menu's texts
  OptionEPtr FirstEntry;
  OptionEPtr CurrentEntry;  // the entry defined last; the next goes after it
  uint16_t CurrentOEnum;    // number (from 1) of the entry in the top row
  ImageStkPtr fs;           // the frame that shows the menu
  MsClickPtr ms;            // the drop button of a drop-down picklist; nil otherwise
  bool active;              // entries are enabled
  uint16_t x, y, x1, y1;    // the menu's rectangle, relative to its frame
  MsClickPtr slidems;       // the menu's slider, nil when none
  uint16_t selectedOEnum;   // number (from 1) of the selected entry, 0 for none
  bool activated;           // the picklist is activated
  uint16_t focusx, focusy;  // its frame's corner when the focus box shown now was drawn
  Callproc activateproc;    // called when the user starts to work in the list
  PickDisplayCallproc selecteddisplay;
  Callproc selectedproc;    // called when an entry is chosen; NilUnitProc: the entry's own
};

// One entry, on the standard heap.
struct OptionEntry {
  OptionEPtr NextOE;
  PString<MaxTextStringSize> entryline;  // the text, possibly with controls
  bool entryactive;
  int16_t entrycolor;       // MC.OMactiveColor or MC.OMInactiveColor
  Callproc entrycallproc;
  OptionMPtr entrysubOM;    // always nil
  MsClickPtr entryms;       // the entry's click area while it is shown, else nil
  UserRecPtr entryud;       // the user record tying entryms to the entry while shown
  OptionMPtr OM;            // the menu that owns the entry
  bool highlighted;
  bool entryboolean;
  uint16_t entryvalue;
  void* entryglobal;        // the caller's variable that receives the text on selection
};

struct OMEvents;
using OMEventPtr = OMEvents*;
struct OMEvents {
  OptionMPtr OptionMN;
  uint8_t OptionType;
  Callproc entrycallproc;
  MsClickPtr ms;
};

// The menu look-and-feel.
struct MenuConstants {
  uint16_t BarMenuMargin;
  uint16_t BarMenuColor;  // background of menu texts and picklist rows
  uint16_t BarTextColor;
  uint16_t BarBorderColor;
  bool BarBorderShow;
  uint16_t OMSliderWidth;   // a picklist's slider column and drop button
  uint16_t OMSliderheight;  // its scroll buttons; the least height of a list
  bool OMInactiveJagged;
  uint16_t OMSeparatorLine;
  uint16_t OMMargin;         // margin of a new menu
  uint16_t OMTabSize;        // tab stops, in character columns
  uint16_t OMInactiveColor;  // text of inactive entries
  uint16_t OMactiveColor;    // text of active entries
  uint16_t OMBorderColor;    // a picklist's border
  bool HideSubMenu;
  uint16_t MenuSelectorcolor;  // text between '[' and ']'
};
extern MenuConstants MC;       // the values in use
extern MenuConstants HERC_MC;  // the two-colour values
extern const MenuConstants kDefaultMC;
extern const MenuConstants kDefaultHERC_MC;

extern OptionMPtr AnchorOMPtr;   // the first menu
extern OptionMPtr CurrentOMPtr;  // the last menu; a new one goes after it
extern bool expandmenucontrols;  // controls in menu texts are interpreted [True]
extern bool menumcinit;          // MC has been adjusted to the adapter [False]

// The scroll button arrows, pictures for Putpict.
extern const std::array<uint8_t, 13> ImageWFUP;
extern const std::array<uint8_t, 13> ImageWFDN;

// Copies HERC_MC over MC when the active mode has two colours, once.
void AdjustMenuConstants();

// A new empty menu at the end of the menu list.
OptionMPtr CreateOptionMenu(fontptr font);
// Appends an entry: s cut to 40 characters, its width measured on the whole of s. A menu not
// on the list aborts with 240.
void DefineOptions(OptionMPtr om, std::string_view s, bool active, Callproc callproc);
// The rows shown: n raised to a list tall enough for its scroll buttons and slider bar, at
// most what fits on the screen. A menu not on the list aborts with 240.
void SetOMDisplaynum(OptionMPtr om, uint16_t n);
// The n-th entry (from 1); nil when om is nil, n is 0 or the list is shorter.
OptionEPtr GetOMOE(OptionMPtr om, uint16_t n);
// om is not nil and is on the menu list.
bool OMExists(OptionMPtr om);
// The width of s in the current font, with its controls.
int16_t MenuTextWidth(std::string_view s);
// Draws s at (x, y) (screen) in colour on MC.BarMenuColor, within width pixels (0: up to
// the screen's right edge).
void OutMenuTextXY(int16_t x, int16_t y, uint16_t colour, std::string_view s, uint16_t width);
// Frees the menu and its entries (nothing for nil); a menu not on the list aborts with 246
// before anything is freed.
void DropOptionMenu(OptionMPtr om);

// Unit start-up.
void PaneMenuInit();

}  // namespace pane
