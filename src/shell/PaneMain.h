// PaneMain: the shell a program stands on. It brings the stock pieces (stock/PaneStock.h)
// along, so a program that includes it has the settings and the stock frames and buttons too.
//
// - `PaneInit` brings the toolkit up in a graphics mode (its font, the interrupt hooks, the
//   memory error handlers, Esc as a captured key); `EasyPane` picks the mode and sets the
//   two-colour settings of the stock pieces and the menus on two-colour adapters;
//   `ClearPaneScreen` paints the background the settings describe; `EasyOut` puts up the exit
//   button; `PaneSupervisor` runs the event loop for good; `Quit` ends the program with
//   "BYE...". Running out of conventional heap or of the virtual store ends the program
//   through the error log with 2500.
//
// Start-up: `PaneMainInit` puts every global back to its initial value (the stock pieces'
// too, through PaneStockInit) and chains the exit procedure that, at the end of the program,
// leaves graphics (when PaneInit entered it), brings the text mode of the start back and
// prints the error log.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "frames/PaneUnit.h"
#include "stock/PaneStock.h"
#include "text/PaneFont.h"

namespace pane {

// ---- The shell ------------------------------------------------------------------------------

// The two-colour translation table PaneInit installs: a pattern byte per colour.
extern const std::array<uint8_t, 16> BWTranslateTable;

extern bool EnableControlBreak;  // EasyPane makes Quit the control-break procedure [True]
extern fontptr StandardFont;     // the toolkit's text font: FONT14 after PaneInit [nil]
extern Callproc ExternalEvent;   // called before every event pass; NilUnitProc: none

// Brings the toolkit up in the mode the adapter is best served by: the carried display
// drivers registered, the mode detected, PaneInit, Quit as the control-break procedure while
// EnableControlBreak, the two-colour settings on two-colour modes, the screen background.
void EasyPane();
// Brings the toolkit up in the named mode: the mode selected and entered (a failure aborts
// with the graphics error text and its code), the standard font, the interrupt hooks, the
// mouse range, the memory error handlers, no control-break procedure, Esc a captured key.
// reserved is not used.
void PaneInit(std::string_view modename, int32_t reserved);
// The exit button: a frame of 126 x 26 pixels in the lower right corner holding a square
// button "Easy Out" that calls Quit.
void EasyOut();
// The event loop: the cursor shown, then for ever ExternalEvent (when set) with the frame and
// area the last pass left, and one pass of the event manager, the machine's interrupts
// delivered between passes. The program ends only through Quit or an abort.
[[noreturn]] void PaneSupervisor();
// Ends the program with return code 0; "BYE..." is printed once the text screen is back.
[[noreturn]] uint16_t Quit(ImageStkPtr fs, MsClickPtr ms);

// The whole screen in the background pattern or fill of PG, with its border line.
void ClearPaneScreen();

// Unit start-up: every global of the unit to its initial value, the exit procedure chained,
// ExternalEvent := NilUnitProc, the driver files of the known modes registered, and the stock
// pieces' start-up (PaneStockInit).
void PaneMainInit();

// Before the first frame: on a machine with little conventional memory the private heap of
// saved images is cut to two fifths of the free standard heap, so the records keep the rest
// (unchanged on a full machine). A program calls it after StartPaneUnits.
void FitImageHeap();

// The start-up of every unit of the toolkit, in the toolkit's order: the error log, the
// virtual memory units, the graphics device and text, the interrupt hooks, frames and
// events, the graphics interface, menus, and PaneMain last. A program runs it first; its own
// units start after it.
void StartPaneUnits();

}  // namespace pane
