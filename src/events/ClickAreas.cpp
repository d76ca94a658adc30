#include "events/ClickAreas.h"

#include <bitset>

#include "diag/AbortCodes.h"
#include "diag/Errorlog.h"
#include "events/EventTargets.h"
#include "input/PaneIntr.h"
#include "vmem/VirtMem.h"

namespace pane {

KeyClickPtr KeyStackPtr = nullptr;
KeyClickPtr SuspendKeyStk = nullptr;
uint16_t mousebuttondefault = 1;

namespace {

// An area and the image partials it owns.
void FreeArea(MsClickPtr ms) {
  // Comes before the free so that event targets still holding this address forget it before the
  // memory can be reused.
  EventAreaDropped(ms);
  for (ImagePartial ip = ms->IPPtr; ip != nullptr;) {
    // The link is read first because ip may not be touched once it has been dropped.
    const ImagePartial next = ip->nxtIP;
    IPDropPartial(ip);
    ip = next;
  }
  CFreeMem(ms);
}

// Links a new key click into the list at its place in descending order of key code, in front
// of the first record whose code is not greater, and registers its key.
void LinkKeyClick(KeyClickPtr& head, ImageStkPtr fs, MsClickPtr ms, uint16_t keycode,
                  bool repeatkey, Callproc callproc) {
  KeyClickPtr kc = nullptr;
  CGetMem(kc);
  kc->keycode = keycode;
  kc->entrycallproc = callproc;
  kc->fs = fs;
  kc->ms = ms;
  // Walking the links rather than the records lets one assignment insert at the head, in the
  // middle or at the end. With codes 9, 5, 2 a new 5 stops at the old 5 and goes in front of it.
  KeyClickPtr* at = &head;
  while (*at != nullptr && (*at)->keycode > keycode) at = &(*at)->nextkeyclick;
  kc->nextkeyclick = *at;
  *at = kc;
  if (keycode != 0) AddCaptureKey(keycode, repeatkey, NilKeyCallProc);
}

// A key click with code 0 never registered a capture key, so it gives none back: another
// registration of code 0 is not its to take.
void FreeKeyClick(KeyClickPtr kc) {
  if (kc->keycode != 0) DeleteCaptureKey(kc->keycode);
  CFreeMem(kc);
}

bool NumberTaken(ImageStkPtr fs, uint16_t n) {
  for (MsClickPtr ms = fs->MsPtr; ms != nullptr; ms = ms->nextmsclick)
    if (ms->ClickNumber == n) return true;
  return false;
}

uint16_t NextNumber(uint16_t n) { return n >= MaxClickNumber ? 1 : uint16_t(n + 1); }

// The number of a new area of fs: the count plus one, unless that is past MaxClickNumber or a
// live area has it (the count came round, or ResetMouseClicks put it back below older areas'
// numbers); then the next free number after it, in a circle.
uint16_t NewClickNumber(ImageStkPtr fs) {
  const uint16_t first = NextNumber(fs->MsClickCount);
  if (!NumberTaken(fs, first)) return first;
  std::bitset<MaxClickNumber + 1> taken;
  for (MsClickPtr ms = fs->MsPtr; ms != nullptr; ms = ms->nextmsclick)
    if (ms->ClickNumber <= MaxClickNumber) taken.set(ms->ClickNumber);
  for (uint16_t n = NextNumber(first); n != first; n = NextNumber(n))
    if (!taken[n]) return n;
  abortpgm(abortcode::kClickNumbersTaken);
}

KeyClickPtr FindIn(KeyClickPtr kc, uint16_t keycode) {
  while (kc != nullptr && kc->keycode != keycode) kc = kc->nextkeyclick;
  return kc;
}

}  // namespace

// ---- Mouse click areas ----------------------------------------------------------------------

void DefineMouseClickArea(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1,
                          bool msactive, Callproc callproc, bool senseactivate) {
  if (!FrameExist(fs)) abortpgm(abortcode::kClickAreaNoFrame);
  fs->MsClickCount = NewClickNumber(fs);
  MsClickPtr ms = nullptr;
  CGetMem(ms);
  ms->nextmsclick = fs->MsPtr;
  ms->ClickNumber = fs->MsClickCount;
  ms->ms = XYX1Y1Rec{x, y, x1, y1};
  ms->msactive = msactive;
  ms->entrycallproc = callproc;
  ms->senseactivate = senseactivate;
  ms->sensehighlight = false;
  ms->highlighted = false;
  ms->MouseButtons = mousebuttondefault;
  ms->DoubleCallproc = NilUnitProc;
  ms->MouseMask = NilPtr;
  ms->xHotSpot = 0;
  ms->yHotSpot = 0;
  ms->IPPtr = nullptr;
  fs->MsPtr = ms;
}

MsClickPtr CheckMouseClickPos(ImageStkPtr fs, uint16_t x, uint16_t y) {
  if (!FrameExist(fs)) abortpgm(abortcode::kClickPosNoFrame);
  // Relative corners may be negative: the sums are formed wide so nothing wraps.
  const int32_t px = x, py = y, fx = fs->x, fy = fs->y;
  for (MsClickPtr ms = fs->MsPtr; ms != nullptr; ms = ms->nextmsclick) {
    if (!ms->msactive) continue;
    // For a frame at x = 100, an area from -5 to 10 answers screen columns 95 through 110.
    if (fx + ms->ms.x <= px && px <= fx + ms->ms.x1 && fy + ms->ms.y <= py &&
        py <= fy + ms->ms.y1)
      return ms;
  }
  return nullptr;
}

bool MouseClickExist(ImageStkPtr fs, MsClickPtr ms) {
  if (!FrameExist(fs)) return false;
  // ms is only compared, not read, so a pointer to an area already dropped can be asked about.
  for (MsClickPtr m = fs->MsPtr; m != nullptr; m = m->nextmsclick)
    if (m == ms) return true;
  return false;
}

MsClickPtr GetLastMSPtr(ImageStkPtr fs) {
  if (!FrameExist(fs)) abortpgm(abortcode::kLastMsPtrNoFrame);
  // Taken before new areas are defined, the result can later serve as the mark for
  // ResetMouseClicks.
  return fs->MsPtr;
}

void ResetMouseClicks(ImageStkPtr fs, MsClickPtr ms) {
  // An ms that is not in the list stops nothing, so every area goes, as with nil.
  while (fs->MsPtr != nullptr && fs->MsPtr != ms) {
    const MsClickPtr first = fs->MsPtr;
    fs->MsPtr = first->nextmsclick;
    FreeArea(first);
  }
  // With areas 4, 3, 2, 1 and ms at 2, the count returns to 2 and the next area becomes 3.
  fs->MsClickCount = fs->MsPtr != nullptr ? fs->MsPtr->ClickNumber : 0;
}

void DropMouseClick(ImageStkPtr fs, MsClickPtr ms) {
  // Key clicks that name this area keep their pointer; the event manager checks it with
  // MouseClickExist before using it.
  for (MsClickPtr* at = &fs->MsPtr; *at != nullptr; at = &(*at)->nextmsclick)
    if (*at == ms) {
      *at = ms->nextmsclick;
      FreeArea(ms);
      return;
    }
}

// ---- Key clicks -------------------------------------------------------------------------------

void DefineGlobalKeyClickArea(ImageStkPtr fs, MsClickPtr ms, uint16_t keycode, bool repeatkey,
                              Callproc callproc) {
  if (SuspendKeyStk != nullptr) abortpgm(abortcode::kGlobalKeysSuspended);
  LinkKeyClick(KeyStackPtr, fs, ms, keycode, repeatkey, callproc);
}

void DefineLocalKeyClickArea(ImageStkPtr fs, MsClickPtr ms, uint16_t keycode, bool repeatkey,
                             Callproc callproc) {
  if (!FrameExist(fs)) abortpgm(abortcode::kLocalKeyNoFrame);
  LinkKeyClick(fs->keyPtr, fs, ms, keycode, repeatkey, callproc);
}

void DropKeyClick(ImageStkPtr fs, uint16_t keycode, Callproc callproc) {
  KeyClickPtr* at = fs != nullptr ? &fs->keyPtr : &KeyStackPtr;
  // Either match ends the walk: with code 30 bound to A ahead of 20 bound to B, asking for 20 and
  // A removes the 30.
  while (*at != nullptr && (*at)->keycode != keycode && (*at)->entrycallproc != callproc)
    at = &(*at)->nextkeyclick;
  if (*at == nullptr) return;
  const KeyClickPtr kc = *at;
  *at = kc->nextkeyclick;
  FreeKeyClick(kc);
}

void ResetLocalKeyClicks(ImageStkPtr fs) {
  while (fs->keyPtr != nullptr) {
    const KeyClickPtr kc = fs->keyPtr;
    fs->keyPtr = kc->nextkeyclick;
    FreeKeyClick(kc);
  }
}

KeyClickPtr FindLocalKeyClick(ImageStkPtr fs, uint16_t keycode) {
  // The event manager passes the top of the stack here, which is nil when no frame exists.
  return fs != nullptr ? FindIn(fs->keyPtr, keycode) : nullptr;
}

KeyClickPtr FindGlobalKeyClick(uint16_t keycode) {
  return FindIn(KeyStackPtr, keycode);
}

void ClickAreasInit() {
  KeyStackPtr = nullptr;
  SuspendKeyStk = nullptr;
  mousebuttondefault = 1;
}

}  // namespace pane
