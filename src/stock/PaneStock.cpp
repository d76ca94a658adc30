// The stock pieces: settings, shadow box and quick frame, square buttons, text.
#include <algorithm>

#include "events/ClickAreas.h"
#include "frames/IPStacks.h"
#include "graphics/PGraph.h"
#include "stock/PaneStock.h"
#include "text/PaneText.h"

namespace pane {

namespace {
// Draws the stock frames, raised buttons and two-tone text in screen coordinates, from settings
// held in globals that PaneStockInit resets. A frame is fitted to the screen, pushed and then
// painted by ShadowBox inside an update. A button is drawn into its frame and then registered as a
// click area; PressSquareButton and ReleaseSquareButton later work out its screen rectangle from
// that frame and area and move its face by one pixel. Text is measured in the current font, placed
// by PlacePaneText and drawn in the current colour.
constexpr FillPatternType kChecker = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};

// The square button's colours.
constexpr uint16_t ButtonLightColor = 15;  // light edges
constexpr uint16_t ButtonDarkColor = 8;    // dark edges
constexpr uint16_t ButtonFaceColor = 7;
constexpr uint16_t ButtonEdgeColor = 0;  // outline
constexpr uint16_t ButtonPictColor = 0;
constexpr uint16_t ButtonTextColor = 0;

fontptr EasyFont;
}  // namespace

// The values are positional and must stay in the order of the fields of PaneConstants.
const PaneConstants kDefaultPG = {
    15, 15, kChecker, true, true, SolidFill,          // background
    15, 0, kChecker, false, SolidFill,                // shadow box
    NilPtr, false, 15, 0, true, 0, 7, 15, 15, 0, 18,  // kept for programs
};
// Differs from kDefaultPG only in the last row: 7, 15 become 15, 0 and the final 18 becomes 25.
const PaneConstants kDefaultHERC_PG = {
    15, 15, kChecker, true, true, SolidFill,
    15, 0, kChecker, false, SolidFill,
    NilPtr, false, 15, 0, true, 0, 15, 0, 15, 0, 25,
};
// The set the drawing code reads. EasyPane copies HERC_PG over it on two-colour modes, so changes
// made to PG before that are lost there.
PaneConstants PG = kDefaultPG;
PaneConstants HERC_PG = kDefaultHERC_PG;

FillPatternType gridfill = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
bool beepstatus = true;
uint16_t BeepDivisor = 1;
bool PressButtonFlag = true;

void FitSpan(uint16_t& start, uint16_t& extent, uint16_t max) {
  // In 32 bits: a start and extent whose sum passes 65535 are still a span past the screen.
  int32_t from = start;
  int32_t end = from + extent;
  if (end > max) {
    // Moves the span back by its overshoot, but not past 0. Start 600 and extent 100 with max 639
    // end at 700, so the start becomes 539.
    from = std::max<int32_t>(from - (end - max), 0);
    end = max;
  }
  start = uint16_t(from);
  // The extent goes back as the end coordinate, not as a length: 639 in the example above.
  extent = uint16_t(end);
}

// On return w and h hold the right and bottom coordinates, ready for calls that take two corners.
void FitFrame(uint16_t& x, uint16_t& y, uint16_t& w, uint16_t& h) {
  FitSpan(x, w, uint16_t(GetMaxX()));
  FitSpan(y, h, uint16_t(GetMaxY()));
}

