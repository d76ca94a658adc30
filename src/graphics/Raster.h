// Raster: the drawing code the display drivers share. A `Surface` is one display page of
// video memory as bit planes (four for 16 colours, one for two colours), row by row; the
// routines below are the drivers' slot routines over it. Every access is cut to the surface
// (the screen of the mode), so no coordinate reaches memory outside the page.
#pragma once

#include <cstdint>

#include "graphics/PGIDriver.h"

namespace pane {

struct Surface {
  int planes = 0;
  int width = 0, height = 0;      // pixels
  uint32_t bpl = 0;               // bytes per row
  uint8_t* base[4] = {};          // the page's first byte in each plane
  uint32_t room = 0;              // bytes reachable from each base
  uint32_t interleave = 1;        // rows per bank cycle: 1 linear, 2 CGA, 4 Hercules
  uint32_t bank = 0;              // distance between banks of interleaved rows
  const uint8_t* xlat = nullptr;  // two-colour translation table, nullptr for none

  uint32_t RowOffset(int y) const {
    return interleave == 1 ? uint32_t(y) * bpl
                           : (uint32_t(y) % interleave) * bank + (uint32_t(y) / interleave) * bpl;
  }
  uint8_t* Row(int p, int y) const { return base[p] + RowOffset(y); }
  // The byte each plane gets for a colour: a plane bit of the colour spread over 8 pixels, or
  // in two colours the colour's pattern byte.
  void Colour(uint16_t c, uint8_t out[4]) const;
  // Cuts the height to the rows that lie inside the room; false when none is left.
  bool Fit();
  bool Same(const Surface& o) const { return base[0] == o.base[0]; }
};

// The saved pixels under the drawn mouse cursor: three bytes of each plane, 16 rows.
struct CursorSave {
  bool drawn = false;
  FarPtr mode;
  uint32_t pageOffset = 0;
  int col = 0, top = 0;
  uint8_t bytes[4][16][3] = {};
};

// The surface of the active page as a driver last made it, and what it was made from: the
// primitives reuse it while the mode record, its mode number and active page and the video
// memory stay the same (the translation table is taken afresh each time).
struct Painter {
  bool made = false, ok = false;
  uint32_t record = 0;  // linear address of the mode record
  int16_t modeNumber = 0;
  uint16_t activePage = 0;
  const uint8_t* memory = nullptr;
  Surface surface;
};

// A driver's own variables.
struct DriverState {
  FarPtr videoTable;
  bool hasXlat = false;
  uint8_t xlat[16] = {};
  int16_t chip = 0, memsize = 0;
  CursorSave cursor;
  Painter painter;
};

// The drawing surface of the mode's active page (with the driver's translation table).
bool ActiveSurface(const DriverFamily& f, VideoInfoPtr mode, Surface& s);

// Pixel operations, cut to the surface.
uint8_t Combine(uint8_t d, uint8_t v, uint8_t mask, uint16_t rmw);
// Row y from xa to xb: where the pattern bit is 1 the ink colour bytes, where it is 0 and the
// transparency bit is 1 the background colour bytes, in the write mode.
void RasterSpan(const Surface& s, int y, int xa, int xb, const uint8_t ink[4], uint8_t pat,
                uint8_t transp, const uint8_t bg[4], uint16_t rmw);
// The rectangle (xa, ya)-(xb, yb) filled with the colour bytes, replacing what was there.
void RasterBar(const Surface& s, int xa, int ya, int xb, int yb, const uint8_t ink[4]);
void RasterPixel(const Surface& s, int x, int y, const uint8_t cb[4], uint16_t rmw);
// Reads w bits from bit bx of a row of rowBits bits into out (left-aligned, ceil(w/8) bytes,
// bits past the row and past w are 0).
void GetBits(const uint8_t* row, int rowBits, int bx, int w, uint8_t* out);
// Writes w left-aligned bits at bit bx of a row of rowBits bits, cut at the row's end.
void PutBits(uint8_t* row, int rowBits, int bx, int w, const uint8_t* in, uint16_t rmw, bool inv);

// The slot routines every driver family uses.
void RSetXLATTable(const DriverFamily& f, DriverCall& c);
void RSetVideoTable(const DriverFamily& f, DriverCall& c);
void RForceChip(const DriverFamily& f, DriverCall& c);
void RBigImageSize(const DriverFamily& f, DriverCall& c);
void RFastLine(const DriverFamily& f, DriverCall& c);
void RPutpixs(const DriverFamily& f, DriverCall& c);
void RGetBitI(const DriverFamily& f, DriverCall& c);
void RPutbiti(const DriverFamily& f, DriverCall& c);
void RExtractIMG(const DriverFamily& f, DriverCall& c);
void ROverlayIMG(const DriverFamily& f, DriverCall& c);
void RCopyIMG(const DriverFamily& f, DriverCall& c);
void RGetIMGPart(const DriverFamily& f, DriverCall& c);
void RPutIMGPart(const DriverFamily& f, DriverCall& c);
void RCycleIMG(const DriverFamily& f, DriverCall& c);
void RSwapScreenIMG(const DriverFamily& f, DriverCall& c);
void RSwapIMGParts(const DriverFamily& f, DriverCall& c);
void RPaneWrtChar(const DriverFamily& f, DriverCall& c);
void RMCursorOff(const DriverFamily& f, DriverCall& c);
void RMCursorOn(const DriverFamily& f, DriverCall& c);
void RMSetPos(const DriverFamily& f, DriverCall& c);
void RMoveVideoPixels(const DriverFamily& f, DriverCall& c);
void RFastBar(const DriverFamily& f, DriverCall& c);
void RFastPatternBar(const DriverFamily& f, DriverCall& c);
// Fills the routine table of a family with the shared routines (InitVideoMode is its own).
void FillSharedRoutines(DriverFamily& f);

}  // namespace pane
