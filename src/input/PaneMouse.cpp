#include "input/PaneMouse.h"

#include <iterator>

#include "graphics/FastGrph.h"
#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/core/Runtime.h"

namespace pane {

bool checkmouseinstalled = true;
bool showmousecursor = true;
bool mouseswapflag = false;
bool Mouse_Installed = false;
uint16_t Mouse_Event = 0;
int16_t Mouse_Xcoord = 319, Mouse_Ycoord = 174;
uint16_t Mouse_Buttons = 0;
uint16_t Last_Mouse_Buttons = 0;
uint16_t DoubleClickSpeed = 6;
bool LeftButtonDouble = false, RightButtonDouble = false, MiddleButtonDouble = false;
uint16_t LeftButtonPress = 0, RightButtonPress = 0, MiddleButtonPress = 0;
uint16_t LeftPressXcoord = 0, LeftPressYcoord = 0, RightPressXcoord = 0, RightPressYcoord = 0,
         MiddlePressXcoord = 0, MiddlePressYcoord = 0;
uint16_t LeftButtonRelease = 0, RightButtonRelease = 0, MiddleButtonRelease = 0;
uint16_t LeftReleaseXcoord = 0, LeftReleaseYcoord = 0, RightReleaseXcoord = 0,
         RightReleaseYcoord = 0, MiddleReleaseXcoord = 0, MiddleReleaseYcoord = 0;
bool MouseShow = false;
bool MouseUserFlag = false;
int16_t Mouse_MinXpos = 0, Mouse_MinYpos = 0, Mouse_MaxXpos = 639, Mouse_MaxYpos = 349;
uint16_t FreezeCount = 0;

MaskPtr PointingHand, HourGlass, Standard, DiagCross, CheckMark, MaskCURSOR, MaskFOURCURS;

namespace {

constexpr uint8_t kMouseInt = 0x33;

// Event bits of the handler's AX.
constexpr uint16_t kMoved = 0x01;
constexpr uint16_t kLeftPressed = 0x02, kLeftReleased = 0x04;
constexpr uint16_t kRightPressed = 0x08, kRightReleased = 0x10;
constexpr uint16_t kMiddlePressed = 0x20, kMiddleReleased = 0x40;
constexpr uint16_t kButtonEvents = 0x7E;
constexpr uint16_t kAllEvents = 0x7F;

constexpr MaskType kPointingHand = {{
    {0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE1FF, 0xE000, 0xE000, 0xE000, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x0000, 0x0000},
    {0x1E00, 0x1200, 0x1200, 0x1200, 0x1200, 0x13FF, 0x1249, 0x1249, 0x1249, 0x9001, 0x9001, 0x9001,
     0x8001, 0x8001, 0x8001, 0xFFFF},
}};
constexpr MaskType kHourGlass = {{
    {0x0000, 0x0000, 0x0000, 0x0000, 0x8001, 0xC003, 0xE007, 0xF00F, 0xE007, 0xC003, 0x8001, 0x0000,
     0x0000, 0x0000, 0x0000, 0xFFFF},
    {0x0000, 0x7FFE, 0x6006, 0x300C, 0x1818, 0x0C30, 0x0660, 0x03C0, 0x0660, 0x0C30, 0x1998, 0x33CC,
     0x67E6, 0x7FFE, 0x0000, 0x0000},
}};
constexpr MaskType kStandard = {{
    {0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF, 0x00FF, 0x007F, 0x003F, 0x001F, 0x01FF, 0x10FF,
     0x30FF, 0xF87F, 0xF87F, 0xFC7F},
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600,
     0x0600, 0x0300, 0x0300, 0x0000},
}};
constexpr MaskType kDiagCross = {{
    {0x07E0, 0x0180, 0x0000, 0xC003, 0xF00F, 0xC003, 0x0000, 0x0180, 0x07E0, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0x0000, 0x700E, 0x1C38, 0x0660, 0x03C0, 0x0660, 0x1C38, 0x700E, 0x0000, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x0000, 0x0000},
}};
constexpr MaskType kCheckMark = {{
    {0xFFF0, 0xFFE0, 0xFFC0, 0xFF03, 0x0607, 0x000F, 0x001F, 0xC03F, 0xF07F, 0xFFFF, 0xFFFF, 0xFFFF,
     0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
    {0x0000, 0x0006, 0x000C, 0x0018, 0x0030, 0x0060, 0x70C0, 0x1D80, 0x0700, 0x0000, 0x0000, 0x0000,
     0x0000, 0x0000, 0x0000, 0x0000},
}};
constexpr MaskType kMaskCURSOR = {{
    {0x07FF, 0x07FF, 0x07FF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x8FFF, 0x07FF,
     0x07FF, 0x07FF, 0xFFFF, 0xFFFF},
    {0x0000, 0x7000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000, 0x2000,
     0x7000, 0x0000, 0x0000, 0x0000},
}};
constexpr MaskType kMaskFOURCURS = {{
    {0xFEFF, 0xFC7F, 0xF83F, 0xF01F, 0xE82F, 0xC447, 0x8003, 0x0001, 0x8003, 0xC447, 0xE82F, 0xF01F,
     0xF83F, 0xFC7F, 0xFEFF, 0xFFFF},
    {0x0000, 0x0100, 0x0380, 0x07C0, 0x0100, 0x1110, 0x3118, 0x7FFC, 0x3118, 0x1110, 0x0100, 0x07C0,
     0x0380, 0x0100, 0x0000, 0x0000},
}};

// The handler's address in the program's code and the shapes' places in its data: made
// once per machine, in the machine with serial g_placedIn.
FarPtr g_handler;
uint32_t g_placedIn = 0;
void MouseEventProc(Registers& r);

struct Shape {
  MaskPtr* global;
  const MaskType* bits;
};
const Shape kShapes[] = {
    {&PointingHand, &kPointingHand}, {&HourGlass, &kHourGlass}, {&Standard, &kStandard},
    {&DiagCross, &kDiagCross},       {&CheckMark, &kCheckMark}, {&MaskCURSOR, &kMaskCURSOR},
    {&MaskFOURCURS, &kMaskFOURCURS},
};
MaskPtr g_shapeAt[std::size(kShapes)];

void WriteMask(MaskPtr at, const MaskType& m) {
  const uint32_t base = at.Linear();
  for (int part = 0; part < 2; ++part)
    for (int row = 0; row < 16; ++row) Mem().WriteW(base + 32 * part + 2 * row, m[part][row]);
}

// The shapes and the handler in this machine; every start-up writes the shapes' initial
// words again and points the shape globals at them.
void PlaceShapesAndHandler() {
  if (g_placedIn != MachineSerial()) {
    for (MaskPtr& at : g_shapeAt) at = AllocStatic(64, 2);
    g_handler = InstallRoutine(CodeArea::Program, MouseEventProc);
    g_placedIn = MachineSerial();
  }
  for (std::size_t i = 0; i < std::size(kShapes); ++i) {
    WriteMask(g_shapeAt[i], *kShapes[i].bits);
    *kShapes[i].global = g_shapeAt[i];
  }
}

// Where the cursor was last drawn: the position and the hot spot in force then. The hot spot
// may change without a redraw (SetMouseHotSpot); a freeze must still keep the cursor off
// the pixels it covers where it is drawn, not where the new hot spot would put it.
struct DrawnCursor {
  int x = 319, y = 174;
  int hx = 0, hy = 0;
};
DrawnCursor g_drawn;

void NoteDrawnAt(int16_t x, int16_t y) {
  g_drawn.x = x;
  g_drawn.y = y;
  g_drawn.hx = ActivePaneMode ? ActivePaneMode.MouseHotSpot_XOFS() : 0;
  g_drawn.hy = ActivePaneMode ? ActivePaneMode.MouseHotSpot_YOFS() : 0;
}
// The cursor operations of the graphics device, noting where the cursor goes.
void CursorOnAt(int16_t x, int16_t y) {
  NoteDrawnAt(x, y);
  MCursorOn(x, y);
}
void CursorMoveTo(int16_t x, int16_t y) {
  NoteDrawnAt(x, y);
  MSetPos(x, y);
}

// The state of one button, as the handler keeps it.
struct ButtonGroup {
  bool& Double;
  uint16_t& TimeRem;
  uint16_t& Press;
  uint16_t& PressX;
  uint16_t& PressY;
  uint16_t& Release;
  uint16_t& ReleaseX;
  uint16_t& ReleaseY;
};

ButtonGroup Left() {
  return {LeftButtonDouble, LeftButtonTimeRem, LeftButtonPress,   LeftPressXcoord,
          LeftPressYcoord,  LeftButtonRelease, LeftReleaseXcoord, LeftReleaseYcoord};
}
ButtonGroup Right() {
  return {RightButtonDouble, RightButtonTimeRem, RightButtonPress,   RightPressXcoord,
          RightPressYcoord,  RightButtonRelease, RightReleaseXcoord, RightReleaseYcoord};
}
ButtonGroup Middle() {
  return {MiddleButtonDouble, MiddleButtonTimeRem, MiddleButtonPress,   MiddlePressXcoord,
          MiddlePressYcoord,  MiddleButtonRelease, MiddleReleaseXcoord, MiddleReleaseYcoord};
}

void Released(const ButtonGroup& b, uint16_t x, uint16_t y) {
  ++b.Release;
  b.ReleaseX = x;
  b.ReleaseY = y;
}

void Pressed(const ButtonGroup& b, uint16_t x, uint16_t y) {
  ++b.Press;
  b.PressX = x;
  b.PressY = y;
  b.Double = b.TimeRem != 0;
  b.TimeRem = DoubleClickSpeed;
}

// The event handler the driver calls (AX events, BX buttons, CX x, DX y). It changes no
// register, draws at most once and never waits for the lock.
void MouseEventProc(Registers& r) {
  const uint16_t events = r.ax;
  if (events & kButtonEvents) {
    Last_Mouse_Buttons = Mouse_Buttons;
    Mouse_Buttons = r.bx;
    if (events & kRightReleased) Released(Right(), r.cx, r.dx);
    if ((events & kRightPressed) && !(Last_Mouse_Buttons & 2)) Pressed(Right(), r.cx, r.dx);
    if (events & kLeftReleased) Released(Left(), r.cx, r.dx);
    if ((events & kLeftPressed) && !(Last_Mouse_Buttons & 1)) Pressed(Left(), r.cx, r.dx);
    if (events & kMiddleReleased) Released(Middle(), r.cx, r.dx);
    if ((events & kMiddlePressed) && !(Last_Mouse_Buttons & 4)) Pressed(Middle(), r.cx, r.dx);
  }
  Mouse_Event = events;
  if ((events & kMoved) && !KBMouseBusy) {
    KBMouseBusy = true;
    Mouse_Xcoord = int16_t(r.cx);
    Mouse_Ycoord = int16_t(r.dx);
    if (MouseShow) CursorMoveTo(Mouse_Xcoord, Mouse_Ycoord);
    KBMouseBusy = false;
  }
}

void MouseFunction(uint16_t fn, uint16_t cx, uint16_t dx) {
  Registers r;
  r.ax = fn;
  r.cx = cx;
  r.dx = dx;
  Intr(kMouseInt, r);
}

// The cursor lock (KBMouseBusy) is held by a handler pass that draws, or by the main flow
// while it draws or freezes. The handler never holds it across a wait, so the main flow
// waiting for it delivers interrupts until it is free.
void WaitForCursorLock() {
  while (KBMouseBusy) WaitForInterrupt();
}
void SeizeCursorLock() {
  WaitForCursorLock();
  KBMouseBusy = true;
}

// The cursor lock of SetMousePosition and CursorShape: taken outside freezes only (during
// a freeze the main flow holds it already).
bool TakeCursorLock() {
  if (FreezeCount != 0) return false;
  SeizeCursorLock();
  return true;
}

void ReleaseCursorLock(bool taken) {
  if (taken) KBMouseBusy = false;
}

// The cursor drawn at the mouse's place (unless the program keeps it hidden for good) and
// marked shown, so that handler passes move it.
void ShowCursorNow() {
  if (showmousecursor) CursorOnAt(Mouse_Xcoord, Mouse_Ycoord);
  MouseShow = true;
}

// The driver's range of the mouse: the limits the toolkit keeps.
void SetDriverRange() {
  MouseFunction(0x07, uint16_t(Mouse_MinXpos), uint16_t(Mouse_MaxXpos));
  MouseFunction(0x08, uint16_t(Mouse_MinYpos), uint16_t(Mouse_MaxYpos));
}

void RestorePosition() {
  SetMousePosition(Mouse_Xcoord, Mouse_Ycoord);
}
void StandardMask() {
  SetMouseMask(Standard, 0, 0);
}

}  // namespace

void PaneMouseInit() {
  // Started before in this machine: the cursor and the handler it put in come out first.
  if (g_placedIn == MachineSerial()) {
    if (MouseShow) MCursorOff();
    swapmouseout();
  }
  checkmouseinstalled = true;
  showmousecursor = true;
  mouseswapflag = false;
  Mouse_Installed = false;
  Mouse_Event = 0;
  Mouse_Xcoord = 319;
  Mouse_Ycoord = 174;
  Mouse_Buttons = Last_Mouse_Buttons = 0;
  DoubleClickSpeed = 6;
  for (const ButtonGroup& b : {Left(), Right(), Middle()}) {
    b.Double = false;
    b.TimeRem = b.Press = b.PressX = b.PressY = b.Release = b.ReleaseX = b.ReleaseY = 0;
  }
  KBMouseBusy = false;
  MouseShow = MouseUserFlag = false;
  Mouse_MinXpos = Mouse_MinYpos = 0;
  Mouse_MaxXpos = 639;
  Mouse_MaxYpos = 349;
  FreezeCount = 0;
  g_drawn = DrawnCursor{};

  PlaceShapesAndHandler();
  PaneMouseSide.swapmousein = swapmousein;
  PaneMouseSide.swapmouseout = swapmouseout;
  PaneMouseSide.restoreposition = RestorePosition;
  PaneMouseSide.standardmask = StandardMask;
}

bool InitMouse() {
  Registers r;
  r.ax = 0x3500 | kMouseInt;  // DOS: get vector
  Intr(0x21, r);
  const FarPtr vec(r.es, r.bx);
  if (vec.IsNil() || PeekB(vec.seg, vec.ofs) == kIretOpcode) return false;
  r = {};
  r.ax = 0x0000;
  Intr(kMouseInt, r);
  if (r.ax == 0 || g_handler.IsNil()) return false;
  r = {};
  r.ax = 0x000C;
  r.cx = kAllEvents;
  r.es = g_handler.seg;
  r.dx = g_handler.ofs;
  Intr(kMouseInt, r);
  return true;
}

void swapmousein() {
  if (mouseswapflag) return;
  if (checkmouseinstalled) {
    // A driver may not know the mode of an extended adapter: it is reset as if the screen
    // were in mode 10h, and the real mode byte goes back afterwards.
    const uint8_t mode = PeekB(bda::kSeg, bda::kVideoMode);
    if (mode > 31) PokeB(bda::kSeg, bda::kVideoMode, 0x10);
    Mouse_Installed = InitMouse();
    if (mode > 31) PokeB(bda::kSeg, bda::kVideoMode, mode);
  } else {
    Mouse_Installed = false;
  }
  mouseswapflag = true;
  if (Mouse_Installed) SetDriverRange();
  SetMousePosition(Mouse_Xcoord, Mouse_Ycoord);
}

void swapmouseout() {
  if (!mouseswapflag) return;
  if (Mouse_Installed) MouseFunction(0x00, 0, 0);  // the reset removes the handler
  mouseswapflag = false;
}

void SetMousePos(int16_t x, int16_t y) {
  if (Mouse_Installed) MouseFunction(0x04, uint16_t(x), uint16_t(y));
}

void SetMousePosition(int16_t x, int16_t y) {
  const bool lock = TakeCursorLock();
  Mouse_Xcoord = x;
  Mouse_Ycoord = y;
  if (Mouse_Installed) SetMousePos(x, y);
  if (MouseShow) CursorMoveTo(x, y);
  ReleaseCursorLock(lock);
}

uint16_t MousePosition(int16_t& x, int16_t& y) {
  x = Mouse_Xcoord;
  y = Mouse_Ycoord;
  return Mouse_Buttons;
}

void SetMouseMinMax(int16_t minx, int16_t miny, int16_t maxx, int16_t maxy) {
  Mouse_MinXpos = minx;
  Mouse_MinYpos = miny;
  Mouse_MaxXpos = maxx;
  Mouse_MaxYpos = maxy;
  if (Mouse_Installed) SetDriverRange();
  SetMousePosition(Mouse_Xcoord, Mouse_Ycoord);
}

void SetMouseHotSpot(uint16_t x, uint16_t y) {
  if (!ActivePaneMode) return;  // no mode record to keep it in
  ActivePaneMode.SetMouseHotSpot_XOFS(x);
  ActivePaneMode.SetMouseHotSpot_YOFS(y);
}

void CursorShape(MaskPtr mask) {
  const bool lock = TakeCursorLock();
  if (ActivePaneMode) {
    ActivePaneMode.SetMouseMask(mask);
    if (MouseShow) CursorMoveTo(Mouse_Xcoord, Mouse_Ycoord);
  }
  ReleaseCursorLock(lock);
}

void SetMouseMask(MaskPtr mask, uint16_t x, uint16_t y) {
  SetMouseHotSpot(x, y);
  CursorShape(mask);
}

void HideMouse() {
  if (MouseShow) {
    MouseShow = false;  // first, so that no later handler pass draws
    if (FreezeCount == 0) WaitForCursorLock();
    MCursorOff();
  }
  MouseUserFlag = true;
}

void ShowMouse() {
  if (!MouseShow) ShowCursorNow();
  MouseUserFlag = false;
}

bool FreezeMouse(uint16_t x, uint16_t y, uint16_t x1, uint16_t y1) {
  const bool shown = MouseShow;
  ++FreezeCount;
  const int hx = g_drawn.hx, hy = g_drawn.hy;
  const int mx = g_drawn.x, my = g_drawn.y;
  // The drawn cursor's box: 24 + 1 columns from the byte boundary at or left of the shape's
  // left edge, 16 + 1 rows from its top.
  int left = mx - hx, top = my - hy;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  left &= ~7;
  int right = left + 24, bottom = top + 16;
  // A position left of or above the hot spot draws the shape unshifted there: the box
  // reaches as far as the drawn shape does.
  const int drawnLeft = mx >= hx ? mx - hx : (mx > 0 ? mx : 0);
  const int drawnTop = my >= hy ? my - hy : (my > 0 ? my : 0);
  if ((drawnLeft & ~7) + 23 > right) right = (drawnLeft & ~7) + 23;
  if (drawnTop + 15 > bottom) bottom = drawnTop + 15;
  uint16_t ox, oy, ox1, oy1;
  if (MouseShow && OverLapArea(uint16_t(left), uint16_t(top), uint16_t(right), uint16_t(bottom), x,
                               y, x1, y1, ox, oy, ox1, oy1)) {
    MouseShow = false;
    MCursorOff();
  }
  if (FreezeCount == 1) SeizeCursorLock();
  return shown;
}

void UnFreezeMouse(bool reshow) {
  if (FreezeCount == 0) return;  // no freeze to end
  --FreezeCount;
  if (reshow && !MouseShow && !MouseUserFlag) ShowCursorNow();
  if (FreezeCount == 0) KBMouseBusy = false;
}

bool LeftDoubleClick() {
  while (!LeftButtonDouble && LeftButtonTimeRem != 0 && timerswapflag) WaitForInterrupt();
  return LeftButtonDouble;
}

}  // namespace pane