void ShadowBox(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ViewPortType vp;
  GetViewSettings(vp);
  // Makes the coordinates absolute and turns clipping off; the caller's viewport and colour are
  // put back at the end.
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
  const uint16_t color = GetColor();
  if (PG.ShadowUserPattern)
    SetFillPattern(PG.ShadowFillPattern, PG.ShadowColor);
  else
    SetFillStyle(PG.ShadowFillStyle, PG.ShadowColor);
  Bar(int16_t(x), int16_t(y + 1), int16_t(x1 - 2), int16_t(y1 - 3));
  SetColor(PG.ShadowBorderColor);
  // The box stops two pixels short of x1 and y1; the four lines below fill that strip with the
  // shadow, starting one and two pixels in so that it looks offset.
  Rectangle(int16_t(x), int16_t(y), int16_t(x1 - 2), int16_t(y1 - 2));
  const uint16_t s = PG.ShadowBorderColor;
  FastLine(uint16_t(x + 1), uint16_t(y1 - 1), x1, uint16_t(y1 - 1), s);
  FastLine(uint16_t(x + 2), y1, x1, y1, s);
  FastLine(uint16_t(x1 - 1), uint16_t(y + 1), uint16_t(x1 - 1), y1, s);
  FastLine(x1, uint16_t(y + 2), x1, y1, s);
  SetColor(color);
  // The caller's viewport goes back as it was, into the mode record itself.
  if (const VideoInfoPtr m = ActivePaneMode) {
    m.Setwminx(uint16_t(vp.x1));
    m.Setwminy(uint16_t(vp.y1));
    m.Setwmaxx(uint16_t(vp.x2));
    m.Setwmaxy(uint16_t(vp.y2));
    m.Setclipped(vp.Clip);
  }
}

namespace {
// The light and dark edges of a raised button.
void ButtonRelief(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  FastLine(uint16_t(x + 1), uint16_t(y + 1), uint16_t(x1 - 1), uint16_t(y + 1), ButtonLightColor);
  FastLine(uint16_t(x + 1), uint16_t(y + 1), uint16_t(x + 1), uint16_t(y1 - 1), ButtonLightColor);
  // The dark edges come after the light ones and take over the two corner pixels they share, at
  // the lower left and the upper right.
  FastLine(uint16_t(x + 1), uint16_t(y1 - 1), uint16_t(x1 - 1), uint16_t(y1 - 1), ButtonDarkColor);
  FastLine(uint16_t(x + 2), uint16_t(y1 - 2), uint16_t(x1 - 1), uint16_t(y1 - 2), ButtonDarkColor);
  FastLine(uint16_t(x1 - 1), uint16_t(y + 1), uint16_t(x1 - 1), uint16_t(y1 - 1), ButtonDarkColor);
  FastLine(uint16_t(x1 - 2), uint16_t(y + 2), uint16_t(x1 - 2), uint16_t(y1 - 1), ButtonDarkColor);
}
}  // namespace

// The outline lies on the rectangle itself and the relief starts one pixel inside it, so neither
// overwrites the other.
void DrawSquareButton(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  FastBar(x, y, x1, y1, ButtonFaceColor);
  FastRect(x, y, x1, y1, ButtonEdgeColor);
  ButtonRelief(x, y, x1, y1);
}

void QuickFrame(ImageStkPtr& fs, uint16_t x, uint16_t y, uint16_t w, uint16_t h) {
  SetViewPort(0, 0, GetMaxX(), GetMaxY(), false);
  FitFrame(x, y, w, h);
  // From here w and h are the lower right corner, as FitFrame left them.
  PushImage(x, y, w, h);
  fs = StackPtr;
  PrepareForUpdate(fs);
  SetColor(15);
  ShadowBox(x, y, w, h);
  // ShadowBox has put colour 15 back; this leaves 0 current for what the caller draws next.
  SetColor(0);
  CommitUpdate();
}

