/*
 * Joins a track and a bar into one control whose position is kept in the bar's click rectangle.
 * SliderAction turns a drag or click into a new bar rectangle, MoveSliderBar keeps it on the
 * track, shifts the pixels and writes the place back, and after that the slide callback runs, so
 * it can read the new place with GetSliderRelative. SetSliderRelative goes straight to
 * MoveSliderBar and so runs no callback. Code that holds just a click area reaches the record
 * through FindSliderFS, so DefineSliderArea has to come first.
 */
#include "menus/PaneSpec.h"

#include <algorithm>

#include "diag/Errorlog.h"
#include "events/ClickAreas.h"
#include "events/FrameMover.h"
#include "frames/IPStacks.h"
#include "input/PaneMouse.h"
#include "vmem/VirtMem.h"

namespace pane {

namespace {
// 32-bit arithmetic as the scaling is defined: products and shifts wrap, shifts to the
// right are logical, and a quotient that does not fit in 32 bits wraps instead of trapping.
int32_t Shl8(int32_t v) { return int32_t(uint32_t(v) << 8); }
int32_t Shr8(int32_t v) { return int32_t(uint32_t(v) >> 8); }
int32_t Mul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
int32_t Add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
// b must not be 0; the scaling functions test their divisors before they get here.
int32_t Div(int32_t a, int32_t b) { return int32_t(int64_t(a) / b); }
}  // namespace

// Divides the larger of span and range by the smaller, with 8 fraction bits. Range 10, span 100,
// value 5: t is 2560 and the offset 12800 >> 8 = 50. Range 300, span 100, value 150: t is 768 and
// the offset 38400 / 768 = 50. Truncation can stop one pixel short: range 7, span 100, value 7
// gives 99.
int32_t ScaleAbsolute(int32_t range, int32_t span, int32_t value) {
  if (span <= 0 || range == 0) return 0;
  if (span >= range) {
    const int32_t t = Div(Shl8(span), range);
    return Shr8(Mul(t, value));
  }
  const int32_t t = Div(Shl8(range), span);
  if (t == 0) return 0;  // only a range past 2^23 gets here: no offset to give
  return Div(Shl8(value), t);
}

int32_t ScaleRelative(int32_t range, int32_t span, int32_t position) {
  if (span <= 0 || range == 0) return 0;
  if (span >= range) {
    // The 1 makes up for the truncation in ScaleAbsolute, and the half divisor added below rounds
    // to the nearest value: offset 99 with range 7 and span 100 gives (25344 + 1830) / 3658 = 7.
    const int32_t t = Div(Shl8(span), range) + 1;
    if (t == 0) return 0;  // a negative range can make the divisor 0
    return Div(Add(Shl8(position), t / 2 + 1), t);
  }
  const int32_t t = Div(Shl8(range), span);
  // Adding 255 rounds up where ScaleAbsolute rounded down. Range 1000, span 300, value 500 gives
  // offset 150; on the way back 853 * 150 = 127950 would shift to 499 without it and gives 500
  // with it.
  return Shr8(Add(Mul(t, position), 255));
}

namespace {

struct ScreenRect {
  int32_t x, y, x1, y1;
};

// The bar's rectangle on the screen.
ScreenRect BarOnScreen(const SliderRec& sr) {
  const XYX1Y1Rec& b = sr.ms2->ms;
  return {sr.fs->x + b.x, sr.fs->y + b.y, sr.fs->x + b.x1, sr.fs->y + b.y1};
}

// One axis of MoveSliderBar: the bar's start kept inside the track; a bar longer than the
// track stays at the track's start.
int32_t KeepOnTrack(int32_t v, int32_t len, int32_t origin, uint16_t lo, uint16_t hi) {
  if (v < origin + lo) return origin + lo;
  if (v + len > origin + hi) return std::max<int32_t>(origin + hi - len, origin + lo);
  return v;
}

uint16_t ToWord(int32_t v) { return uint16_t(std::clamp<int32_t>(v, 0, 0xFFFF)); }

}  // namespace

void DefineSliderArea(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1,
                      uint16_t mx, uint16_t my, uint16_t mx1, uint16_t my1, Callproc callproc) {
  // In 32 bits: corners far to the right cannot wrap round into the frame.
  const uint32_t fx = fs->x, fy = fs->y, fx1 = fs->x1, fy1 = fs->y1;
  const bool valid = x < x1 && y < y1 && mx < mx1 && my < my1 && fx + x < fx1 && fx + x1 <= fx1 &&
                     fy + y < fy1 && fy + y1 <= fy1 && fx + mx <= fx1 && fx + mx1 <= fx1 &&
                     fy + my < fy1 && fy + my1 <= fy1;
  if (!valid) AbortError("Inavalid Slider Area Definition", 249);
  SliderPtr sr = nullptr;
  CGetMem(sr);
  sr->fs = fs;
  DefineMouseClickArea(fs, int16_t(mx), int16_t(my), int16_t(mx1), int16_t(my1), true,
                       SliderAction, MSClick);
  sr->ms1 = fs->MsPtr;
  DefineMouseClickArea(fs, int16_t(x), int16_t(y), int16_t(x1), int16_t(y1), true, SliderAction,
                       MSClick);
  sr->ms2 = fs->MsPtr;
  // Takes the pixels under the bar now, so the bar must be drawn after this call, as DrawPickList
  // does; otherwise a move would leave a copy of it behind.
  sr->ms2->IPPtr = IPGetPartialFront(fs->IPTop, uint16_t(fx + x), uint16_t(fy + y),
                                     uint16_t(fx + x1), uint16_t(fy + y1));
  sr->minX = mx;
  sr->maxX = mx1;
  sr->minY = my;
  sr->maxY = my1;
  sr->slidecallproc = callproc;
  sr->pageA1callproc = NilUnitProc;
  sr->pageA2callproc = NilUnitProc;
  sr->relatedms = nullptr;
  void* data = sr;
  SetUserDataArea(fs, kSliderUserKey, data, SliderTerminate);
}

uint16_t SliderTerminate(ImageStkPtr, uint16_t, void*& data) {
  const SliderPtr sr = static_cast<SliderPtr>(data);
  for (slidermsptr r = sr->relatedms; r != nullptr;) {
    const slidermsptr next = r->nxtms;
    CFreeMem(r);
    r = next;
  }
  CFreeMem(sr);
  data = nullptr;
  return 0;
}

SliderPtr FindSliderFS(ImageStkPtr fs, MsClickPtr ms) {
  void* data = nullptr;
  // Records are asked for by their terminate routine, so the cast below relies on SliderTerminate
  // being used for slider records alone.
  for (UserRecPtr rec = GetfirstUserDataArea(fs, SliderTerminate, data); rec != nullptr;
       rec = GetnextUserDataArea(rec, data)) {
    const SliderPtr sr = static_cast<SliderPtr>(data);
    if (sr == nullptr || sr->fs != fs) continue;
    if (ms == sr->ms1 || ms == sr->ms2) return sr;
    for (slidermsptr r = sr->relatedms; r != nullptr; r = r->nxtms)
      if (r->ms == ms) return sr;
  }
  return nullptr;
}

uint16_t SliderAction(ImageStkPtr fs, MsClickPtr ms) {
  int32_t mx = Mouse_Xcoord, my = Mouse_Ycoord;
  const SliderPtr sr = FindSliderFS(fs, ms);
  if (sr == nullptr) AbortError("Unable to locate slider information", 234);
  const ScreenRect was = BarOnScreen(*sr);
  ScreenRect bar = was;
  const ScreenRect track = {fs->x + sr->minX, fs->y + sr->minY, fs->x + sr->maxX,
                            fs->y + sr->maxY};
  if (ms == sr->ms2) {
    int16_t bx = int16_t(bar.x), by = int16_t(bar.y), bx1 = int16_t(bar.x1), by1 = int16_t(bar.y1);
    HideMouse();
    MoveFrame(bx, by, bx1, by1, int16_t(track.x), int16_t(track.y), int16_t(track.x1),
              int16_t(track.y1), 7);
    ShowMouse();
    bar = {bx, by, bx1, by1};
  } else {
    const int32_t w = bar.x1 - bar.x, h = bar.y1 - bar.y;
    if (mx < bar.x || my < bar.y) {  // before the bar
      if (sr->pageA1callproc != NilUnitProc) {
        // A page callback replaces the jump: moving the bar is left to it, and slidecallproc does
        // not run from here.
        sr->pageA1callproc(fs, sr->ms2);
        return 1;
      }
      if (mx + w > track.x1) mx = track.x1 - w;
      if (my + h > track.y1) my = track.y1 - h;
      bar = {mx, my, mx + w, my + h};
    } else {  // at or after it
      if (sr->pageA2callproc != NilUnitProc) {
        sr->pageA2callproc(fs, sr->ms2);
        return 1;
      }
      if (mx - w < track.x) mx = track.x + w;
      if (my - h < track.y) my = track.y + h;
      // The bar's lower right corner lands on the click: a bar at 100..120 clicked at 150 goes to
      // 130..150. Across the direction of travel the limits above snap it to the track.
      bar = {mx - w, my - h, mx, my};
    }
  }
  if (bar.x != was.x || bar.y != was.y || bar.x1 != was.x1 || bar.y1 != was.y1) {
    MoveSliderBar(sr, ToWord(bar.x), ToWord(bar.y));
    if (sr->slidecallproc != NilUnitProc) sr->slidecallproc(fs, sr->ms2);
  }
  return 1;
}

void MoveSliderBar(SliderPtr sr, uint16_t x, uint16_t y) {
  const ImageStkPtr fs = sr->fs;
  const ScreenRect bar = BarOnScreen(*sr);
  const int32_t w = bar.x1 - bar.x, h = bar.y1 - bar.y;
  const int32_t nx = KeepOnTrack(x, w, fs->x, sr->minX, sr->maxX);
  const int32_t ny = KeepOnTrack(y, h, fs->y, sr->minY, sr->maxY);
  const ImagePartial ip = sr->ms2->IPPtr;
  // The partial works in screen coordinates, so it is set from the frame-relative rectangle on
  // each move and follows a frame that has moved. It is linked and active just for IPMoveImage.
  IPSetCoord(ip, ToWord(bar.x), ToWord(bar.y), ToWord(bar.x1), ToWord(bar.y1));
  IPLink(ip, fs->IPTop);
  ip->ImageActive = true;
  IPMoveImage(ip, ToWord(nx), ToWord(ny));
  ip->ImageActive = false;
  IPUnlink(ip);
  sr->ms2->ms = {int16_t(nx - fs->x), int16_t(ny - fs->y), int16_t(nx - fs->x + w),
                 int16_t(ny - fs->y + h)};
}

namespace {
// The bar's free travel along each axis, as 16-bit values.
int32_t XSpan(const SliderRec& sr) {
  // A 100 pixel track with a 20 pixel bar gives 80. A picklist's bar is as wide as its track, so
  // there the result is 0 and so is the x offset.
  return uint16_t((sr.maxX - sr.minX) - (sr.ms2->ms.x1 - sr.ms2->ms.x));
}
int32_t YSpan(const SliderRec& sr) {
  return uint16_t((sr.maxY - sr.minY) - (sr.ms2->ms.y1 - sr.ms2->ms.y));
}
}  // namespace

void SetSliderRelative(SliderPtr sr, int32_t xrange, int32_t xvalue, int32_t yrange,
                       int32_t yvalue) {
  // The cap matters for picklists, whose top row may lie past the last full page: 20 entries, 5
  // rows and top 19 give the value 18, cut to the range 15.
  xvalue = std::min(xvalue, xrange);
  yvalue = std::min(yvalue, yrange);
  const int32_t dy = ScaleAbsolute(yrange, YSpan(*sr), yvalue);
  const int32_t dx = ScaleAbsolute(xrange, XSpan(*sr), xvalue);
  // Past 65535 the bar is simply at the track's end (MoveSliderBar keeps it there).
  MoveSliderBar(sr, ToWord(int32_t(sr->fs->x) + sr->minX + dx),
                ToWord(int32_t(sr->fs->y) + sr->minY + dy));
}

void GetSliderRelative(SliderPtr sr, int32_t xrange, int32_t& xvalue, int32_t yrange,
                       int32_t& yvalue) {
  yvalue = ScaleRelative(yrange, YSpan(*sr), sr->ms2->ms.y - sr->minY);
  xvalue = ScaleRelative(xrange, XSpan(*sr), sr->ms2->ms.x - sr->minX);
}

void AddSliderPageEvent(ImageStkPtr fs, MsClickPtr ms, Callproc pageA1, Callproc pageA2) {
  const SliderPtr sr = FindSliderFS(fs, ms);
  if (sr == nullptr) return;
  sr->pageA1callproc = pageA1;
  sr->pageA2callproc = pageA2;
}

void AddRelatedSliderMS(ImageStkPtr fs, MsClickPtr ms, MsClickPtr related) {
  const SliderPtr sr = FindSliderFS(fs, ms);
  if (sr == nullptr) return;
  slidermsptr r = nullptr;
  CGetMem(r);
  r->ms = related;
  // SliderTerminate frees these list records, but not the click areas they point to.
  r->nxtms = sr->relatedms;
  sr->relatedms = r;
}

}  // namespace pane
