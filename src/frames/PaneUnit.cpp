// The frame list: linking frames with their slices, lookups, messages and user data.
#include "frames/PaneUnit.h"

#include "diag/AbortCodes.h"
#include "diag/Errorlog.h"
#include "graphics/FastGrph.h"

namespace pane {

ImageStkPtr StackPtr = nullptr;
uint16_t FrameMessage = 0;

// Its address stands for "no routine": sendmessage compares against it and skips the call.
// NilDataProc below serves the same way for terminate routines.
uint16_t NilUnitProc(ImageStkPtr, MsClickPtr) { return 0; }
uint16_t NilDataProc(ImageStkPtr, uint16_t, void*&) { return 0; }

void PaneUnitFramesInit() {
  StackPtr = nullptr;
  FrameMessage = 0;
  MaxWindowSize = 0;
  MaxWindowInit = false;
  EraseFrame = DefaultErase;
  SetFrameDropHook(nullptr);
}

void SetFrameCoords(ImageStkPtr fs, uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  // Without an active mode both limits are 0, so only the rectangle 0,0,0,0 passes. Corners are
  // inclusive, so x equal to x1 is a valid width of one pixel.
  const uint16_t maxx = ActivePaneMode ? ActivePaneMode.Maxx() : 0;
  const uint16_t maxy = ActivePaneMode ? ActivePaneMode.Maxy() : 0;
  if (x > x1 || x1 > maxx || y > y1 || y1 > maxy) abortpgm(abortcode::kFrameCoordinates);
  fs->x = x;
  fs->y = y;
  fs->x1 = x1;
  fs->y1 = y1;
}

namespace {

// The highest slice of the nearest frame below fs that is on the partial stack.
ImagePartial TopSliceBelow(ImageStkPtr fs) {
  for (ImageStkPtr f = fs->lstptr; f != nullptr; f = f->lstptr)
    if (f->IPTop != nullptr) return f->IPTop;
  return nullptr;
}

// The first slice of the nearest frame above fs that is on the partial stack.
ImagePartial FirstSliceAbove(ImageStkPtr fs) {
  for (ImageStkPtr f = fs->nxtptr; f != nullptr; f = f->nxtptr)
    if (f->IPTop != nullptr) return f->IPPtr;
  return nullptr;
}

// Keeps a frame's slices together on the partial stack, in nxtIP order upwards, at the height the
// frame has in the frame list. The neighbours are found through fs's own links, so those must be
// set first.
void LinkSlices(ImageStkPtr fs) {
  ImagePartial s = fs->IPPtr;
  if (s == nullptr) return;
  if (ImagePartial below = TopSliceBelow(fs)) {
    IPLink(s, below);
  } else if (ImagePartial above = FirstSliceAbove(fs)) {
    IPLinkUnder(s, above);
  } else {
    // No other frame has slices on the stack, so these go above whatever partials are there, or
    // start an empty stack.
    IPLink(s, IPStack);
  }
  for (ImagePartial next = s->nxtIP; next != nullptr; next = next->nxtIP) {
    IPLink(next, s);
    s = next;
  }
  // A non-nil IPTop marks the frame as being on the partial stack, which is what both neighbour
  // searches test.
  fs->IPTop = s;
}

}  // namespace

void LinkFS(ImageStkPtr fs, ImageStkPtr below) {
  fs->lstptr = below;
  fs->nxtptr = below != nullptr ? below->nxtptr : nullptr;
  if (below != nullptr) {
    below->nxtptr = fs;
  } else {
    // Linked at the bottom: the old bottom frame lies above it.
    ImageStkPtr bottom = StackPtr;
    while (bottom != nullptr && bottom->lstptr != nullptr) bottom = bottom->lstptr;
    fs->nxtptr = bottom;
  }
  if (fs->nxtptr != nullptr) fs->nxtptr->lstptr = fs;
  // Also covers the first frame: below and StackPtr are then both nil. With below nil and frames
  // present, the top stays as it was.
  if (below == StackPtr) StackPtr = fs;
  LinkSlices(fs);
}

void UnLinkFS(ImageStkPtr fs) {
  if (fs->lstptr != nullptr) fs->lstptr->nxtptr = fs->nxtptr;
  if (fs->nxtptr != nullptr) fs->nxtptr->lstptr = fs->lstptr;
  if (fs == StackPtr) StackPtr = fs->lstptr;
  // The nxtIP chain from IPPtr survives the unlinking, so the slices can still be reached through
  // the frame afterwards.
  for (ImagePartial s = fs->IPPtr; s != nullptr; s = s->nxtIP) IPUnlink(s);
  fs->IPTop = nullptr;
}

// Compares addresses only and never reads through fs, so a pointer to a frame already dropped can
// be tested.
bool FrameExist(ImageStkPtr fs) {
  if (fs == nullptr) return false;
  for (ImageStkPtr f = StackPtr; f != nullptr; f = f->lstptr)
    if (f == fs) return true;
  return false;
}

// Searches from the top down, so where frames overlap the highest shown one wins. Edges belong to
// the frame.
ImageStkPtr FindFrame(uint16_t x, uint16_t y) {
  for (ImageStkPtr f = StackPtr; f != nullptr; f = f->lstptr)
    if (f->ImageActive && f->x <= x && x <= f->x1 && f->y <= y && y <= f->y1) return f;
  return nullptr;
}

void sendmessage(ImageStkPtr fs, uint16_t msg) {
  // Set even when no routine is called; a handler reads the message here, as it is not passed as
  // an argument.
  FrameMessage = msg;
  if (FrameExist(fs) && fs->MSGCallProc != &NilUnitProc) fs->MSGCallProc(fs, nullptr);
}

// ---- User data ------------------------------------------------------------------------------

void SetUserDataArea(ImageStkPtr fs, uint16_t key, void*& data, Dataproc terminate) {
  UserRecPtr rec = nullptr;
  CGetMem(rec);
  // New records go to the front, so with a duplicate key the newest is found and dropped first,
  // and the older one then shows again.
  rec->NxtUserPtr = fs->UserDataPtr;
  rec->UserKey = key;
  rec->UserDataArea = data;
  rec->UserTerminate = terminate;
  fs->UserDataPtr = rec;
}

void GetUserDataArea(ImageStkPtr fs, uint16_t key, void*& data) {
  data = nullptr;
  // A chain that loops back on itself ends once it has gone round the whole stack.
  int budget = 0;
  // The budget is the number of frames. With three frames and a chain A, B, A, the search visits
  // A, B, A and stops.
  for (ImageStkPtr f = StackPtr; f != nullptr; f = f->lstptr) ++budget;
  for (ImageStkPtr f = fs; f != nullptr && budget-- > 0; f = f->chainedstack) {
    if (!FrameExist(f)) return;
    for (UserRecPtr r = f->UserDataPtr; r != nullptr; r = r->NxtUserPtr) {
      if (r->UserKey == key) {
        data = r->UserDataArea;
        return;
      }
    }
  }
}

namespace {

// Unlinks rec from fs's list; false when it is not there.
bool Unlink(ImageStkPtr fs, UserRecPtr rec) {
  // link points at the pointer that leads to the record, so the first record needs no special
  // case.
  for (UserRecPtr* link = &fs->UserDataPtr; *link != nullptr; link = &(*link)->NxtUserPtr) {
    if (*link == rec) {
      *link = rec->NxtUserPtr;
      return true;
    }
  }
  return false;
}

// Calls the record's terminate routine and frees it; a refusal aborts with code.
void Terminate(ImageStkPtr fs, UserRecPtr rec, uint16_t code) {
  // A non-zero result is a refusal, and it aborts before the record is freed.
  if (rec->UserTerminate != &NilDataProc &&
      rec->UserTerminate(fs, rec->UserKey, rec->UserDataArea) != 0)
    abortpgm(code);
  CFreeMem(rec);
}

void DropRecord(ImageStkPtr fs, UserRecPtr rec) {
  // The record leaves the list before its terminate routine runs, so a lookup made from that
  // routine no longer finds it.
  if (rec == nullptr || !Unlink(fs, rec)) abortpgm(abortcode::kUserDataNotFound);
  Terminate(fs, rec, abortcode::kUserDataRefused);
}

}  // namespace

void DropUserDatabykey(ImageStkPtr fs, uint16_t key) {
  UserRecPtr r = fs->UserDataPtr;
  while (r != nullptr && r->UserKey != key) r = r->NxtUserPtr;
  DropRecord(fs, r);
}

void DropUserDataArea(ImageStkPtr fs, UserRecPtr rec) { DropRecord(fs, rec); }

void DropAllUserData(ImageStkPtr fs) {
  UserRecPtr r = fs->UserDataPtr;
  fs->UserDataPtr = nullptr;
  while (r != nullptr) {
    // Terminate frees r, so its successor has to be read first.
    UserRecPtr next = r->NxtUserPtr;
    Terminate(fs, r, abortcode::kUserDataDropRefused);
    r = next;
  }
}

// The terminate routine serves as the kind of record here; keys are ignored. A nil result, not nil
// data, tells that none was found.
UserRecPtr GetfirstUserDataArea(ImageStkPtr fs, Dataproc terminate, void*& data) {
  UserRecPtr r = fs->UserDataPtr;
  while (r != nullptr && r->UserTerminate != terminate) r = r->NxtUserPtr;
  data = r != nullptr ? r->UserDataArea : nullptr;
  return r;
}

// Continues with records sharing rec's terminate routine. It reads rec, so when dropping records
// during a walk, fetch the next one first.
UserRecPtr GetnextUserDataArea(UserRecPtr rec, void*& data) {
  UserRecPtr r = rec != nullptr ? rec->NxtUserPtr : nullptr;
  while (r != nullptr && r->UserTerminate != rec->UserTerminate) r = r->NxtUserPtr;
  data = r != nullptr ? r->UserDataArea : nullptr;
  return r;
}

}  // namespace pane