namespace {
struct ButtonRect {
  uint16_t x, y, x1, y1;
};
// The button of a click area, on the screen.
ButtonRect ButtonOf(ImageStkPtr fs, MsClickPtr ms) {
  // Click areas are kept relative to their frame: an area from 5 to 45 in a frame at 100 lies at
  // 105 to 145.
  return {uint16_t(fs->x + ms->ms.x), uint16_t(fs->y + ms->ms.y), uint16_t(fs->x + ms->ms.x1),
          uint16_t(fs->y + ms->ms.y1)};
}
// Shifts the top partial's rectangle by d pixels both ways.
void ShiftTopPartial(int d) {
  // Changing the coordinates of the saved piece makes the following pop put it back d pixels away,
  // so a button's content moves without being drawn again.
  IPSetCoord(IPStack, uint16_t(IPStack->x + d), uint16_t(IPStack->y + d), uint16_t(IPStack->x1 + d),
             uint16_t(IPStack->y1 + d));
}
}  // namespace

void PressSquareButton(ImageStkPtr fs, MsClickPtr ms) {
  const ButtonRect b = ButtonOf(fs, ms);
  PrepareForPartialUpdate(fs, b.x, b.y, b.x1, b.y1);
  // Paints over both rings of the relief before the face is saved, or the raised edges would move
  // along with it.
  FastRect(uint16_t(b.x + 1), uint16_t(b.y + 1), uint16_t(b.x1 - 1), uint16_t(b.y1 - 1), ButtonFaceColor);
  FastRect(uint16_t(b.x + 2), uint16_t(b.y + 2), uint16_t(b.x1 - 2), uint16_t(b.y1 - 2), ButtonFaceColor);
  // Leaves out the last inner row and column, so the shifted piece still fits within the outline:
  // on a button from 0 to 40, pixels 1 to 38 land on 2 to 39.
  IPPushImage(uint16_t(b.x + 1), uint16_t(b.y + 1), uint16_t(b.x1 - 2), uint16_t(b.y1 - 2));
  ShiftTopPartial(1);
  IPPopImage();
  // Dark lines at the left and top, where the light ones were, make the button look sunken.
  FastLine(uint16_t(b.x + 1), uint16_t(b.y + 1), uint16_t(b.x + 1), uint16_t(b.y1 - 1), ButtonDarkColor);
  FastLine(uint16_t(b.x + 1), uint16_t(b.y + 1), uint16_t(b.x1 - 1), uint16_t(b.y + 1), ButtonDarkColor);
  CommitUpdate();
}

void ReleaseSquareButton(ImageStkPtr fs, MsClickPtr ms) {
  const ButtonRect b = ButtonOf(fs, ms);
  PrepareForPartialUpdate(fs, b.x, b.y, b.x1, b.y1);
  // Takes the face from where PressSquareButton put it. Each release must follow one press, or the
  // content drifts a pixel up and left.
  IPPushImage(uint16_t(b.x + 2), uint16_t(b.y + 2), uint16_t(b.x1 - 1), uint16_t(b.y1 - 1));
  ShiftTopPartial(-1);
  IPPopImage();
  // Redrawn last, since the face moved back covers the places of the raised edges.
  ButtonRelief(b.x, b.y, b.x1, b.y1);
  CommitUpdate();
}

namespace {
// Draws a button into fs over the relative rectangle, with its content, inside an update,
// and makes it clickable.
template <class Content>
void DefineSquareButton(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1,
                        Callproc callproc, Content content) {
  const uint16_t X = uint16_t(fs->x + x), Y = uint16_t(fs->y + y), X1 = uint16_t(fs->x + x1),
                 Y1 = uint16_t(fs->y + y1);
  PrepareForPartialUpdate(fs, X, Y, X1, Y1);
  DrawSquareButton(X, Y, X1, Y1);
  // The content gets the button's upper left screen corner and draws over the finished face,
  // before the commit.
  content(X, Y);
  CommitUpdate();
  // Registered with the relative coordinates, which ButtonOf adds to the frame's position later.
  DefineMouseClickArea(fs, x, y, x1, y1, true, callproc, MSClick);
}
}  // namespace

void DefineSquareButtonClick(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1,
                             uint16_t px, uint16_t py, std::span<const uint8_t> pict,
                             Callproc callproc) {
  DefineSquareButton(fs, x, y, x1, y1, callproc, [&](uint16_t X, uint16_t Y) {
    Putpict(uint16_t(X + px), uint16_t(Y + py), pict, ButtonPictColor);
  });
}

