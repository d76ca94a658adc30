// PaneUnit's pending events, control-break check and time ticks, run by the event manager on
// every pass.
//
// - Pending events: a callback leaves a routine behind for its frame (`SetPendingEvent`, one
//   record per frame, newest first). It runs with a nil area as soon as an event goes to
//   another frame (`CheckPendingEvents`), or after the next event of its own frame
//   (`CallPendingExit`); `SetPendingClose(fs, False)` keeps it for one more event. A record
//   whose frame is gone is removed without a call; dropping a frame removes its record at
//   once (`DropPendingEvents`), so a later frame at the same address never inherits it.
// - Control-break: the hook only raises `ControlBreakFlag`; `CheckCtrlBreak` turns it into one
//   call of `CtrlBreakProc` however many breaks came, then services the time ticks whose timer
//   records (PaneIntr's `TimeCodeChain`) have fired.
// `PendingEventsInit` is the start-up of this part of the unit.
#pragma once

#include <cstdint>

#include "frames/PaneUnit.h"
#include "input/PaneIntr.h"

namespace pane {

struct PendRecord;
using PendingPtr = PendRecord*;
struct PendRecord {
  PendingPtr NxtPendPtr;
  Callproc PendCallproc;
  ImageStkPtr PendingFS;
  bool PendingClose;  // the next CallPendingExit for the frame runs and removes it
  uint32_t PendWalk;  // the walk of CheckPendingEvents the record was made in
};

struct TimeTickStk;
using TimeTickPtr = TimeTickStk*;
struct TimeTickStk {
  TimeTickPtr nexttimetick;
  TimeRecPtr timepiece;  // the timer record that drives it
  int32_t signature;     // changed by a callback that replaced the record
  Callproc entrycallproc;
  ImageStkPtr fs;
  MsClickPtr ms;
};

// ---- Unit globals (initial values in brackets) ----------------------------------------------
extern PendingPtr PendStackPtr;  // the pending records, newest first [nil]
extern TimeTickPtr TimeStackPtr;  // time ticks; programs link records in [nil]
extern Callproc CtrlBreakProc;    // the control-break procedure [NilUnitProc]

// ---- Operations -----------------------------------------------------------------------------
// fs's record gets proc and its close flag set; a new record goes to the front.
void SetPendingEvent(ImageStkPtr fs, Callproc proc);
// fs's record, if any, gets the close flag.
void SetPendingClose(ImageStkPtr fs, bool close);
// Run just before a callback of the target frame fs (nil too): every other frame's routine
// runs with (its frame, nil) and goes; fs's own runs with (fs, ms) and stays.
void CheckPendingEvents(ImageStkPtr fs, MsClickPtr ms);
// Run right after a callback of fs: fs's record runs with (fs, nil) and goes when its close
// flag is set; otherwise the flag is set for the next time.
void CallPendingExit(ImageStkPtr fs, MsClickPtr ms);
// Removes fs's record without calling it (the frame is being dropped).
void DropPendingEvents(ImageStkPtr fs);

// A break raised since the procedure was installed: CtrlBreakProc := NilUnitProc, then the
// previous procedure runs with (nil, nil). Then the time ticks whose timers fired.
void CheckCtrlBreak();
void SetCtrlBreakFS(Callproc proc);

// The start-up: no pending records, no time ticks, no control-break procedure. Records left
// from an earlier run in the same process are forgotten, not freed.
void PendingEventsInit();

}  // namespace pane
