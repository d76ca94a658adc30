/*
 * Implements drawing, colour and viewport calls on top of the fast routines and the active mode
 * record. Colours, fill style and the last error live in file variables, while the viewport and
 * clipping flag live in the mode record. Line and Bar add the viewport origin, take their limits
 * from Bounds and pass screen coordinates on. GraphDefaults should follow a mode change, since it
 * sets the palette, viewport and fill colour for the new mode.
 */
#include "graphics/PGraph.h"

#include <algorithm>
#include <string>

#include "platform/core/Cpu.h"

namespace pane {

// One byte per pixel row, eight rows to a pattern. The fill style is the index, so the order must
// match the style numbers.
const FillPatternType FillPatterns[12] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},  // EmptyFill
    {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},  // SolidFill
    {0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00},  // LineFill
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // LtSlashFill
    {0xE0, 0xC1, 0x83, 0x07, 0x0E, 0x1C, 0x38, 0x70},  // SlashFill
    {0xF0, 0x78, 0x3C, 0x1E, 0x0F, 0x87, 0xC3, 0xE1},  // BkSlashFill
    {0xA5, 0xD2, 0x69, 0xB4, 0x5A, 0x2D, 0x96, 0x4B},  // LtBkSlashFill
    {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88},  // HatchFill
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // XHatchFill
    {0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33, 0xCC, 0x33},  // InterleaveFill
    {0x80, 0x00, 0x08, 0x00, 0x80, 0x00, 0x08, 0x00},  // WideDotFill
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},  // CloseDotFill
};

namespace {

uint16_t g_color = 15;
uint16_t g_bkColor = 0;
uint16_t g_fillStyle = SolidFill;
uint16_t g_fillColor = 15;
FillPatternType g_userPattern = FillPatterns[SolidFill];
// Holds the last error until GraphResult reads it; calls that succeed do not clear it.
int16_t g_result = grOk;

constexpr uint8_t kTwoColourTable[16] = {0, 255, 0,   0,   0, 0,   0,   255,
                                         0, 255, 255, 255, 0, 255, 170, 255};
constexpr int8_t kEgaPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// The bounds drawing through the viewport keeps to: the window when clipping is on, and
// always the screen.
void Bounds(int32_t& l, int32_t& t, int32_t& r, int32_t& b) {
  // All four limits are inclusive. The window can only narrow the screen, never widen it.
  const VideoInfoPtr m = ActivePaneMode;
  l = 0;
  t = 0;
  r = m.Maxx();
  b = m.Maxy();
  if (m.clipped()) {
    l = std::max<int32_t>(l, m.wminx());
    t = std::max<int32_t>(t, m.wminy());
    r = std::min<int32_t>(r, m.wmaxx());
    b = std::min<int32_t>(b, m.wmaxy());
  }
}

void Palette(uint16_t n, uint8_t c) {
  Registers r;
  r.ax = 0x1000;
  // Register in the low byte, colour in the high byte: register 6 with colour 20 gives 0x1406. The
  // register number must therefore stay below 256.
  r.bx = uint16_t(n | (c << 8));
  Intr(0x10, r);
}

void Dac(uint16_t n, uint8_t red, uint8_t green, uint8_t blue) {
  Registers r;
  r.ax = 0x1010;
  r.bx = n;
  r.set_dh(red);
  r.set_ch(green);
  r.set_cl(blue);
  Intr(0x10, r);
}

// Components of an EGA colour value (rgbRGB bits): high bits 42, low bits 21.
void EgaComponents(uint8_t v, uint8_t& r, uint8_t& g, uint8_t& b) {
  // The sums fit the DAC's 6-bit range: 63 gives 63 for each component, and 20 (010100b) gives red
  // 42, green 21, blue 0.
  r = uint8_t(((v >> 2) & 1) * 42 + ((v >> 5) & 1) * 21);
  g = uint8_t(((v >> 1) & 1) * 42 + ((v >> 4) & 1) * 21);
  b = uint8_t((v & 1) * 42 + ((v >> 3) & 1) * 21);
}

}  // namespace

// Touches only the file variables, so it needs no active mode.
void PGraphInit() {
  g_color = 15;
  g_bkColor = 0;
  g_fillStyle = SolidFill;
  g_fillColor = 15;
  g_userPattern = FillPatterns[SolidFill];
  g_result = grOk;
}