void DefineSquareButtonText(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1,
                            uint16_t tx, uint16_t ty, std::string_view text, Callproc callproc) {
  DefineSquareButton(fs, x, y, x1, y1, callproc, [&](uint16_t X, uint16_t Y) {
    ShiftText(int16_t(X + tx), int16_t(Y + ty), ButtonLightColor, ButtonTextColor, text);
  });
}

void ShiftText(int16_t x, int16_t y, uint16_t color1, uint16_t color2, std::string_view text) {
  // The first colour is drawn one pixel to the right and the second over it, so the first remains
  // as an edge. The second stays the current colour.
  SetColor(color1);
  OutPaneTextXY(int16_t(x + 1), y, text);
  SetColor(color2);
  OutPaneTextXY(x, y, text);
}

// Plain arithmetic on the metrics and width function passed in, with no graphics state read. skip
// counts the leading characters to leave out, and empty means that nothing is to be drawn.
PanePlacedText PlacePaneText(int16_t x, int16_t y, std::string_view text, uint16_t horiz,
                             uint16_t vert, const PaneTextMetrics& m,
                             uint16_t (*charWidth)(uint8_t)) {
  PanePlacedText p;
  int32_t px = x, py = y;
  if (horiz == CenterText || horiz == RightText) {
    const int32_t w = horiz == CenterText ? m.textWidth / 2 : m.textWidth;
    // Leading characters are dropped until the rest starts on the screen: x 10, right aligned,
    // width 40 and characters 8 wide start at -30, so four are skipped and px becomes 2.
    px -= w;
    while (px < 0 && p.skip < text.size()) px += charWidth(uint8_t(text[p.skip++]));
    if (px < 0) p.empty = true;  // every character lies left of the screen
  }
  if (vert == BottomText || vert == CenterText) {
    int32_t off = m.base;
    if (vert == CenterText) {
      // Top + Base / 2, rounded half away from zero.
      const int32_t twice = 2 * int32_t(m.top) + m.base;
      // With top 2 and base 9, twice is 13 and off 7; with top -11 it is -13 and off -7.
      off = twice >= 0 ? (twice + 1) / 2 : -((-twice + 1) / 2);
    }
    // Text that would start above the screen is dropped whole; there is no trimming by rows.
    if (py - off < 0)
      p.empty = true;
    else
      py -= off;
  }
  p.x = int16_t(px);
  p.y = int16_t(py);
  return p;
}

void OutPaneTextXY(int16_t x, int16_t y, std::string_view text) {
  const uint16_t color = GetColor(), bk = GetBkColor();
  TextSettingsType ts;
  GetTextSettings(ts);
  const PaneTextMetrics m{PaneTextWidth(text), PaneCharTop(), PaneCharBase()};
  const PanePlacedText p = PlacePaneText(x, y, text, ts.Horiz, ts.Vert, m, PaneCharWidth);
  if (p.empty) return;
  // skip is at most the text's length, so the substr stays in range.
  OutPGTextXY(uint16_t(p.x), uint16_t(p.y), color, bk, text.substr(p.skip));
}

void SetEasyFont(fontptr font) { EasyFont = font; }
fontptr GetEasyFont() { return EasyFont; }

void PaneStockInit() {
  PG = kDefaultPG;
  HERC_PG = kDefaultHERC_PG;
  // Repeats the initial value given at the definition; the two must be changed together, or a
  // later start-up begins with another pattern.
  gridfill = {0xFF, 0x88, 0x88, 0x88, 0xFF, 0x88, 0x88, 0x88};
  beepstatus = true;
  BeepDivisor = 1;
  PressButtonFlag = true;
  EasyFont = NilPtr;
}

}  // namespace pane
