// The desktop: overlapping frames to play with the toolkit's events.
//
// - "Counter": a plain click area that counts its presses.
// - "Buttons": a highlight button that counts releases over it (drag off to cancel), an area
//   with its own cursor shape, an area that answers a double press; the frame's enter and exit
//   procedures report the mouse coming and going.
// - "Clock": a heartbeat counted by a timer every two seconds and drawn into the frame even
//   while others cover it; the cursor changes shape over the frame.
// - The status line at the bottom shows the last event and holds the Quit area.
// Drag a frame by its title or with the right button anywhere on it. F2 moves the top frame
// with the cursor keys (Shift for small steps, Enter to put it down, Esc to cancel). F3 brings
// the lowest frame to the top; F5 draws everything afresh where it is; Esc runs the pending
// routines (a press on Count leaves one that reports when you act elsewhere). Quit, or
// Ctrl+Break, ends the program.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "events/FrameMover.h"
#include "events/PendingEvents.h"
#include "frames/PaneUnit.h"
#include "graphics/FastGrph.h"
#include "graphics/PGraph.h"
#include "host/HostMain.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "shell/PaneMain.h"
#include "text/PaneText.h"
#include "vmem/VirtMem.h"

namespace {

using namespace pane;

// Key codes as the keyboard hook queues them.
constexpr uint16_t kF2 = 0x3C, kF3 = 0x3D, kF5 = 0x3F;

// Colours of the desk, the frames and their buttons.
struct Colours {
  uint16_t desk, paper, ink, title, titleInk, button;
};
Colours C;

enum Kind { kCounter, kButtons, kClock, kStatus, kKinds };

// One window of the desktop: its frame and the areas the program draws into.
struct Window {
  const char* title;
  int16_t w, h;  // size, corners included: x1 = x + w
  ImageStkPtr fs = nullptr;
  MsClickPtr areas[3] = {};
};
std::array<Window, kKinds> windows;
uint16_t lineH = 16;  // a line of text
uint16_t titleH = 18;

// The state the windows show.
int presses = 0, releases = 0, doubles = 0, beats = 0;
std::string lastEvent = "Welcome: drag the frames, press the buttons";
bool running = true;

Window* WindowOf(ImageStkPtr fs) {
  for (Window& w : windows)
    if (w.fs == fs) return &w;
  return nullptr;
}

void Text(uint16_t x, uint16_t y, uint16_t ink, uint16_t paper, std::string_view s) {
  OutPGTextXY(x, y, ink, paper, s);
}

// ---- Drawing ----------------------------------------------------------------------------------

// The rectangle of an area of a frame on the screen.
struct Rect {
  uint16_t x, y, x1, y1;
};
Rect On(ImageStkPtr fs, MsClickPtr ms) {
  return {uint16_t(fs->x + ms->ms.x), uint16_t(fs->y + ms->ms.y), uint16_t(fs->x + ms->ms.x1),
          uint16_t(fs->y + ms->ms.y1)};
}

void Button(const Rect& r, std::string_view label) {
  FastBar(r.x, r.y, r.x1, r.y1, C.button);
  FastRect(r.x, r.y, r.x1, r.y1, C.ink);
  Text(uint16_t(r.x + 4), uint16_t(r.y + 2), C.ink, C.button, label);
}

// A line of the window's body, cleared first (inside an update of the caller's).
void BodyLine(const Window& w, int line, std::string_view s) {
  const ImageStkPtr fs = w.fs;
  const uint16_t y = uint16_t(fs->y + titleH + 4 + line * lineH);
  FastBar(uint16_t(fs->x + 2), y, uint16_t(fs->x1 - 2), uint16_t(y + lineH - 1), C.paper);
  Text(uint16_t(fs->x + 6), y, C.ink, C.paper, s);
}

// What changes in a window; the buttons are drawn once with the frame, so that a redraw never
// paints over a highlight the event manager keeps.
void DrawContents(const Window& w) {
  switch (&w - windows.data()) {
    case kCounter:
      BodyLine(w, 2, "Presses: " + std::to_string(presses));
      break;
    case kButtons:
      BodyLine(w, 3,
               "Released " + std::to_string(releases) + "  double " + std::to_string(doubles));
      break;
    case kClock:
      BodyLine(w, 1, "Beats: " + std::to_string(beats));
      break;
    default: {
      const ImageStkPtr fs = w.fs;
      const Rect quit = On(fs, w.areas[0]);
      FastBar(uint16_t(fs->x + 1), uint16_t(fs->y + 1), uint16_t(quit.x - 2),
              uint16_t(fs->y1 - 1), C.paper);
      Text(uint16_t(fs->x + 6), uint16_t(fs->y + 3), C.ink, C.paper, lastEvent);
      break;
    }
  }
}

void DrawButtons(const Window& w) {
  switch (&w - windows.data()) {
    case kCounter:
      Button(On(w.fs, w.areas[1]), "Count");
      break;
    case kButtons:
      Button(On(w.fs, w.areas[0]), "Press me");
      Button(On(w.fs, w.areas[1]), "Busy here");
      Button(On(w.fs, w.areas[2]), "Double press");
      break;
    case kClock:
      BodyLine(w, 0, "Heartbeat every 2 s");
      break;
    default:
      Button(On(w.fs, w.areas[0]), "Quit");
      break;
  }
}

void DrawFrame(const Window& w) {
  const ImageStkPtr fs = w.fs;
  FastBar(fs->x, fs->y, fs->x1, fs->y1, C.paper);
  FastRect(fs->x, fs->y, fs->x1, fs->y1, C.ink);
  if (&w - windows.data() != kStatus) {
    FastBar(uint16_t(fs->x + 1), uint16_t(fs->y + 1), uint16_t(fs->x1 - 1),
            uint16_t(fs->y + titleH), C.title);
    Text(uint16_t(fs->x + 6), uint16_t(fs->y + 2), C.titleInk, C.title, w.title);
  }
  DrawButtons(w);
  DrawContents(w);
}

// Redraws what changed inside the window, whatever covers it.
void Refresh(const Window& w) {
  if (w.fs == nullptr) return;
  PrepareForUpdate(w.fs);
  DrawContents(w);
  CommitUpdate();
}

void Report(std::string text) {
  lastEvent = std::move(text);
  Refresh(windows[kStatus]);
}

// ---- Callbacks ----------------------------------------------------------------------------------

// Runs with an area when Counter's next event comes, and with none when the routine's time is
// up: an event elsewhere, or Esc.
uint16_t PendingReport(ImageStkPtr, MsClickPtr ms) {
  if (ms == nullptr) Report("Pending routine of Counter ran");
  return 0;
}

uint16_t CountPress(ImageStkPtr fs, MsClickPtr) {
  ++presses;
  Refresh(windows[kCounter]);
  Report("Count pressed (" + std::to_string(presses) + ")");
  // Reports when the user acts elsewhere (or presses Esc), not at the end of this press.
  SetPendingEvent(fs, PendingReport);
  SetPendingClose(fs, false);
  WaitForUserRelease();  // once per press
  return 0;
}

uint16_t ButtonReleased(ImageStkPtr, MsClickPtr) {
  ++releases;
  Refresh(windows[kButtons]);
  Report("Press me released over it (" + std::to_string(releases) + ")");
  return 0;
}

uint16_t DoublePressed(ImageStkPtr, MsClickPtr) {
  ++doubles;
  Refresh(windows[kButtons]);
  Report("Double press (" + std::to_string(doubles) + ")");
  WaitForUserRelease();
  return 0;
}

uint16_t EnteredButtons(ImageStkPtr, MsClickPtr) {
  Report("The mouse came into Buttons");
  return 0;
}

uint16_t LeftButtons(ImageStkPtr, MsClickPtr) {
  Report("The mouse left Buttons");
  return 0;
}

uint16_t QuitDesktop(ImageStkPtr, MsClickPtr) {
  running = false;
  return 0;
}

uint16_t Messages(ImageStkPtr fs, MsClickPtr) {
  if (FrameMessage == MSG_MOVEFINISH)
    if (const Window* w = WindowOf(fs))
      Report(std::string(w->title) + " moved to " + std::to_string(fs->x) + ", " +
             std::to_string(fs->y));
  return 0;
}

// The heartbeat: a timer record of the hooks counts the ticks, a time tick draws.
TimeFlags heartbeatTimer{nullptr, 36, 36, false, NilTimeCallProc};
TimeTickStk heartbeatTick{nullptr, &heartbeatTimer, 1, nullptr, nullptr, nullptr};

uint16_t Beat(ImageStkPtr, MsClickPtr) {
  ++beats;
  Refresh(windows[kClock]);
  return 0;
}

// ---- Building the desktop -----------------------------------------------------------------------

void Desk() {
  FastBar(0, 0, uint16_t(GetMaxX()), uint16_t(GetMaxY()), C.desk);
}

MsClickPtr AreaOf(ImageStkPtr fs, int16_t x, int16_t y, int16_t x1, int16_t y1, Callproc p,
                  bool sense = MSClick) {
  DefineMouseClickArea(fs, x, y, x1, y1, true, p, sense);
  return fs->MsPtr;
}

FrameChangePtr NewFrameChange(const FrameChange& c) {
  FrameChangePtr p = nullptr;
  CGetMem(p);
  *p = c;
  return p;
}

// The window's frame over the screen at (x, y), drawn, with its areas and keys.
void Open(Kind k, uint16_t x, uint16_t y) {
  Window& w = windows[k];
  PushImage(x, y, uint16_t(x + w.w), uint16_t(y + w.h));
  const ImageStkPtr fs = StackPtr;
  w.fs = fs;
  fs->MSGCallProc = Messages;
  const int16_t right = w.w, bw = int16_t(std::min<int>(w.w - 12, 150));
  if (k != kStatus) {
    // The title moves the frame (by its related frame: itself), also from the keyboard.
    const MsClickPtr title = AreaOf(fs, 0, 0, right, int16_t(titleH), SelectandMoveFrame);
    fs->relatedstack = fs;
    DefineLocalKeyClickArea(fs, title, kF2, false, SelectandMoveFrame);
  }
  const int16_t top = int16_t(titleH + 4);
  const auto row = [&](int line) { return int16_t(top + line * lineH); };
  switch (k) {
    case kCounter:
      w.areas[1] = AreaOf(fs, 6, row(0), int16_t(6 + bw), int16_t(row(2) - 4), CountPress);
      break;
    case kButtons: {
      w.areas[0] = AreaOf(fs, 6, row(0), int16_t(6 + bw), int16_t(row(1) - 2), ButtonReleased);
      w.areas[0]->sensehighlight = true;
      w.areas[1] = AreaOf(fs, 6, row(1), int16_t(6 + bw), int16_t(row(2) - 2), NilUnitProc);
      w.areas[1]->MouseMask = HourGlass;
      w.areas[1]->xHotSpot = w.areas[1]->yHotSpot = 7;
      w.areas[2] = AreaOf(fs, 6, row(2), int16_t(6 + bw), int16_t(row(3) - 2), NilUnitProc);
      w.areas[2]->DoubleCallproc = DoublePressed;
      fs->fschangePtr =
          NewFrameChange({EnteredButtons, LeftButtons, NilPtr, 0, 0, NilPtr, 0, 0});
      break;
    }
    case kClock:
      fs->fschangePtr = NewFrameChange({NilUnitProc, NilUnitProc, PointingHand, 5, 0, NilPtr, 0, 0});
      break;
    case kStatus:
      w.areas[0] = AreaOf(fs, int16_t(w.w - 60), 2, int16_t(w.w - 3), int16_t(w.h - 2), QuitDesktop);
      fs->movable = false;
      break;
    default:
      break;
  }
  PrepareForUpdate(fs);  // keeps the cursor off while the frame is drawn
  DrawFrame(w);
  CommitUpdate();
}

struct Placed {
  Kind kind;
  uint16_t x, y;
};

void Layout(const std::array<Placed, kKinds>& order) {
  Desk();
  for (const Placed& p : order) Open(p.kind, p.x, p.y);
}

// Drops every window, then draws the desktop afresh with the windows where they are, in the
// order they are stacked: what the screen must show after any sequence of moves.
uint16_t RedrawFresh(ImageStkPtr, MsClickPtr) {
  std::array<Placed, kKinds> order{};
  int n = 0;
  ImageStkPtr bottom = StackPtr;
  while (bottom != nullptr && bottom->lstptr != nullptr) bottom = bottom->lstptr;
  for (ImageStkPtr f = bottom; f != nullptr; f = f->nxtptr)
    if (Window* w = WindowOf(f)) order[n++] = {Kind(w - windows.data()), f->x, f->y};
  HideMouse();
  while (StackPtr != nullptr) DropStackImage(StackPtr);
  for (Window& w : windows) w.fs = nullptr;
  Layout(order);
  ShowMouse();
  return 0;
}

uint16_t LowestToTop(ImageStkPtr, MsClickPtr) {
  ImageStkPtr bottom = StackPtr;
  while (bottom != nullptr && bottom->lstptr != nullptr) bottom = bottom->lstptr;
  if (bottom != nullptr && bottom != StackPtr) {
    RotateStackImage(bottom, StackPtr);
    if (const Window* w = WindowOf(bottom)) Report(std::string(w->title) + " to the top");
  }
  return 0;
}

// Colours by their 16-colour numbers; on a two-colour screen the toolkit's translation table
// turns them into black, white and a grey pattern (14) for the desk.
void ChooseColours() {
  C = {uint16_t(GetMaxColor() < 2 ? 14 : 3), 7, 0, 1, 15, 15};
}

// The toolkit as a program brings it up: the units' start-ups, then graphics in the mode the
// adapter suggests, the hooks, Esc as the key of the pending pass.
void StartToolkit() {
  StartPaneUnits();
  FitImageHeap();
  EasyPane();
  SetCtrlBreakFS(QuitDesktop);  // Ctrl+Break ends the desktop as Quit does
}

void Desktop() {
  StartToolkit();
  ChooseColours();
  lineH = uint16_t(PaneCharHeight() + 2);
  titleH = uint16_t(PaneCharHeight() + 4);
  const int W = GetMaxX() + 1, H = GetMaxY() + 1;
  const int16_t ww = int16_t(std::min(W * 3 / 8, 260));
  windows[kCounter] = {"Counter", ww, int16_t(titleH + 4 + 3 * lineH + 4)};
  windows[kButtons] = {"Buttons", ww, int16_t(titleH + 4 + 4 * lineH + 4)};
  windows[kClock] = {"Clock", ww, int16_t(titleH + 4 + 2 * lineH + 4)};
  windows[kStatus] = {"Status", int16_t(W - 1), int16_t(lineH + 6)};
  const uint16_t statusY = uint16_t(H - 1 - windows[kStatus].h);
  Layout({Placed{kStatus, 0, statusY}, Placed{kCounter, uint16_t(W / 16), uint16_t(H / 16)},
          Placed{kButtons, uint16_t(W * 5 / 16), uint16_t(H / 6)},
          Placed{kClock, uint16_t(W * 9 / 16), uint16_t(H * 5 / 16)}});

  DefineGlobalKeyClickArea(nullptr, nullptr, kF3, false, LowestToTop);
  DefineGlobalKeyClickArea(nullptr, nullptr, kF5, false, RedrawFresh);
  heartbeatTick.entrycallproc = Beat;
  TimeCodeChain = &heartbeatTimer;
  TimeStackPtr = &heartbeatTick;

  ShowMouse();
  ImageStkPtr fs = nullptr;
  MsClickPtr ms = nullptr;
  while (running) {
    EventManager(fs, ms);
    WaitForInterrupt();
  }
  TimeStackPtr = nullptr;
  TimeCodeChain = nullptr;
  HideMouse();
  Halt(0);
}

}  // namespace

int main(int argc, char** argv) {
  return pane::HostMain(argc, argv, Desktop);
}
