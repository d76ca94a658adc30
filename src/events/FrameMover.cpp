#include "events/FrameMover.h"

#include <cstring>

#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "events/EventTargets.h"
#include "events/PendingEvents.h"
#include "graphics/FastGrph.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "vmem/VirtMem.h"

namespace pane {

uint16_t movexorwidth = 3;

namespace {

constexpr uint16_t kLeft = 75, kRight = 77, kDown = 80, kUp = 72, kEsc = 1, kEnter = 28;
constexpr uint16_t kMoveKeys[] = {kLeft, kRight, kDown, kUp, kEsc, kEnter};
constexpr uint16_t kBoxColour = 7;

// Never the callback of a key click: dropping the move keys by code with it takes exactly the
// mover's own records (the newest of each code), never another key click that happens to
// have NilUnitProc as its callback.
uint16_t NotAKeyCallback(ImageStkPtr, MsClickPtr) {
  return 0;
}

bool ShiftDown() {
  return (PeekB(bda::kSeg, bda::kKbdFlags) & (kbflag::RShift | kbflag::LShift)) != 0;
}

// A corner that keeps a side of the given length inside lo..hi, the low edge winning.
int32_t Pin(int32_t v, int32_t length, int32_t lo, int32_t hi) {
  if (v < lo) return lo;
  if (v + length > hi) return hi - length;
  return v;
}

struct RubberBox {
  int32_t x, y, w, h;
  uint16_t colour;
  void Draw() const {
    xorrubber(uint16_t(x), uint16_t(y), uint16_t(x + w), uint16_t(y + h), colour,
              int16_t(movexorwidth));
  }
};

// The box moves to (nx, ny) and the cursor with it. The cursor is taken off first: its saved
// pixels would otherwise keep the old box where the cursor lay over it.
void MoveBox(RubberBox& box, int32_t nx, int32_t ny, int32_t px, int32_t py) {
  MCursorOff();
  box.Draw();
  box.x = nx;
  box.y = ny;
  SetMousePosition(int16_t(px), int16_t(py));
  box.Draw();
  MCursorOn(int16_t(px), int16_t(py));
}

int16_t KeyStep(bool shifted, int16_t plain, int16_t shiftStep) {
  return shifted ? shiftStep : plain;
}

}  // namespace

void MoveFrame(int16_t& x, int16_t& y, int16_t& x1, int16_t& y1, int16_t minx, int16_t miny,
               int16_t maxx, int16_t maxy, uint16_t colour) {
  const bool shown = MouseShow;  // the loop draws the cursor itself
  if (shown) HideMouse();
  RubberBox box{x, y, int32_t(x1) - x, int32_t(y1) - y, colour};
  TxtCursorFreeze();
  int16_t mx = 0, my = 0;
  uint16_t buttons = MousePosition(mx, my);
  int32_t px = mx, py = my;
  box.Draw();
  MCursorOn(mx, my);
  const int32_t dx = px - box.x, dy = py - box.y;
  for (uint16_t key : kMoveKeys)
    DefineGlobalKeyClickArea(nullptr, nullptr, key, key != kEsc && key != kEnter, NilUnitProc);

  bool cancelled = false;
  for (;;) {
    ClearKeyBoardBuf();
    if (PaneKeyPressed()) {
      const bool shifted = ShiftDown();
      switch (PaneReadkey()) {
        case kEsc:
          cancelled = true;
          [[fallthrough]];
        case kEnter:
          buttons = 0;
          Mouse_Buttons = 0;
          break;
        case kLeft: px -= KeyStep(shifted, KB_XSteps, KB_ShftXSteps); break;
        case kRight: px += KeyStep(shifted, KB_XSteps, KB_ShftXSteps); break;
        case kDown: py += KeyStep(shifted, KB_YSteps, KB_ShftYSteps); break;
        case kUp: py -= KeyStep(shifted, KB_YSteps, KB_ShftYSteps); break;
        default: break;
      }
    } else {
      buttons = MousePosition(mx, my);
      px = mx;
      py = my;
    }
    const int32_t nx = Pin(px - dx, box.w, minx, maxx);
    const int32_t ny = Pin(py - dy, box.h, miny, maxy);
    // The pointer stays with the pinned box, so a key step back moves it at once.
    px = nx + dx;
    py = ny + dy;
    if (nx != box.x || ny != box.y) MoveBox(box, nx, ny, px, py);
    if (buttons == 0) break;
    WaitForInterrupt();
  }

  for (uint16_t key : kMoveKeys) DropKeyClick(nullptr, key, NotAKeyCallback);
  MCursorOff();
  box.Draw();
  TxtCursorResume();
  if (shown) ShowMouse();
  if (cancelled) return;
  x = int16_t(box.x);
  y = int16_t(box.y);
  x1 = int16_t(box.x + box.w);
  y1 = int16_t(box.y + box.h);
}

namespace {

// The frame's move list, each procedure found again by counting from the head (procedures
// may change the list), with a scratch area carrying the new rectangle; stops when a
// procedure dropped or replaced the frame. True when the frame is to move to the scratch
// rectangle's corner, which *to receives.
bool RunMoveProcedures(PassTarget& moving, XYX1Y1Rec& to) {
  const ImageStkPtr fs = moving.fs;
  MsClickPtr scratch = nullptr;
  CGetMem(scratch);
  std::memset(static_cast<void*>(scratch), 0, sizeof(MSClickStk));
  scratch->ms = to;
  scratch->entrycallproc = NilUnitProc;
  scratch->DoubleCallproc = NilUnitProc;
  const int32_t signature = fs->signature;
  bool still = true;
  for (int i = 0; still; ++i) {
    moveptr m = fs->movecallproc;
    for (int k = 0; m != nullptr && k < i; ++k) m = m->nxtmove;
    if (m == nullptr) break;
    m->movecallproc(fs, scratch);
    still = FrameAlive(moving) && fs->signature == signature;
  }
  to = scratch->ms;
  CFreeMem(scratch);
  return still;
}

}  // namespace

uint16_t SelectandMoveFrame(ImageStkPtr fs, MsClickPtr ms) {
  if (fs == nullptr || !FrameExist(fs) || !fs->movable) return 1;
  const MaskPtr mask = ActivePaneMode.MouseMask();
  const uint16_t xhs = ActivePaneMode.MouseHotSpot_XOFS();
  const uint16_t yhs = ActivePaneMode.MouseHotSpot_YOFS();
  const bool showing = MouseShow;
  PassTarget moving;
  Retarget(moving, fs, nullptr);
  PassScope watch(moving);

  // A move area of a frame with a related frame moves the related frame by its own move area.
  const ImageStkPtr related = fs->relatedstack;
  if (ms != nullptr && ms->entrycallproc == SelectandMoveFrame && related != nullptr &&
      FrameExist(related)) {
    MsClickPtr a = related->MsPtr;
    while (a != nullptr && a->entrycallproc != SelectandMoveFrame) a = a->nextmsclick;
    if (a != nullptr && related->movable) {
      SetMouseMask(MaskFOURCURS, 8, 8);
      if (FunctionKeyCode != 0)
        SetMousePosition(int16_t(related->x + a->ms.x + (a->ms.x1 - a->ms.x) / 2),
                         int16_t(related->y + a->ms.y + (a->ms.y1 - a->ms.y) / 2));
      Retarget(moving, related, nullptr);
      CallPendingExit(fs, ms);
      Mouse_Buttons |= 1;  // the move goes on as if the left button were held
    }
  }

  if (FrameAlive(moving)) {
    fs = moving.fs;
    HideMouse();
    int16_t x = int16_t(fs->x), y = int16_t(fs->y), x1 = int16_t(fs->x1), y1 = int16_t(fs->y1);
    const XYX1Y1Rec& limits = fs->RestrictMoveF;
    MoveFrame(x, y, x1, y1, limits.x, limits.y, limits.x1, limits.y1, kBoxColour);
    if (x != int16_t(fs->x) || y != int16_t(fs->y)) {
      XYX1Y1Rec to{x, y, x1, y1};
      if (fs->movecallproc == nullptr || RunMoveProcedures(moving, to))
        MoveStackImage(fs, uint16_t(to.x), uint16_t(to.y));
    }
  }
  SetMouseMask(mask, xhs, yhs);
  if (showing) ShowMouse();
  return 1;
}

void FrameMoverInit() {
  movexorwidth = 3;
  MouseButtonProc[2] = SelectandMoveFrame;
}

}  // namespace pane
