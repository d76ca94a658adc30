// PGraph: the small graphics interface over FastGrph: defaults, viewport and clipping, lines,
// rectangles and filled bars relative to the viewport, fill styles and patterns, colours,
// palettes through the video BIOS, text settings, leaving graphics, and the texts of the
// result codes.
#pragma once

#include <cstdint>

#include "graphics/FastGrph.h"
#include "platform/core/PString.h"

namespace pane {

// Fill styles.
constexpr uint16_t EmptyFill = 0, SolidFill = 1, LineFill = 2, LtSlashFill = 3, SlashFill = 4,
                   BkSlashFill = 5, LtBkSlashFill = 6, HatchFill = 7, XHatchFill = 8,
                   InterleaveFill = 9, WideDotFill = 10, CloseDotFill = 11, UserFill = 12;
// The patterns of fill styles 0..11.
extern const FillPatternType FillPatterns[12];

// Text justification.
constexpr uint16_t LeftText = 0, CenterText = 1, RightText = 2;
constexpr uint16_t BottomText = 0, TopText = 2;

struct ViewPortType {
  int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  bool Clip = false;
};

struct TextSettingsType {
  uint16_t Font = 0, Direction = 0, CharSize = 1, Horiz = LeftText, Vert = TopText;
};

constexpr int kMaxColors = 15;
struct PaletteType {
  uint8_t Size = 0;
  int8_t Colors[kMaxColors + 1] = {};
};

void GraphDefaults();
int16_t GraphResult();  // the last result code, then grOk again
int16_t GetMaxX();
int16_t GetMaxY();
uint16_t GetMaxColor();

void SetViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip);
void GetViewSettings(ViewPortType& vp);

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);

void SetFillStyle(uint16_t style, uint16_t color);
void SetFillPattern(const FillPatternType& pattern, uint16_t color);
void GetFillSettings(uint16_t& style, uint16_t& color);

void SetColor(uint16_t color);
uint16_t GetColor();
uint16_t GetBkColor();

void SetPalette(uint16_t n, int16_t c);
void SetAllPalette(const PaletteType& p);
void SetRGBPalette(int16_t n, int16_t r, int16_t g, int16_t b);

void GetTextSettings(TextSettingsType& ts);

void RestoreCrtMode();
void CloseGraph();

String GraphErrorMsg(int16_t code);

// Unit start-up: colours, fill and result back to their initial values.
void PGraphInit();

}  // namespace pane
