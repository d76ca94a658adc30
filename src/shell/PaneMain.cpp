// The shell of PaneMain: start-up in a graphics mode, the screen background, the memory
// error handlers, the end of the program.
#include "shell/PaneMain.h"

#include "diag/Errorlog.h"
#include "events/ClickAreas.h"
#include "events/EventManager.h"
#include "events/PendingEvents.h"
#include "frames/IPStacks.h"
#include "graphics/GRCGABW.h"
#include "graphics/GREVGA16.h"
#include "graphics/GRHERCBW.h"
#include "graphics/PGraph.h"
#include "graphics/videochk.h"
#include "input/PaneIntr.h"
#include "input/PaneMouse.h"
#include "menus/PaneMenu.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"
#include "text/PaneFont.h"
#include "text/PaneText.h"
#include "vmem/VirtMem.h"
#include "vmem/vmVHeap.h"
#include "vmem/vmdrive.h"
#include "vmem/vmvirt.h"

namespace pane {

const std::array<uint8_t, 16> BWTranslateTable = {0, 0,   0,   0,   0, 0,   0,   255,
                                                  0, 255, 255, 255, 0, 255, 170, 255};

bool EnableControlBreak = true;
fontptr StandardFont;
Callproc ExternalEvent = NilUnitProc;

namespace {

bool GraphModeActive = false;  // PaneInit has switched the screen into graphics mode
ExitProcedure savedExitProc = nullptr;

// The conventional heap's answer when it runs out: an orderly abort (a request of 0 bytes is
// tried again).
int PaneHeapError(uint32_t size) {
  if (size == 0) return kHeapErrorRetry;
  AbortError("Standard Heap Memory!!", 2500);
}

// The virtual store's error procedure, whatever its status code.
uint16_t PaneVirtualError(int32_t) { AbortError("VIRTUAL DISK MEMORY ERROR", 2500); }

void PaneMainExit() {
  ExitProc = savedExitProc;
  if (GraphModeActive) {
    CloseGraph();
    RestoreCrtMode();
  }
  ShowLoggedMsg();
}

[[noreturn]] void AbortGraphics(int16_t code) {
  AbortError(GraphErrorMsg(code).view(), uint16_t(code));
}

}  // namespace

void PaneInit(std::string_view modename, int32_t) {
  int16_t code = SetGraphicMode(modename, "");
  if (code < 0) AbortGraphics(code);
  code = InitVideoMode();
  GraphDefaults();
  SetProportional(true);
  if (code < 0) AbortGraphics(code);
  GraphModeActive = true;
  SetXLATTable(nullptr);
  if (GetMaxColor() < 2) SetXLATTable(BWTranslateTable.data());
  StandardFont = FONT14;
  SetPaneFont(StandardFont);
  Init_PaneIntr();
  SetMouseMinMax(0, 0, GetMaxX(), GetMaxY());
  HeapError = PaneHeapError;
  SetVirtualErrorProc(PaneVirtualError);
  CtrlBreakProc = NilUnitProc;
  // Esc a captured key whose only effect is the event manager's pass over the pending events.
  DefineGlobalKeyClickArea(nullptr, nullptr, 1, false, NilUnitProc);
}

void EasyPane() {
  RegisterPGIDriver(GREVGA16Driver());
  RegisterPGIDriver(GRCGABWDriver());
  RegisterPGIDriver(GRHERCBWDriver());
  const String modename = VideoAutoDetect();
  PaneInit(modename.view(), 12288);
  if (EnableControlBreak) SetCtrlBreakFS(Quit);
  if (GetMaxColor() < 2) {
    PG = HERC_PG;
    AdjustMenuConstants();  // the menus' two-colour set, once
  }
  ClearPaneScreen();
  SetEasyFont(StandardFont);
}

void EasyOut() {
  const uint16_t maxx = uint16_t(GetMaxX()), maxy = uint16_t(GetMaxY());
  PushImage(uint16_t(maxx - 125), uint16_t(maxy - 25), maxx, maxy);
  DefineSquareButtonText(StackPtr, 0, 0, 124, 24, 5, 2, "Easy Out", Quit);
}

void PaneSupervisor() {
  ShowMouse();
  ImageStkPtr fs = nullptr;
  MsClickPtr ms = nullptr;
  for (;;) {
    if (ExternalEvent != NilUnitProc) ExternalEvent(fs, ms);
    EventManager(fs, ms);
    // The machine's interrupts between passes: input and the clock arrive here, and an idle
    // program waits here instead of spinning.
    WaitForInterrupt();
  }
}

uint16_t Quit(ImageStkPtr, MsClickPtr) { AbortExit("BYE..."); }

void ClearPaneScreen() {
  if (PG.PaneUserPattern)
    SetFillPattern(PG.PaneBackPattern, PG.PaneBackColor);
  else
    SetFillStyle(PG.PaneFillStyle, PG.PaneBackColor);
  Bar(0, 0, GetMaxX(), GetMaxY());
  if (PG.PaneBorderShow) {
    SetColor(PG.PaneBorderColor);
    Rectangle(0, 0, GetMaxX(), GetMaxY());
  }
}

void PaneMainInit() {
  PaneStockInit();
  EnableControlBreak = true;
  StandardFont = NilPtr;
  GraphModeActive = false;
  if (ExitProc != PaneMainExit) {  // a second start-up in one run chains it once
    savedExitProc = ExitProc;
    ExitProc = PaneMainExit;
  }
  ExternalEvent = NilUnitProc;
  RegisterDriverFileNames();
}

// The private heap is carved from the top of the standard heap when the first frame needs
// it; on a small machine its full size would leave the records no room (or fail to fit).
// The images page out to extended or expanded memory or the swap file all the same.
void FitImageHeap() {
  const int64_t avail = MaxAvail();
  if (avail < 2 * int64_t(VirtualHeapSize)) VirtualHeapSize = int32_t(avail * 2 / 5) & ~int32_t(15);
}

void StartPaneUnits() {
  ErrorlogInit();
  vmdriveInit();
  VHeapInit();
  VirtInit();
  VirtMemInit();
  FastGrphInit();
  VideochkInit();
  PaneFontInit();
  PaneTextInit();
  PaneIntrInit();
  PaneMouseInit();
  IPStacksInit();
  PaneUnitFramesInit();
  PaneUnitEventsInit();  // click areas, pending events, the event manager, the frame mover
  PGraphInit();
  PaneMenuInit();
  PaneMainInit();
}

}  // namespace pane
