/*
 * Marks held frame and area pointers as gone when their records are dropped, so a new record at a
 * reused address is not taken for the old one. Running passes link their targets in a list, and
 * the drop notices flag matches there and in the remembered last target. The alive checks combine
 * these flags with a lookup among the existing frames and areas.
 */
#include "events/EventTargets.h"

#include "events/ClickAreas.h"
#include "events/PendingEvents.h"

namespace pane {

ImageStkPtr LastFSDetect = nullptr;
MsClickPtr LastMSDetect = nullptr;

namespace {

PassTarget* passes = nullptr;  // the innermost pass in progress
// LastFSDetect / LastMSDetect was freed since the pass that set it.
bool lastFSGone = false, lastMSGone = false;

}  // namespace

// A callback may run a pass of its own, so scopes nest and must end in reverse order.
PassScope::PassScope(PassTarget& t) : t_(t) {
  t_.outer = passes;
  passes = &t_;
}

PassScope::~PassScope() {
  passes = t_.outer;
}

void Retarget(PassTarget& t, ImageStkPtr fs, MsClickPtr ms) {
  t.fs = fs;
  t.ms = ms;
  t.fsGone = t.msGone = false;
}

bool FrameAlive(const PassTarget& t) {
  return t.fs != nullptr && !t.fsGone && FrameExist(t.fs);
}

bool AreaAlive(const PassTarget& t) {
  return t.ms != nullptr && !t.msGone && FrameAlive(t) && MouseClickExist(t.fs, t.ms);
}

void ForgetGone(PassTarget& t) {
  if (t.fs != nullptr && !FrameAlive(t)) {
    Retarget(t, nullptr, nullptr);
  } else if (t.ms != nullptr && !AreaAlive(t)) {
    // Losing only the area keeps fs, so the pass goes on with the frame alone.
    t.ms = nullptr;
    t.msGone = false;
  }
}

bool LastFSAlive() {
  return LastFSDetect != nullptr && !lastFSGone && FrameExist(LastFSDetect);
}

bool LastMSAlive() {
  return LastMSDetect != nullptr && !lastMSGone && LastFSAlive() &&
         MouseClickExist(LastFSDetect, LastMSDetect);
}

void RememberTarget(const PassTarget& t) {
  ForgetLastTarget();
  if (FrameAlive(t)) {
    LastFSDetect = t.fs;
    if (AreaAlive(t)) LastMSDetect = t.ms;
  }
}

void ForgetLastTarget() {
  LastFSDetect = nullptr;
  LastMSDetect = nullptr;
  lastFSGone = lastMSGone = false;
}

// fs must still be readable here, since its area and key lists are walked and freed.
void DropFrameEvents(ImageStkPtr fs) {
  ResetMouseClicks(fs, nullptr);
  ResetLocalKeyClicks(fs);
  DropPendingEvents(fs);
  EventFrameDropped(fs);
}

void EventFrameDropped(ImageStkPtr fs) {
  if (fs == nullptr) return;
  if (fs == LastFSDetect) lastFSGone = true;
  // Outer passes are flagged too, because they resume with their old pointers.
  for (PassTarget* t = passes; t != nullptr; t = t->outer)
    if (t->fs == fs) t->fsGone = true;
}

void EventAreaDropped(MsClickPtr ms) {
  if (ms == nullptr) return;
  if (ms == LastMSDetect) lastMSGone = true;
  for (PassTarget* t = passes; t != nullptr; t = t->outer)
    if (t->ms == ms) t->msGone = true;
}

void EventTargetsInit() {
  passes = nullptr;
  ForgetLastTarget();
  SetFrameDropHook(DropFrameEvents);
}

}  // namespace pane
