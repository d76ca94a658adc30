// PaneUnit's record of what the event manager is following: the frame and click area of each
// pass in progress (passes nest when a callback runs a loop of its own) and of the pass before
// (`LastFSDetect`, `LastMSDetect`).
//
// A frame or area freed while the event manager follows it is marked gone
// (`EventFrameDropped`, `EventAreaDropped`), so that a record made later at the same address
// is never taken for it: the checks below ask both the mark and the frame stack.
// `DropFrameEvents` gives back everything of the events side that a dropped frame owns; the
// start-up registers it as the frames' drop hook.
#pragma once

#include "frames/PaneUnit.h"

namespace pane {

extern ImageStkPtr LastFSDetect;  // the frame the previous pass ended on [nil]
extern MsClickPtr LastMSDetect;   // the area of LastFSDetect it ended on [nil]

// The target of one pass in progress.
struct PassTarget {
  ImageStkPtr fs = nullptr;
  MsClickPtr ms = nullptr;
  bool fsGone = false, msGone = false;
  PassTarget* outer = nullptr;
};

// Makes t the innermost pass for its lifetime.
class PassScope {
 public:
  explicit PassScope(PassTarget& t);
  ~PassScope();
  PassScope(const PassScope&) = delete;
  PassScope& operator=(const PassScope&) = delete;

 private:
  PassTarget& t_;
};

void Retarget(PassTarget& t, ImageStkPtr fs, MsClickPtr ms);
// The target's frame is still on the stack / its area still one of that frame's.
bool FrameAlive(const PassTarget& t);
bool AreaAlive(const PassTarget& t);
// After a callback: a frame or area it dropped is no longer the target.
void ForgetGone(PassTarget& t);

bool LastFSAlive();
bool LastMSAlive();
// LastFSDetect, LastMSDetect := the target as far as it still exists.
void RememberTarget(const PassTarget& t);
// LastFSDetect and LastMSDetect := nil.
void ForgetLastTarget();

// Everything of the events side that a frame being dropped owns: its click areas, its local
// key clicks (and their capture keys), its pending record; the event manager forgets it. The
// frame is off the frame stack; its record is freed after this. The frames' drop hook.
void DropFrameEvents(ImageStkPtr fs);
// Called when a frame record or an area record is about to be freed.
void EventFrameDropped(ImageStkPtr fs);
void EventAreaDropped(MsClickPtr ms);

// The start-up: nothing followed, and DropFrameEvents the frames' drop hook.
void EventTargetsInit();

}  // namespace pane
