// The mouse driver loaded with DOS: interrupt 33h, fed by the mouse hardware on IRQ 12.
//
// Functions (AX): 00h reset (AX = FFFFh and BX = 3 buttons; removes the event handler, hides
// the driver's cursor, centres the position and sets the range from the BIOS video mode byte),
// 01h/02h show/hide the driver's cursor (only counted: the driver never draws one), 03h status
// (BX buttons, CX x, DX y), 04h set position (CX, DX), 07h/08h horizontal/vertical range (CX
// minimum, DX maximum), 0Ch event handler (CX event mask, ES:DX far routine). Other functions
// leave the registers as they were.
//
// The hardware reports absolute positions (the host's pointer); the driver keeps its own
// position, each reported position clamped to the range. Function 04h places it until the
// mouse next moves. Each hardware event is taken by the IRQ 12 handler, which calls the event
// handler as a far routine when an event of its mask happened: AX event bits (0 moved, 1/2
// left pressed/released, 3/4 right, 5/6 middle), BX buttons, CX x, DX y, SI/DI the motion in
// pixels; then it ends the interrupt at both interrupt controllers.
//
// `MachineConfig::mouse`: Driver installs all this; NoDriver leaves vector 33h empty
// (0000:0000); IretVector points it at the BIOS's bare IRET.
#pragma once

#include <cstdint>

#include "platform/core/Cpu.h"
#include "platform/core/Machine.h"
#include "platform/core/Memory.h"

namespace pane {

// Event bits of the handler's AX and of the event mask.
namespace mouseevt {
constexpr uint16_t kMoved = 0x01;
constexpr uint16_t kLeftPressed = 0x02, kLeftReleased = 0x04;
constexpr uint16_t kRightPressed = 0x08, kRightReleased = 0x10;
constexpr uint16_t kMiddlePressed = 0x20, kMiddleReleased = 0x40;
constexpr uint16_t kAll = 0x7F;
}  // namespace mouseevt

class MouseDriver : public Device {
 public:
  static constexpr uint8_t kVector = 0x33;
  static constexpr uint8_t kIrqVector = 0x74;  // IRQ 12
  static constexpr uint16_t kButtons = 3;

  MouseDriver();

  // The driver's state, for the host and for tests.
  int16_t x() const { return x_; }
  int16_t y() const { return y_; }
  uint8_t buttons() const { return buttons_; }
  int16_t minX() const { return minX_; }
  int16_t maxX() const { return maxX_; }
  int16_t minY() const { return minY_; }
  int16_t maxY() const { return maxY_; }
  FarPtr handler() const { return handler_; }
  uint16_t handlerMask() const { return mask_; }
  // 0 when the driver's cursor would be shown, below 0 while hidden (it is never drawn).
  int cursorLevel() const { return cursorLevel_; }
  // Resets so far, and the BIOS video mode byte the last one found.
  unsigned resets() const { return resets_; }
  uint8_t resetMode() const { return resetMode_; }
  // Calls of the event handler so far.
  unsigned handlerCalls() const { return handlerCalls_; }

 private:
  void Int33(Registers& r);
  void Irq12();
  void Reset();
  int16_t ClampX(int v) const;
  int16_t ClampY(int v) const;

  FarPtr int33_, irq12_;
  int16_t x_ = 320, y_ = 100;
  int16_t minX_ = 0, maxX_ = 639, minY_ = 0, maxY_ = 199;
  int16_t lastHwX_ = 0, lastHwY_ = 0;  // the hardware's previous position, for SI/DI
  uint8_t buttons_ = 0;
  FarPtr handler_;
  uint16_t mask_ = 0;
  int cursorLevel_ = -1;
  unsigned resets_ = 0;
  uint8_t resetMode_ = 0;
  unsigned handlerCalls_ = 0;
};

// The machine's mouse driver, nullptr when the machine has none.
MouseDriver* TheMouseDriver();

}  // namespace pane
