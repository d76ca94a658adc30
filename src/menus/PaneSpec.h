// PaneSpec: sliders. A slider is a bar (thumb) that the user drags or pushes along a track
// inside a frame: two click areas of the frame (the track and, in front of it, the bar) and a
// record that links them, kept as the frame's user data (key B000h, terminate routine
// SliderTerminate) and freed with the frame. A drag moves the bar's outline with the frame
// mover; a click on the track jumps the bar there or, when the slider has page callbacks,
// pages instead. Further click areas (scroll buttons) can be tied to a slider. The bar's
// pixels move with a hidden image partial that holds what lies under the bar.
//
// The bar's position converts to and from a value in the caller's range by 8-bit fixed
// point scaling (ScaleAbsolute, ScaleRelative), as the picklists scroll by it.
#pragma once

#include <cstdint>

#include "frames/PaneUnit.h"

namespace pane {

constexpr uint16_t kSliderUserKey = 0xB000;

struct slidermsrec;
using slidermsptr = slidermsrec*;
// A further click area that leads to a slider.
struct slidermsrec {
  slidermsptr nxtms;
  MsClickPtr ms;
};

struct SliderRec;
using SliderPtr = SliderRec*;
// One slider, on the standard heap. Rectangles are relative to the frame.
struct SliderRec {
  ImageStkPtr fs;  // the frame that holds the slider
  MsClickPtr ms1;  // the track's click area
  MsClickPtr ms2;  // the bar's: its rectangle is the bar's place, its IPPtr what lies under it
  slidermsptr relatedms;
  uint16_t minX, maxX, minY, maxY;  // the track; the bar keeps inside it
  Callproc slidecallproc;           // after the bar moved by a drag or a jump
  Callproc pageA1callproc;          // a click on the track before the bar; NilUnitProc: jump
  Callproc pageA2callproc;          // a click at or after the bar; NilUnitProc: jump
};

// Makes a slider with the bar (x, y)-(x1, y1) on the track (mx, my)-(mx1, my1), both
// frame-relative. Rectangles that are empty or reach outside the frame abort with 249.
void DefineSliderArea(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1,
                      uint16_t mx, uint16_t my, uint16_t mx1, uint16_t my1, Callproc callproc);
// The user data terminate routine: frees the related list and the record; 0.
uint16_t SliderTerminate(ImageStkPtr fs, uint16_t key, void*& data);
// fs's slider that ms belongs to (track, bar or related area), nil when none.
SliderPtr FindSliderFS(ImageStkPtr fs, MsClickPtr ms);
// The callback of track and bar: drag, jump or page; 1. An area of no slider aborts with 234.
uint16_t SliderAction(ImageStkPtr fs, MsClickPtr ms);
// Moves the bar's upper left corner to (x, y) (screen), kept inside the track.
void MoveSliderBar(SliderPtr sr, uint16_t x, uint16_t y);

// A value within range as a pixel offset within span (0 when span <= 0 or range = 0).
int32_t ScaleAbsolute(int32_t range, int32_t span, int32_t value);
// A pixel offset within span as a value within range (0 when span <= 0 or range = 0).
int32_t ScaleRelative(int32_t range, int32_t span, int32_t position);

// Places the bar for the values (each at most its range); no callback runs.
void SetSliderRelative(SliderPtr sr, int32_t xrange, int32_t xvalue, int32_t yrange,
                       int32_t yvalue);
// Reads the values from the bar's place.
void GetSliderRelative(SliderPtr sr, int32_t xrange, int32_t& xvalue, int32_t yrange,
                       int32_t& yvalue);
// The page callbacks of the slider that (fs, ms) finds; nothing when none.
void AddSliderPageEvent(ImageStkPtr fs, MsClickPtr ms, Callproc pageA1, Callproc pageA2);
// Ties related to the slider that (fs, ms) finds; nothing when none.
void AddRelatedSliderMS(ImageStkPtr fs, MsClickPtr ms, MsClickPtr related);

}  // namespace pane
