#include "platform/devices/MouseDriver.h"

#include <algorithm>
#include <memory>

#include "platform/bios/Bios.h"
#include "platform/core/Cpu.h"
#include "platform/core/Devices.h"
#include "platform/devices/MouseHardware.h"

namespace pane {
namespace {

// The screen a reset assumes for a BIOS video mode: the driver's virtual screen of the
// standard modes (the 40-column and 320-pixel modes count in 640 columns). A mode the driver
// does not know gets the text screen's.
void ScreenOf(uint8_t mode, int& width, int& height) {
  width = 640;
  switch (mode) {
    case 0x0F:
    case 0x10:
      height = 350;
      break;
    case 0x11:
    case 0x12:
      height = 480;
      break;
    default:
      height = 200;
      break;
  }
}

}  // namespace

MouseDriver::MouseDriver() {
  int33_ = InstallRoutine(CodeArea::Dos, [this](Registers& r) { Int33(r); });
  irq12_ = InstallRoutine(CodeArea::Dos, [this](Registers&) { Irq12(); });
  SetIntVec(kVector, int33_);
  SetIntVec(kIrqVector, irq12_);
  // Unmask IRQ 12 and the cascade line.
  OutPort(0xA1, uint8_t(InPort(0xA1) & ~0x10));
  OutPort(0x21, uint8_t(InPort(0x21) & ~0x04));
  TheMouseHardware().EnableInterrupt(true);
  Reset();
  resets_ = 0;
}

void MouseDriver::Reset() {
  uint8_t mode = PeekB(bda::kSeg, bda::kVideoMode);
  int w = 0, h = 0;
  ScreenOf(mode, w, h);
  minX_ = 0;
  maxX_ = int16_t(w - 1);
  minY_ = 0;
  maxY_ = int16_t(h - 1);
  x_ = int16_t(w / 2);
  y_ = int16_t(h / 2);
  handler_ = NilPtr;
  mask_ = 0;
  cursorLevel_ = -1;
  // Events queued before the reset are dropped; the buttons are what the mouse holds now.
  MouseHardware& hw = TheMouseHardware();
  hw.EnableInterrupt(false);
  hw.EnableInterrupt(true);
  const MouseSample s = hw.state();
  buttons_ = s.buttons;
  lastHwX_ = s.x;
  lastHwY_ = s.y;
  resetMode_ = mode;
  ++resets_;
}

int16_t MouseDriver::ClampX(int v) const {
  return int16_t(std::clamp<int>(v, minX_, maxX_));
}
int16_t MouseDriver::ClampY(int v) const {
  return int16_t(std::clamp<int>(v, minY_, maxY_));
}

void MouseDriver::Int33(Registers& r) {
  switch (r.ax) {
    case 0x00:
      Reset();
      r.ax = 0xFFFF;
      r.bx = kButtons;
      break;
    case 0x01:
      if (cursorLevel_ < 0) ++cursorLevel_;
      break;
    case 0x02:
      if (cursorLevel_ > -32768) --cursorLevel_;
      break;
    case 0x03:
      r.bx = buttons_;
      r.cx = uint16_t(x_);
      r.dx = uint16_t(y_);
      break;
    case 0x04:
      x_ = ClampX(int16_t(r.cx));
      y_ = ClampY(int16_t(r.dx));
      break;
    case 0x07:
    case 0x08: {
      int16_t lo = int16_t(r.cx), hi = int16_t(r.dx);
      if (lo > hi) std::swap(lo, hi);
      if (r.ax == 0x07) {
        minX_ = lo;
        maxX_ = hi;
        x_ = ClampX(x_);
      } else {
        minY_ = lo;
        maxY_ = hi;
        y_ = ClampY(y_);
      }
      break;
    }
    case 0x0C:
      mask_ = r.cx;
      handler_ = FarPtr(r.es, r.dx);
      break;
    default:
      break;
  }
}

void MouseDriver::Irq12() {
  MouseSample s;
  if (TheMouseHardware().Next(s)) {
    uint16_t events = 0;
    // The position follows the hardware only when the hardware moved: a button change alone
    // leaves a position set with function 04h where it is, as a real mouse would.
    const bool hwMoved = s.x != lastHwX_ || s.y != lastHwY_;
    const int16_t nx = hwMoved ? ClampX(s.x) : x_, ny = hwMoved ? ClampY(s.y) : y_;
    if (nx != x_ || ny != y_) events |= mouseevt::kMoved;
    const uint8_t down = uint8_t(s.buttons & ~buttons_), up = uint8_t(buttons_ & ~s.buttons);
    if (down & kMouseLeft) events |= mouseevt::kLeftPressed;
    if (up & kMouseLeft) events |= mouseevt::kLeftReleased;
    if (down & kMouseRight) events |= mouseevt::kRightPressed;
    if (up & kMouseRight) events |= mouseevt::kRightReleased;
    if (down & kMouseMiddle) events |= mouseevt::kMiddlePressed;
    if (up & kMouseMiddle) events |= mouseevt::kMiddleReleased;
    const int16_t dx = int16_t(s.x - lastHwX_), dy = int16_t(s.y - lastHwY_);
    x_ = nx;
    y_ = ny;
    buttons_ = s.buttons;
    lastHwX_ = s.x;
    lastHwY_ = s.y;
    const uint16_t due = uint16_t(events & mask_);
    if (due && !handler_.IsNil()) {
      Registers h;
      h.ax = due;
      h.bx = buttons_;
      h.cx = uint16_t(x_);
      h.dx = uint16_t(y_);
      h.si = uint16_t(dx);
      h.di = uint16_t(dy);
      ++handlerCalls_;
      CallFar(handler_, h);
    }
  }
  OutPort(0xA0, 0x20);
  OutPort(0x20, 0x20);
}

MouseDriver* TheMouseDriver() {
  return MachineExists() ? TheMachine().Find<MouseDriver>() : nullptr;
}

void InstallMouse(Machine& m) {
  // The mouse is always there for the host to move; the driver only when configured.
  m.Add(std::make_unique<MouseHardware>());
  switch (m.config().mouse) {
    case MousePresence::Driver:
      m.Add(std::make_unique<MouseDriver>());
      break;
    case MousePresence::IretVector:
      SetIntVec(MouseDriver::kVector, IretAddress());
      break;
    case MousePresence::NoDriver:
      SetIntVec(MouseDriver::kVector, NilPtr);
      break;
  }
}

}  // namespace pane
