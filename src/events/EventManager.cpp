#include "events/EventManager.h"

#include <algorithm>
#include <span>

#include "events/ClickAreas.h"
#include "events/FrameMover.h"
#include "events/PendingEvents.h"
#include "graphics/FastGrph.h"
#include "input/PaneIntr.h"
#include "platform/core/Cpu.h"
#include "vmem/VirtMem.h"

namespace pane {

uint16_t FunctionKeyCode = 0;
MaskPtr StandardMask;
uint16_t Standardxhs = 0, Standardyhs = 0;
MaskPtr CurrentMask;
uint16_t Currentxhs = 0, Currentyhs = 0;
bool AutoRotateUp = false;
std::array<Callproc, 8> MouseButtonProc = {NilUnitProc, NilUnitProc, NilUnitProc, NilUnitProc,
                                           NilUnitProc, NilUnitProc, NilUnitProc, NilUnitProc};

namespace {

constexpr int32_t kMaxImageBlock = 65535;  // what one CGetMem block can hold

struct Shape {
  MaskPtr mask;
  uint16_t xhs, yhs;
};

bool Takes(ImageStkPtr fs) {
  return fs->ImageActive && fs->FrameActive == 0;
}
bool TakesEvents(const PassTarget& t) {
  return FrameAlive(t) && Takes(t.fs);
}

// The target is the frame / area of the pass before (not another one at its address).
bool SameFrame(const PassTarget& t) {
  return t.fs == LastFSDetect && (t.fs == nullptr || LastFSAlive());
}
bool SameArea(const PassTarget& t) {
  return t.ms == LastMSDetect && (t.ms == nullptr || LastMSAlive());
}

bool BiosKeyWaiting() {
  Registers r;
  r.ax = 0x0100;
  Intr(0x16, r);
  return !r.zero();
}

int FramesOnStack() {
  int n = 0;
  for (ImageStkPtr f = StackPtr; f != nullptr; f = f->lstptr) ++n;
  return n;
}

// The top frame's local key clicks, then those of the frames chained to it, then the global
// ones. The chain is followed only through frames on the stack, and no further than there are
// frames, so a dropped or circular chain ends the search.
KeyClickPtr FindKeyClick(uint16_t code) {
  KeyClickPtr kc = FindLocalKeyClick(StackPtr, code);
  if (kc == nullptr && StackPtr != nullptr) {
    int steps = FramesOnStack();
    for (ImageStkPtr f = StackPtr->chainedstack; kc == nullptr && f != nullptr && steps-- > 0;
         f = f->chainedstack) {
      if (!FrameExist(f)) break;
      kc = FindLocalKeyClick(f, code);
    }
  }
  return kc != nullptr ? kc : FindGlobalKeyClick(code);
}

// A shown frame lies above fs in the stack.
bool ActiveFrameAbove(ImageStkPtr fs) {
  for (ImageStkPtr f = fs->nxtptr; f != nullptr; f = f->nxtptr)
    if (f->ImageActive) return true;
  return false;
}

// Inverts the screen rectangle, as far as it lies inside the frame, inside one update. An
// image block holds at most 64 KB, so a larger rectangle is inverted in bands of rows.
void InvertArea(ImageStkPtr fs, MsClickPtr ms) {
  const int32_t x = std::max<int32_t>(fs->x + ms->ms.x, fs->x);
  const int32_t y = std::max<int32_t>(fs->y + ms->ms.y, fs->y);
  const int32_t x1 = std::min<int32_t>(fs->x + ms->ms.x1, fs->x1);
  const int32_t y1 = std::min<int32_t>(fs->y + ms->ms.y1, fs->y1);
  if (x > x1 || y > y1) return;
  PrepareForPartialUpdate(fs, uint16_t(x), uint16_t(y), uint16_t(x1), uint16_t(y1));
  for (int32_t top = y; top <= y1;) {
    int32_t rows = y1 - top + 1;
    while (rows > 1 && BigImageSize(uint16_t(x), uint16_t(top), uint16_t(x1),
                                    uint16_t(top + rows - 1)) > kMaxImageBlock)
      rows = (rows + 1) / 2;
    const int32_t bottom = top + rows - 1;
    const int32_t size = BigImageSize(uint16_t(x), uint16_t(top), uint16_t(x1), uint16_t(bottom));
    uint8_t* buf = nullptr;
    CGetMem(buf, size);
    const std::span<uint8_t> block(buf, size_t(size));
    GetBitI(uint16_t(x), uint16_t(top), uint16_t(x1), uint16_t(bottom), block);
    Putbiti(uint16_t(x), uint16_t(top), block, FGNot);
    CFreeMem(buf, size);
    top = bottom + 1;
  }
  CommitUpdate();
}

// Waits, yielding, for the release while the mouse stays on the target; True when it was
// released there. buttons follows the mouse.
bool WaitOnTarget(PassTarget& t, uint16_t& buttons) {
  for (;;) {
    const bool released = UserRelease();
    ImageStkPtr f = nullptr;
    MsClickPtr m = nullptr;
    buttons = GetFSMS(f, m);
    if (f != t.fs || m != t.ms || t.fsGone || t.msGone) return false;
    if (released) return true;
    WaitForInterrupt();
  }
}

// The end of an event of the target: its pending exit, unless the callback dropped the frame.
void AfterEvent(PassTarget& t, bool clearKeys) {
  if (!t.fsGone) CallPendingExit(t.fs, t.ms);
  if (clearKeys) ClearPaneKeyBoardBuf();
  ForgetGone(t);
}

// ---- The steps of a pass --------------------------------------------------------------------

struct Pass {
  PassTarget t;
  uint16_t buttons = 0;
  bool biosKey = false, paneKey = false;
  bool haveKey = false;                // a key click was found
  Callproc keyProc = NilUnitProc;      // its callback, taken before anything can free it
};

void LookUpKey(Pass& p) {
  p.biosKey = BiosKeyWaiting();
  p.paneKey = PaneKeyPressed();
  if (!p.biosKey && !p.paneKey) return;
  if (p.paneKey) FunctionKeyCode = PaneReadkey();
  const KeyClickPtr kc = FindKeyClick(FunctionKeyCode);
  if (kc == nullptr) return;
  p.haveKey = true;
  p.keyProc = kc->entrycallproc;
  if (kc->fs == nullptr) return;
  const bool frameTakes = FrameExist(kc->fs) && Takes(kc->fs);
  if (frameTakes &&
      (kc->ms == nullptr || (MouseClickExist(kc->fs, kc->ms) && kc->ms->msactive))) {
    Retarget(p.t, kc->fs, kc->ms);
  } else {
    ClearKeyBoardBuf();
    p.biosKey = p.paneKey = false;
    FunctionKeyCode = 0;
  }
}

// Each area knows whether it is inverted, so that a frame shut off while the mouse came or
// went (its highlight then neither shown nor taken back) never gets the inversion the wrong
// way round: only a shown highlight is taken back, and only a plain area inverted.
void KeepHighlight(Pass& p) {
  if (SameArea(p.t)) return;
  if (LastMSAlive() && LastMSDetect->sensehighlight && LastMSDetect->highlighted &&
      Takes(LastFSDetect)) {
    ToggleOptionBar(LastFSDetect, nullptr, LastMSDetect);
    LastMSDetect->highlighted = false;
  }
  if (p.t.ms != nullptr && TakesEvents(p.t) && p.t.ms->sensehighlight && !p.t.ms->highlighted) {
    ToggleOptionBar(p.t.fs, p.t.ms, nullptr);
    p.t.ms->highlighted = true;
  }
}

// True when a double press was found: nothing else of the mouse is dispatched in the pass.
bool DoublePress(Pass& p) {
  PassTarget& t = p.t;
  if (t.fs == nullptr || t.ms == nullptr || p.buttons != 1) return false;
  if (t.ms->DoubleCallproc == NilUnitProc || !LeftDoubleClick()) return false;
  ForgetGone(t);
  if (TakesEvents(t) && t.ms != nullptr) {
    CheckPendingEvents(t.fs, t.ms);
    if (AreaAlive(t)) {
      t.ms->DoubleCallproc(t.fs, t.ms);
      AfterEvent(t, true);
    }
  }
  Retarget(t, nullptr, nullptr);
  p.buttons = 0;
  return true;
}

void AutoRotate(Pass& p) {
  PassTarget& t = p.t;
  if (!AutoRotateUp || p.buttons == 0 || t.fs == nullptr) return;
  if (!ActiveFrameAbove(t.fs) || !TakesEvents(t) || !t.fs->autorotate) return;
  CheckPendingEvents(t.fs, t.ms);
  if (FrameAlive(t)) {
    RotateStackImage(t.fs, StackPtr);
    CallPendingExit(t.fs, t.ms);
  }
  ImageStkPtr fs = nullptr;
  MsClickPtr ms = nullptr;
  GetFSMS(fs, ms);
  Retarget(t, fs, ms);
}

void ApplyShape(const Shape& shape) {
  const MaskPtr active = ActivePaneMode.MouseMask();
  if (!shape.mask.IsNil()) {
    if (shape.mask == active) return;  // a change of hot spot alone is not applied
    if (StandardMask.IsNil()) StandardMask = active;
    SetMouseMask(shape.mask, shape.xhs, shape.yhs);
  } else if (!StandardMask.IsNil() && !(active == StandardMask)) {
    SetMouseMask(StandardMask, Standardxhs, Standardyhs);
  }
}

void FrameChangeAndShape(Pass& p) {
  PassTarget& t = p.t;
  const bool lastGone = LastFSDetect != nullptr && !LastFSAlive();
  if (SameFrame(t) && SameArea(t)) return;
  FrameChangePtr exit = nullptr;
  if (LastFSDetect != nullptr) {
    if (!lastGone) {
      exit = LastFSDetect->fschangePtr;
    } else {
      ForgetLastTarget();
      CurrentMask = StandardMask;
      Currentxhs = Standardxhs;
      Currentyhs = Standardyhs;
    }
  }
  const bool frameChanged = t.fs != LastFSDetect;
  Shape shape{CurrentMask, Currentxhs, Currentyhs};
  if (exit != nullptr) {
    if (exit->FrameExit != NilUnitProc) {
      if (frameChanged) {
        exit->FrameExit(t.fs, nullptr);
        ForgetGone(t);
      }
    } else {
      shape = !exit->ExitMask.IsNil() ? Shape{exit->ExitMask, exit->XXHS, exit->YXHS}
                                      : Shape{StandardMask, Standardxhs, Standardyhs};
      CurrentMask = shape.mask;
      Currentxhs = shape.xhs;
      Currentyhs = shape.yhs;
    }
  }
  // Read after the exit procedure, which may have dropped or changed the frame.
  const FrameChangePtr enter = t.fs != nullptr ? t.fs->fschangePtr : nullptr;
  if (enter != nullptr) {
    if (enter->FrameEnter != NilUnitProc) {
      if (frameChanged) {
        enter->FrameEnter(t.fs, nullptr);
        ForgetGone(t);
      }
    } else if (!enter->EnterMask.IsNil()) {
      shape = Shape{enter->EnterMask, enter->XEHS, enter->YEHS};
      CurrentMask = shape.mask;
      Currentxhs = shape.xhs;
      Currentyhs = shape.yhs;
    }
  }
  if (t.ms != nullptr && !t.ms->MouseMask.IsNil())
    shape = Shape{t.ms->MouseMask, t.ms->xHotSpot, t.ms->yHotSpot};
  ApplyShape(shape);
}

// A key click's callback on the target (9.1 and 9.2).
void DispatchKey(Pass& p) {
  PassTarget& t = p.t;
  CheckPendingEvents(t.fs, t.ms);
  if (FrameAlive(t) && t.fs->FrameActive == 0 &&
      (t.ms == nullptr || (AreaAlive(t) && t.ms->msactive))) {
    p.keyProc(t.fs, t.ms);
    AfterEvent(t, false);
  }
}

// A button state that no area takes: its procedure, or a wait for the release that then runs
// the pending routines for the target.
void DispatchButtons(Pass& p) {
  PassTarget& t = p.t;
  const Callproc proc = p.buttons < MouseButtonProc.size() ? MouseButtonProc[p.buttons]
                                                           : NilUnitProc;
  if (proc != NilUnitProc) {
    p.buttons = proc(t.fs, t.ms);
    ForgetGone(t);
  } else if (WaitOnTarget(t, p.buttons)) {
    CheckPendingEvents(t.fs, t.ms);
    ForgetGone(t);
    if (t.fs != nullptr) AfterEvent(t, false);
  }
}

void DispatchMouse(Pass& p) {
  PassTarget& t = p.t;
  if (t.fs == nullptr) {
    if (p.buttons != 0) DispatchButtons(p);
    return;
  }
  const bool areaTakes = TakesEvents(t) && t.ms != nullptr && t.ms->entrycallproc != NilUnitProc &&
                         (t.ms->senseactivate || (t.ms->MouseButtons & p.buttons) != 0);
  if (areaTakes) {
    if (t.ms->sensehighlight && !WaitOnTarget(t, p.buttons)) return;  // left before release
    CheckPendingEvents(t.fs, t.ms);
    if (AreaAlive(t)) {
      t.ms->entrycallproc(t.fs, t.ms);
      AfterEvent(t, true);
    }
  } else if (p.buttons != 0) {
    DispatchButtons(p);
  }
}

void Dispatch(Pass& p) {
  if (p.paneKey) {
    if (p.haveKey) DispatchKey(p);
    ClearPaneKeyBoardBuf();
    FunctionKeyCode = 0;
  } else if (p.biosKey) {
    if (p.haveKey)
      DispatchKey(p);  // the key stays in the BIOS buffer for the callback to read
    else
      ClearKeyBoardBuf();
  } else {
    DispatchMouse(p);
  }
}

}  // namespace

// ---- One pass ---------------------------------------------------------------------------------

uint16_t EventManager(ImageStkPtr& fs, MsClickPtr& ms) {
  Pass p;
  PassScope scope(p.t);
  FunctionKeyCode = 0;
  ImageStkPtr f = nullptr;
  MsClickPtr m = nullptr;
  p.buttons = GetFSMS(f, m);
  Retarget(p.t, f, m);
  CheckCtrlBreak();
  ForgetGone(p.t);
  LookUpKey(p);
  KeepHighlight(p);
  DoublePress(p);
  AutoRotate(p);
  FrameChangeAndShape(p);
  Dispatch(p);
  ForgetGone(p.t);
  RememberTarget(p.t);
  fs = LastFSDetect == p.t.fs ? p.t.fs : nullptr;
  ms = fs != nullptr && LastMSDetect == p.t.ms ? p.t.ms : nullptr;
  return p.buttons;
}

// ---- The helpers ------------------------------------------------------------------------------

uint16_t GetFSMS(ImageStkPtr& fs, MsClickPtr& ms) {
  int16_t x = 0, y = 0;
  const uint16_t buttons = MousePosition(x, y);
  fs = FindFrame(uint16_t(x), uint16_t(y));
  ms = fs != nullptr ? CheckMouseClickPos(fs, uint16_t(x), uint16_t(y)) : nullptr;
  return buttons;
}

bool UserRelease() {
  CheckCtrlBreak();
  return Mouse_Buttons == 0 && (FunctionKeyCode == 0 || !ScancodeTable[FunctionKeyCode & 0x7F]);
}

void WaitForUserRelease() {
  while (!UserRelease()) WaitForInterrupt();
}

void ClearKeyBoardBuf() {
  while (BiosKeyWaiting()) {
    Registers r;
    r.ax = 0x0000;
    Intr(0x16, r);
  }
}

void ClearPaneKeyBoardBuf() {
  while (PaneKeyPressed()) PaneReadkey();
}

void ToggleOptionBar(ImageStkPtr fs, MsClickPtr mson, MsClickPtr msoff) {
  if (msoff != nullptr) InvertArea(fs, msoff);
  if (mson != nullptr) InvertArea(fs, mson);
}

void EventManagerInit() {
  FunctionKeyCode = 0;
  StandardMask = NilPtr;
  Standardxhs = Standardyhs = 0;
  CurrentMask = NilPtr;
  Currentxhs = Currentyhs = 0;
  AutoRotateUp = false;
  MouseButtonProc.fill(NilUnitProc);
  EventTargetsInit();
}

void PaneUnitEventsInit() {
  ClickAreasInit();
  PendingEventsInit();
  EventManagerInit();
  FrameMoverInit();
}

}  // namespace pane
