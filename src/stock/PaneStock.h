// PaneStock: the stock pieces every layer above the events draws with.
//
// - The colour and pattern settings `PG` (and `HERC_PG` for two-colour adapters) that the
//   screen background, the shadow box and programs read.
// - The shadow box and the frame that holds one (`QuickFrame`), fitted to the screen.
// - The raised square button, pressed and released (the picklists' scroll buttons, the exit
//   button), and a square button with its click area.
// - Embossed text (`ShiftText`) and text placed by the justification settings
//   (`OutPaneTextXY`, its arithmetic in `PlacePaneText`).
//
// Nothing here runs at interrupt time. `PaneStockInit` is the start-up: every setting back to
// its initial value.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "frames/PaneUnit.h"
#include "graphics/FastGrph.h"
#include "text/PaneFont.h"

namespace pane {

// ---- Settings -------------------------------------------------------------------------------

// The toolkit's colours and patterns: the screen background and border, and the shadow box.
// The fields after ShadowFillStyle are kept for programs; the toolkit reads none of them.
struct PaneConstants {
  uint16_t PaneBackColor;
  uint16_t PaneBorderColor;
  FillPatternType PaneBackPattern;
  bool PaneBorderShow;
  bool PaneUserPattern;  // PaneBackPattern instead of PaneFillStyle
  uint16_t PaneFillStyle;
  uint16_t ShadowColor;
  uint16_t ShadowBorderColor;
  FillPatternType ShadowFillPattern;
  bool ShadowUserPattern;  // ShadowFillPattern instead of ShadowFillStyle
  uint16_t ShadowFillStyle;
  fontptr ShadowTextType;
  bool DefaultTextHighlight;
  uint16_t DefaultTextHColor;
  uint16_t DefaultTextSColor;
  bool ShadowTextMode;
  uint16_t ExtendTextHColor;
  uint16_t ExtendTextSColor;
  uint16_t ExtendTextColor;
  uint16_t ShiftTextColor;
  uint16_t ShiftTextSColor;
  uint16_t ZipDuration;
};

extern PaneConstants PG;       // the settings in use
extern PaneConstants HERC_PG;  // the two-colour set, copied over PG on two-colour adapters
extern const PaneConstants kDefaultPG;
extern const PaneConstants kDefaultHERC_PG;

extern FillPatternType gridfill;  // a grid, for programs
extern bool beepstatus;
extern uint16_t BeepDivisor;
extern bool PressButtonFlag;

// ---- Stock pieces ---------------------------------------------------------------------------

// One axis of FitFrame: the span from start over extent + 1 pixels is shifted back (not
// shrunk) to end at max; only a span longer than the screen is cut. Afterwards extent holds
// the end coordinate.
void FitSpan(uint16_t& start, uint16_t& extent, uint16_t max);
// Both axes against the screen: afterwards w and h hold the right and bottom corner.
void FitFrame(uint16_t& x, uint16_t& y, uint16_t& w, uint16_t& h);

// A box (x, y)-(x1 - 2, y1 - 2) filled and outlined as PG says, with a two-pixel shadow to
// its right and below. Draws on the whole screen, whatever the viewport, and leaves the
// viewport and the drawing colour as it found them.
void ShadowBox(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);

// A raised button face with light upper left and dark lower right edges (screen
// coordinates; the caller prepares the update).
void DrawSquareButton(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1);

// A frame over the box from (x, y), w + 1 by h + 1 pixels, fitted to the screen, with a
// shadow box drawn in it; fs := the new top frame. It has no click areas.
void QuickFrame(ImageStkPtr& fs, uint16_t x, uint16_t y, uint16_t w, uint16_t h);
// The button of ms (its rectangle moved by fs's corner) shown pressed: the relief wiped, the
// content one pixel right and down, dark upper and left edges. Inside an update of fs.
void PressSquareButton(ImageStkPtr fs, MsClickPtr ms);
// The pressed button shown raised again, as DrawSquareButton drew it.
void ReleaseSquareButton(ImageStkPtr fs, MsClickPtr ms);
// A square button over the rectangle (relative to fs) with a picture at (px, py) of the
// button's corner, or an embossed text at (tx, ty), drawn inside an update of fs, and an
// active click area over it with the callback.
void DefineSquareButtonClick(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1,
                             uint16_t px, uint16_t py, std::span<const uint8_t> pict,
                             Callproc callproc);
void DefineSquareButtonText(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1,
                            uint16_t tx, uint16_t ty, std::string_view text, Callproc callproc);

// The text in color2 over a copy of it in color1 one pixel to its right.
void ShiftText(int16_t x, int16_t y, uint16_t color1, uint16_t color2, std::string_view text);

// Where text goes under the justification (horiz: 0 left, 1 centre, 2 right; vert: 0 bottom,
// 1 centre, 2 top): x and y of its first drawn character and how many leading characters are
// left off because they would fall left of the screen. empty: nothing is drawn.
struct PanePlacedText {
  int16_t x = 0, y = 0;
  std::size_t skip = 0;
  bool empty = false;
};
struct PaneTextMetrics {
  int16_t textWidth;  // PaneTextWidth of the whole text
  int16_t top, base;  // PaneCharTop, PaneCharBase
};
PanePlacedText PlacePaneText(int16_t x, int16_t y, std::string_view text, uint16_t horiz,
                             uint16_t vert, const PaneTextMetrics& m,
                             uint16_t (*charWidth)(uint8_t));
// The text in the drawing colour on the background colour, placed by the text settings.
void OutPaneTextXY(int16_t x, int16_t y, std::string_view text);

// Keeps font as the easy font (read by nothing in the toolkit).
void SetEasyFont(fontptr font);
fontptr GetEasyFont();

// The start-up: the settings, the button flags and the easy font to their initial values.
void PaneStockInit();

}  // namespace pane
