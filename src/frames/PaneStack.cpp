// Frame stack operations: making a frame over the screen, hiding and showing it, bringing it
// forward or back, and dropping it for good.
#include "diag/AbortCodes.h"
#include "diag/Errorlog.h"
#include "frames/PaneUnit.h"
#include "frames/Rects.h"
#include "graphics/FastGrph.h"

namespace pane {

Eraseproc EraseFrame = DefaultErase;

void DefaultErase(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) { FastBar(x, y, x1, y1, 7); }

namespace {

Rect RectOf(const ImageStack* fs) { return {fs->x, fs->y, fs->x1, fs->y1}; }

bool Redraws(const ImageStack* fs) { return fs->RedrawCallProc != &NilUnitProc; }

// An empty frame's place repainted: the frame's own erase routine over its rectangle, drawn
// as an update so the frames above keep theirs.
void Erase(ImageStkPtr fs) {
  PrepareForUpdate(fs);
  EraseFrame(fs->x, fs->y, fs->x1, fs->y1);
  CommitUpdate();
}

ImageStkPtr Bottom() {
  ImageStkPtr f = StackPtr;
  while (f != nullptr && f->lstptr != nullptr) f = f->lstptr;
  return f;
}

// The highest slice of below or of the nearest frame under it that has slices; nil when
// none has.
ImagePartial TopSliceAtOrBelow(ImageStkPtr below) {
  for (ImageStkPtr f = below; f != nullptr; f = f->lstptr)
    if (f->IPTop != nullptr) return f->IPTop;
  return nullptr;
}

// Moves fs in the frame list alone to just above below (nil: the bottom).
void Relink(ImageStkPtr fs, ImageStkPtr below) {
  if (fs->lstptr != nullptr) fs->lstptr->nxtptr = fs->nxtptr;
  if (fs->nxtptr != nullptr) fs->nxtptr->lstptr = fs->lstptr;
  if (fs == StackPtr) StackPtr = fs->lstptr;
  ImageStkPtr above = below != nullptr ? below->nxtptr : Bottom();
  fs->lstptr = below;
  fs->nxtptr = above;
  if (below != nullptr) below->nxtptr = fs;
  if (above != nullptr) above->lstptr = fs;
  if (below == StackPtr) StackPtr = fs;
}

// Walking up from fs meets g.
bool Above(ImageStkPtr g, ImageStkPtr fs) {
  for (ImageStkPtr f = fs->nxtptr; f != nullptr; f = f->nxtptr)
    if (f == g) return true;
  return false;
}

}  // namespace

void PushImage(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  if (StackPtr != nullptr) sendmessage(StackPtr, uint16_t(MSG_ROTATINGDOWN));
  PushRelatedImage(x, y, x1, y1);
}

void PushRelatedImage(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  ImageStkPtr fs = nullptr;
  CreateImageBuffer(fs, x, y, x1, y1);
  LinkFS(fs, StackPtr);
}

namespace {

// A shown partial above s shares pixels with it.
bool OverlappedAbove(const ImageSlice* s) {
  const Rect r{s->x, s->y, s->x1, s->y1};
  Rect o;
  for (const ImageSlice* p = s->nxtptr; p != nullptr; p = p->nxtptr)
    if (p->ImageActive && p->Imagesave != nullptr && Intersect(r, {p->x, p->y, p->x1, p->y1}, o))
      return true;
  return false;
}

// Hiding, for a frame about to be dropped: a slice that nothing above overlaps only puts its
// save-under back, since its own picture, which a hide keeps, is about to be freed.
void HideSlices(ImageStkPtr fs, bool dropping) {
  for (ImagePartial s = fs->IPPtr; s != nullptr; s = s->nxtIP) {
    if (dropping && s->ImageActive && !OverlappedAbove(s)) {
      IPPutPartial(s, s->x, s->y, s->x1, s->y1);
      s->ImageActive = false;
    } else {
      IPHideImage(s);
    }
  }
}

void Hide(ImageStkPtr fs, bool dropping) {
  if (!fs->ImageActive) return;
  HideSlices(fs, dropping);
  if (fs->emptyframe && Redraws(fs)) Erase(fs);
  fs->ImageActive = false;
  // Redraw what fs uncovered, from the lowest frame that may have been under it.
  ImageStkPtr b = Bottom();
  if (!fs->emptyframe)
    while (b != nullptr && b != fs && b->ImageActive && !Contains(RectOf(fs), RectOf(b)))
      b = b->nxtptr;
  if (b != nullptr) RefreshRedrawframe(fs, b);
}

}  // namespace

void HideImage(ImageStkPtr fs) { Hide(fs, false); }

void ShowImage(ImageStkPtr fs, uint16_t x, uint16_t y) {
  if (fs->ImageActive) return;
  // The new rectangle is checked before anything moves: past Maxx or Maxy (or past the
  // coordinate range, where the sums would wrap) is 5000.
  const uint32_t x1 = uint32_t(x) + (fs->x1 - fs->x), y1 = uint32_t(y) + (fs->y1 - fs->y);
  if (x1 > ActivePaneMode.Maxx() || y1 > ActivePaneMode.Maxy())
    abortpgm(abortcode::kFrameCoordinates);
  const Rect to{x, y, uint16_t(x1), uint16_t(y1)};
  Rect o;
  for (ImageStkPtr f = fs; f != nullptr; f = f->nxtptr)
    if (f->ImageActive && f->emptyframe && Redraws(f) && Intersect(RectOf(f), to, o)) Erase(f);
  for (ImagePartial s = fs->IPPtr; s != nullptr; s = s->nxtIP)
    IPShowImage(s, uint16_t(x + (s->x - fs->x)), uint16_t(y + (s->y - fs->y)));
  SetFrameCoords(fs, to.x, to.y, to.x1, to.y1);
  fs->ImageActive = true;
  RefreshRedrawframe(fs, fs);
}

void RotateStackImage(ImageStkPtr fs, ImageStkPtr below) {
  if (fs == below || fs->lstptr == below) return;
  ImageStkPtr ref = fs->lstptr != nullptr ? fs->lstptr : fs->nxtptr;
  if (below == StackPtr) {
    sendmessage(below, uint16_t(MSG_ROTATINGDOWN));
    sendmessage(fs, uint16_t(MSG_ROTATINGTOP));
  }
  if (fs->emptyframe) {
    ImagePartial before = IPStack;
    PrepareForUpdate(fs);
    if (IPStack != before) EraseFrame(fs->x, fs->y, fs->x1, fs->y1);  // fs is covered somewhere
    CommitUpdate();
  }
  ImagePartial p = TopSliceAtOrBelow(below);
  for (ImagePartial s = fs->IPPtr; s != nullptr; s = s->nxtIP) {
    IPRotate(s, p);
    p = s;
  }
  Relink(fs, below);
  if (fs->emptyframe) {
    fs->ImageActive = true;
    RefreshRedrawframe(fs, fs);
  } else if (ref != nullptr && Above(ref, fs)) {
    RefreshRedrawframe(fs, ref);
  } else {
    RefreshRedrawframe(fs, fs);
  }
}

void DropRelatedStackImage(ImageStkPtr fs) {
  // Dropping a frame twice would free it twice.
  if (!FrameExist(fs)) return;
  if (fs->UserDataPtr != nullptr) DropAllUserData(fs);
  Hide(fs, true);
  UnLinkFS(fs);
  DropImageBuffer(fs);
}

void DropStackImage(ImageStkPtr fs) {
  if (!FrameExist(fs)) return;
  const bool top = fs == StackPtr;
  DropRelatedStackImage(fs);
  if (top && StackPtr != nullptr) sendmessage(StackPtr, uint16_t(MSG_ROTATINGTOP));
}

}  // namespace pane