void GraphDefaults() {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m) {
    g_result = grNoInitGraph;
    return;
  }
  m.SetFontTable(DefaultModeFont);
  m.Setproportionalfont(false);
  if (m.MaxColor() < 2) SetXLATTable(kTwoColourTable);
  // With this many colours the 16 standard ones are loaded twice, at 0 to 15 and at 240 to 255, so
  // colour 15 is the same as 255.
  if (m.MaxColor() > 200) {
    for (uint16_t i = 0; i < 16; ++i) {
      uint8_t r, g, b;
      EgaComponents(uint8_t(kEgaPalette[i]), r, g, b);
      Dac(i, r, g, b);
      Dac(uint16_t(240 + i), r, g, b);
    }
  }
  PaletteType p;
  p.Size = 16;
  std::copy(std::begin(kEgaPalette), std::end(kEgaPalette), p.Colors);
  // Has no effect in modes without the EGA palette flag, so the call needs no condition here.
  SetAllPalette(p);
  // The full screen with clipping on. The corners come from the mode record itself.
  SetViewPort(0, 0, int16_t(m.Maxx()), int16_t(m.Maxy()), true);
  m.SetRmwBits(FGNorm);
  m.Settransparency(0);
  m.SetJagged(false);
  m.SetPaneFillMask(255);
  g_color = 15;
  g_bkColor = 0;
  g_fillStyle = SolidFill;
  // The fill colour follows the mode's highest colour, while the drawing colour above is 15 in
  // every mode.
  g_fillColor = m.MaxColor();
}

// Reading clears the error, so a caller that needs the code twice must keep it.
int16_t GraphResult() {
  const int16_t r = g_result;
  g_result = grOk;
  return r;
}

int16_t GetMaxX() {
  return ActivePaneMode ? int16_t(ActivePaneMode.Maxx()) : 0;
}
int16_t GetMaxY() {
  return ActivePaneMode ? int16_t(ActivePaneMode.Maxy()) : 0;
}

uint16_t GetMaxColor() {
  if (!ActivePaneMode) {
    g_result = grError;
    return 0;
  }
  return ActivePaneMode.MaxColor();
}

void SetViewPort(int16_t x1, int16_t y1, int16_t x2, int16_t y2, bool clip) {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m) {
    g_result = grNoInitGraph;
    return;
  }
  // Everything is checked before anything is written, so a refused viewport leaves the old one
  // whole. With Maxx at 639, an x2 of 639 is accepted and 640 is not.
  if (x1 < 0 || y1 < 0 || x1 > x2 || y1 > y2 || x2 > int32_t(m.Maxx()) || y2 > int32_t(m.Maxy())) {
    g_result = grError;
    return;
  }
  m.Setwminx(uint16_t(x1));
  m.Setwminy(uint16_t(y1));
  m.Setwmaxx(uint16_t(x2));
  m.Setwmaxy(uint16_t(y2));
  m.Setclipped(clip);
}

void GetViewSettings(ViewPortType& vp) {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m) {
    vp = ViewPortType();
    return;
  }
  vp.x1 = int16_t(m.wminx());
  vp.y1 = int16_t(m.wminy());
  vp.x2 = int16_t(m.wmaxx());
  vp.y2 = int16_t(m.wmaxy());
  vp.Clip = m.clipped();
}

void Line(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m) return;
  // Viewport coordinates become screen coordinates in 32 bits, so points far outside do not wrap:
  // 32767 + 639 stays 33406.
  int32_t ax = x1 + m.wminx(), ay = y1 + m.wminy(), bx = x2 + m.wminx(), by = y2 + m.wminy();
  int32_t l, t, r, b;
  Bounds(l, t, r, b);
  // The whole line's pixels inside the bounds, not a line between cut and rounded end points.
  FastLineIn(ax, ay, bx, by, g_color, l, t, r, b);
}

void Rectangle(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A flat or single-point rectangle is one line; the shifted starts below would run backwards on
  // it.
  if (x1 == x2 || y1 == y2) {
    Line(x1, y1, x2, y2);
    return;
  }
  // Each side starts one pixel past the corner the side before it ended on, so every corner is
  // drawn once, which matters if pixels are combined by exclusive-or. For (0,0) to (10,5) the
  // sides run (1,0)-(10,0), (10,1)-(10,5), (9,5)-(0,5) and (0,4)-(0,0).
  Line(int16_t(x1 + 1), y1, x2, y1);
  Line(x2, int16_t(y1 + 1), x2, y2);
  Line(int16_t(x2 - 1), y2, x1, y2);
  Line(x1, int16_t(y2 - 1), x1, y1);
}

void Bar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m) return;
  // Corners may come in either order, but the clipping below needs the smaller one first.
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  int32_t ax = x1 + m.wminx(), ay = y1 + m.wminy(), bx = x2 + m.wminx(), by = y2 + m.wminy();
  int32_t l, t, r, b;
  Bounds(l, t, r, b);
  ax = std::max(ax, l);
  ay = std::max(ay, t);
  bx = std::min(bx, r);
  by = std::min(by, b);
  // A bar wholly outside the bounds ends up with its edges crossed. Returning here also keeps
  // negative values away from the unsigned casts below.
  if (ax > bx || ay > by) return;
  if (g_fillStyle == SolidFill) {
    FastBar(uint16_t(ax), uint16_t(ay), uint16_t(bx), uint16_t(by), g_fillColor);
    return;
  }
  const FillPatternType& pat = g_fillStyle == UserFill ? g_userPattern : FillPatterns[g_fillStyle];
  FastPatternBar(uint16_t(ax), uint16_t(ay), uint16_t(bx), uint16_t(by), g_fillColor, pat);
}

