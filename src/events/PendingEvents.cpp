#include "events/PendingEvents.h"

#include "vmem/VirtMem.h"

namespace pane {

PendingPtr PendStackPtr = nullptr;
TimeTickPtr TimeStackPtr = nullptr;
Callproc CtrlBreakProc = NilUnitProc;

namespace {

// Walks of CheckPendingEvents so far. A record made during a walk carries that walk's number
// and waits for the next walk, as it would in a walk that never looks back at the head.
uint32_t pendWalks = 0;

// A callback that keeps replacing its own time tick would have the walk start again forever;
// past this many calls in one check the rest waits for the next check.
constexpr int kMaxTickCallsPerCheck = 64;

PendingPtr FindPending(ImageStkPtr fs) {
  PendingPtr p = PendStackPtr;
  while (p != nullptr && p->PendingFS != fs) p = p->NxtPendPtr;
  return p;
}

void Unlink(PendingPtr rec) {
  for (PendingPtr* at = &PendStackPtr; *at != nullptr; at = &(*at)->NxtPendPtr)
    if (*at == rec) {
      *at = rec->NxtPendPtr;
      return;
    }
}

bool TickListed(TimeTickPtr t) {
  for (TimeTickPtr p = TimeStackPtr; p != nullptr; p = p->nexttimetick)
    if (p == t) return true;
  return false;
}

void CheckTimeTicks() {
  int calls = 0;
  TimeTickPtr t = TimeStackPtr;
  while (t != nullptr) {
    if (t->timepiece != nullptr && t->timepiece->TimerFlag) {
      if (t->entrycallproc == NilUnitProc) {
        ResetTimerFlag(t->timepiece);
      } else {
        if (++calls > kMaxTickCallsPerCheck) return;
        const int32_t signature = t->signature;
        t->entrycallproc(t->fs, t->ms);
        // The callback may have freed or replaced the record: only its address is compared
        // until it is found in the list again.
        if (!TickListed(t) || t->signature != signature) {
          t = TimeStackPtr;  // the walk goes on with the head's successor
          if (t == nullptr) return;
        } else {
          ResetTimerFlag(t->timepiece);
        }
      }
    }
    t = t->nexttimetick;
  }
}

}  // namespace

void SetPendingEvent(ImageStkPtr fs, Callproc proc) {
  PendingPtr p = FindPending(fs);
  if (p == nullptr) {
    CGetMem(p);
    p->NxtPendPtr = PendStackPtr;
    p->PendWalk = pendWalks;
    PendStackPtr = p;
  }
  p->PendCallproc = proc;
  p->PendingFS = fs;
  p->PendingClose = true;
}

void SetPendingClose(ImageStkPtr fs, bool close) {
  if (const PendingPtr p = FindPending(fs)) p->PendingClose = close;
}

// A pending routine may set pending events, drop frames (and with them their records) or
// drop its own frame, so the walk never holds a record across a call: every turn looks again
// from the head for the first record this walk has not dealt with.
void CheckPendingEvents(ImageStkPtr fs, MsClickPtr ms) {
  const uint32_t walk = ++pendWalks;
  bool ownDone = false;
  for (;;) {
    PendingPtr p = PendStackPtr;
    while (p != nullptr && (p->PendWalk >= walk || (p->PendingFS == fs && ownDone)))
      p = p->NxtPendPtr;
    if (p == nullptr) return;
    if (p->PendingFS != fs) {
      Unlink(p);
      if (FrameExist(p->PendingFS)) p->PendCallproc(p->PendingFS, nullptr);
      CFreeMem(p);
    } else {
      ownDone = true;
      if (FrameExist(fs)) p->PendCallproc(fs, ms);
    }
  }
}

void CallPendingExit(ImageStkPtr fs, MsClickPtr /*ms*/) {
  const PendingPtr p = FindPending(fs);
  if (p == nullptr) return;
  if (!p->PendingClose) {
    p->PendingClose = true;
    return;
  }
  Unlink(p);
  if (FrameExist(fs)) p->PendCallproc(fs, nullptr);
  CFreeMem(p);
}

void DropPendingEvents(ImageStkPtr fs) {
  if (const PendingPtr p = FindPending(fs)) {
    Unlink(p);
    CFreeMem(p);
  }
}

void CheckCtrlBreak() {
  if (ControlBreakFlag && CtrlBreakProc != NilUnitProc) {
    const Callproc proc = CtrlBreakProc;
    CtrlBreakProc = NilUnitProc;
    proc(nullptr, nullptr);
  }
  CheckTimeTicks();
}

void SetCtrlBreakFS(Callproc proc) {
  CtrlBreakProc = proc;
}

void PendingEventsInit() {
  PendStackPtr = nullptr;
  TimeStackPtr = nullptr;
  CtrlBreakProc = NilUnitProc;
  pendWalks = 0;
}

}  // namespace pane
