// Update transactions, image buffers (a frame's record and its bands), moving a frame's
// rectangle, and the redraw of frames that a change uncovered.
#include <algorithm>

#include "diag/AbortCodes.h"
#include "diag/Errorlog.h"
#include "frames/PaneUnit.h"
#include "frames/Rects.h"
#include "graphics/FastGrph.h"
#include "platform/core/Memory.h"

namespace pane {

int32_t MaxWindowSize = 0;
bool MaxWindowInit = false;

namespace {
FrameDropHook FrameDropped = nullptr;  // who follows the frames, told of each one freed
}  // namespace

void SetFrameDropHook(FrameDropHook hook) { FrameDropped = hook; }

namespace {

Rect RectOf(const ImageStack* fs) { return {fs->x, fs->y, fs->x1, fs->y1}; }

// The partial a prepare of fs stops at: its highest slice. A frame off the stacks has none;
// its update then covers nothing and only keeps the cursor off the rectangle.
ImagePartial UpdateStop(ImageStkPtr fs) { return fs->IPTop != nullptr ? fs->IPTop : IPStack; }

}  // namespace

void PrepareForUpdate(ImageStkPtr fs) {
  ImagePartial stop = UpdateStop(fs);
  if (stop != nullptr) IPPreparePartial(stop, fs->x, fs->y, fs->x1, fs->y1);
}

void PrepareForPartialUpdate(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ImagePartial stop = UpdateStop(fs);
  if (stop == nullptr) return;
  // Only the frame's own pixels take part: the rectangle is cut to it. One outside the frame
  // covers nothing of it; its update only keeps the cursor off.
  Rect r;
  if (!Intersect({x, y, x1, y1}, RectOf(fs), r)) {
    r = {x, y, x1, y1};
    stop = IPStack;
  }
  IPPreparePartial(stop, r.x, r.y, r.x1, r.y1);
}

void CommitUpdate() { IPCommitUpdate(); }

bool coveredabove(ImageStkPtr fs) {
  for (ImageStkPtr g = fs->nxtptr; g != nullptr; g = g->nxtptr)
    if (g->ImageActive && Contains(RectOf(g), RectOf(fs))) return true;
  return false;
}

bool FramesOverlapped(ImageStkPtr fs1, ImageStkPtr fs2) {
  uint16_t ox, oy, ox1, oy1;
  return OverLapArea(fs1->x, fs1->y, fs1->x1, fs1->y1, fs2->x, fs2->y, fs2->x1, fs2->y1, ox, oy,
                     ox1, oy1);
}

namespace {

void MarkRedraw(ImageStkPtr ref, ImageStkPtr begin) {
  for (ImageStkPtr f = begin; f != nullptr; f = f->nxtptr) {
    if (!f->RedrawFlag && f->ImageActive && f->RedrawCallProc != &NilUnitProc &&
        FramesOverlapped(f, ref) && !coveredabove(f)) {
      f->RedrawFlag = true;
      MarkRedraw(f, f);
    }
  }
}

}  // namespace

void RefreshRedrawframe(ImageStkPtr fs, ImageStkPtr start) {
  for (ImageStkPtr f = start; f != nullptr; f = f->nxtptr) f->RedrawFlag = false;
  MarkRedraw(fs, start);
  for (ImageStkPtr f = start; f != nullptr; f = f->nxtptr)
    if (f->RedrawFlag) f->RedrawCallProc(f, nullptr);
}

void SetFSIPCoords(ImageStkPtr fs, uint16_t x, uint16_t y) {
  // A corner that would carry the rectangle past the coordinate range leaves the screen too;
  // checked before anything is changed, since the sums below would wrap.
  if (uint32_t(x) + (fs->x1 - fs->x) > 0xFFFFu || uint32_t(y) + (fs->y1 - fs->y) > 0xFFFFu)
    abortpgm(abortcode::kFrameCoordinates);
  const uint16_t x1 = uint16_t(x + (fs->x1 - fs->x)), y1 = uint16_t(y + (fs->y1 - fs->y));
  if (x1 > ActivePaneMode.Maxx() || y1 > ActivePaneMode.Maxy())
    abortpgm(abortcode::kFrameCoordinates);
  for (ImagePartial s = fs->IPPtr; s != nullptr; s = s->nxtIP) {
    const uint16_t sx = uint16_t(x + (s->x - fs->x)), sy = uint16_t(y + (s->y - fs->y));
    IPSetCoord(s, sx, sy, uint16_t(sx + (s->x1 - s->x)), uint16_t(sy + (s->y1 - s->y)));
  }
  SetFrameCoords(fs, x, y, x1, y1);
}

void MoveStackImage(ImageStkPtr fs, uint16_t x, uint16_t y) {
  if (x == fs->x && y == fs->y) return;
  sendmessage(fs, uint16_t(MSG_MOVESTART));
  if (fs->ImageActive) {
    HideImage(fs);
    ShowImage(fs, x, y);
  } else {
    SetFSIPCoords(fs, x, y);
  }
  sendmessage(fs, uint16_t(MSG_MOVEFINISH));
}

// ---- Image buffers --------------------------------------------------------------------------

namespace {

// The largest size of which two blocks fit in the Pane heap at once, measured with everything
// paged out that can be.
void MeasureMaxWindowSize() {
  MaxWindowInit = true;
  PushVPlevel();
  VMPageOut(268435455);
  // An even size: a block is taken rounded up to one, and an odd one would not fit.
  const int32_t m1 = VMMaxavail() & ~int32_t(1);
  VirtualPtr block = nullptr;
  VPGetMem(block, m1);
  VPUse(block);
  const int32_t m2 = VMMaxavail();
  VPUnUse(block);
  VPFreeMem(block);
  PopVPlevel();
  const int32_t s = std::max(m1 / 2, m2);
  if (MaxWindowSize == 0 || MaxWindowSize > s) MaxWindowSize = s;
  if (MaxWindowSize < 4096) MaxWindowSize = 4096;
}

}  // namespace

ImagePartial SliceImagePartials(ImagePartial next, uint16_t x, uint16_t y, uint16_t x1,
                                uint16_t y1) {
  const std::vector<Rect> bands = Bands({x, y, x1, y1}, MaxWindowSize, [](const Rect& r) {
    return BigImageSize(r.x, r.y, r.x1, r.y1);
  });
  // The lowest band first, each holding the screen under it as it is made.
  for (auto b = bands.rbegin(); b != bands.rend(); ++b) {
    ImagePartial p = nullptr;
    IPCreatePartial(p, b->x, b->y, b->x1, b->y1);
    p->nxtIP = next;
    next = p;
  }
  return next;
}

void CreateImageBuffer(ImageStkPtr& fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  CGetMem(fs);
  SetFrameCoords(fs, x, y, x1, y1);
  const int16_t maxx = int16_t(ActivePaneMode.Maxx()), maxy = int16_t(ActivePaneMode.Maxy());
  fs->nxtptr = fs->lstptr = nullptr;
  fs->signature = int32_t(PeekD(memmap::kBiosDataSeg, 0x6C));
  fs->FrameActive = 0;
  fs->movable = true;
  fs->movecallproc = nullptr;
  fs->iconframe = nullptr;
  fs->iconcolor = 0;
  fs->emptyframe = false;
  fs->autorotate = true;
  fs->RestrictMoveF = {0, 0, maxx, maxy};
  fs->MinMaxStretch = {0, 0, maxx, maxy};
  fs->Resizecallproc = NilUnitProc;
  fs->ImageActive = true;
  fs->relatedstack = nullptr;
  fs->relatedmsclick = nullptr;
  fs->relatedsignate = 0;
  fs->chainedstack = nullptr;
  fs->chainedmsclick = nullptr;
  fs->IPPtr = fs->IPTop = nullptr;
  fs->keyPtr = nullptr;
  fs->MsPtr = nullptr;
  fs->MsClickCount = 0;
  fs->fschangePtr = nullptr;
  fs->UserDataPtr = nullptr;
  fs->RedrawCallProc = NilUnitProc;
  fs->RedrawFlag = false;
  fs->MSGCallProc = NilUnitProc;
  if (!MaxWindowInit) MeasureMaxWindowSize();
  fs->IPPtr = SliceImagePartials(nullptr, x, y, x1, y1);
}

void DropImageBuffer(ImageStkPtr fs) {
  if (fs->UserDataPtr != nullptr) DropAllUserData(fs);
  if (fs->fschangePtr != nullptr) {
    CFreeMem(fs->fschangePtr);
    fs->fschangePtr = nullptr;
  }
  for (ImagePartial s = fs->IPPtr; s != nullptr;) {
    ImagePartial next = s->nxtIP;
    IPDropImage(s);
    s = next;
  }
  fs->IPPtr = fs->IPTop = nullptr;
  for (moveptr m = fs->movecallproc; m != nullptr;) {
    moveptr next = m->nxtmove;
    CFreeMem(m);
    m = next;
  }
  fs->movecallproc = nullptr;
  // The events side gives back its click areas, local key clicks with their capture keys and
  // the pending record (which would otherwise run for a frame that is gone), and forgets it.
  if (FrameDropped != nullptr) FrameDropped(fs);
  CFreeMem(fs);
}

}  // namespace pane