// The standard styles 0..11; the user style comes only from SetFillPattern.
void SetFillStyle(uint16_t style, uint16_t color) {
  // A refused style leaves the current style and colour as they were, and keeps the index into
  // FillPatterns in range.
  if (style >= UserFill) {
    g_result = grError;
    return;
  }
  g_fillStyle = style;
  g_fillColor = color;
}

void SetFillPattern(const FillPatternType& pattern, uint16_t color) {
  // Pattern and style change together, so Bar uses g_userPattern from the next call on.
  g_userPattern = pattern;
  g_fillStyle = UserFill;
  g_fillColor = color;
}

void GetFillSettings(uint16_t& style, uint16_t& color) {
  style = g_fillStyle;
  color = g_fillColor;
}

void SetColor(uint16_t color) {
  g_color = color;
}
uint16_t GetColor() {
  return g_color;
}
uint16_t GetBkColor() {
  return g_bkColor;
}

void SetPalette(uint16_t n, int16_t c) {
  const VideoInfoPtr m = ActivePaneMode;
  // MaxPalette itself is allowed: where it is 16, register 16 is the border colour, behind the 16
  // palette registers.
  if (!m || n > m.MaxPalette()) {
    g_result = grError;
    return;
  }
  // A mode without this flag ignores the request and records no error.
  if (m.EGApaletteflag()) Palette(n, uint8_t(c));
}

void SetAllPalette(const PaletteType& p) {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m) {
    g_result = grError;
    return;
  }
  if (!m.EGApaletteflag()) return;
  // The smallest of the caller's count, the array's length and the mode's registers, so neither
  // the array nor the hardware is overrun.
  const int n = std::min<int>({p.Size, kMaxColors + 1, m.MaxPalette() + 1});
  // Entries with the top bit set, such as -1, leave their register unchanged.
  for (int i = 0; i < n; ++i)
    if (!(uint8_t(p.Colors[i]) & 0x80)) Palette(uint16_t(i), uint8_t(p.Colors[i]));
}

void SetRGBPalette(int16_t n, int16_t r, int16_t g, int16_t b) {
  const VideoInfoPtr m = ActivePaneMode;
  if (!m || n < 0 || n > int16_t(m.MaxPalette())) {
    g_result = grError;
    return;
  }
  // DAC components have 6 bits, so larger values wrap: 64 becomes 0.
  if (m.RGBpaletteflag()) Dac(uint16_t(n), uint8_t(r & 63), uint8_t(g & 63), uint8_t(b & 63));
}

void GetTextSettings(TextSettingsType& ts) {
  ts = TextSettingsType();
}

void RestoreCrtMode() {
  // A lastmode__ of 255 makes this a no-op; otherwise the saved mode and page are handed back.
  if (lastmode__ != 255) ResetLastVideoMode(lastmode__, lastpage__);
}

void CloseGraph() {
  if (lastmode__ != 255) ResetLastVideoMode(lastmode__, lastpage__);
}

// Only translates the code and leaves the stored error alone, so it can take the value GraphResult
// returned. Codes without a case get a general text with their number.
String GraphErrorMsg(int16_t code) {
  const std::string n = std::to_string(code);
  switch (code) {
    case grOk:
      return "No error";
    case grNoInitGraph:
      return "(BGI) graphics not installed";
    case grNotDetected:
      return "Graphics hardware not detected";
    case grFileNotFound:
      return String("Device driver file not found (" + n + ")");
    case grInvalidDriver:
      return String("Invalid device driver file (" + n + ")");
    case grNoLoadMem:
      return "Not enough memory to load driver";
    case grNoScanMem:
      return "Out of memory in scan fill";
    case grNoFloodMem:
      return "Out of memory in flood fill";
    case grFontNotFound:
      return String("Font file not found (" + n + ")");
    case grNoFontMem:
      return "Not enough memory to load font";
    case grInvalidMode:
      return "Invalid graphics mode for selected driver";
    case grError:
      return "Graphics error";
    case grIOerror:
      return "Graphics I/O error";
    case grInvalidFont:
      return String("Invalid font file (" + n + ")");
    case grInvalidFontNum:
      return "Invalid font number";
    default:
      return String("Graphics error (" + n + ")");
  }
}

}  // namespace pane
