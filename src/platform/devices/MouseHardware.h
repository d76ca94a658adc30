// The mouse itself, as the host feeds it: an absolute position in screen pixels of the
// current mode and the button state. Each change is queued as one event; when a mouse
// driver has enabled it, the hardware raises IRQ 12 for the queue, and the driver's
// interrupt handler takes the events with `Next` (so the program sees mouse input only when
// WaitForInterrupt delivers it). Without an enabled driver the events are kept only as the
// latest state.
#pragma once

#include <cstdint>
#include <deque>

#include "platform/core/Machine.h"

namespace pane {

// Button bits as the mouse driver reports them.
constexpr uint8_t kMouseLeft = 1;
constexpr uint8_t kMouseRight = 2;
constexpr uint8_t kMouseMiddle = 4;

struct MouseSample {
  int16_t x = 0, y = 0;  // screen pixels
  uint8_t buttons = 0;   // kMouseLeft | kMouseRight | kMouseMiddle
};

class MouseHardware : public Device {
 public:
  static constexpr int kIrq = 12;
  static constexpr std::size_t kQueueLimit = 256;  // older events are dropped beyond this

  // Host side. Positions are taken as given (the host clamps them to the screen).
  void Move(int x, int y);
  void Press(uint8_t button);
  void Release(uint8_t button);
  void SetButtons(uint8_t buttons);
  MouseSample state() const { return state_; }

  // Driver side: with the interrupt enabled every queued event raises IRQ 12; `Next` takes
  // the oldest event (false when none is left).
  void EnableInterrupt(bool on);
  bool interruptEnabled() const { return irqEnabled_; }
  bool Next(MouseSample& s);
  std::size_t queued() const { return queue_.size(); }

 private:
  void Push();

  MouseSample state_;
  std::deque<MouseSample> queue_;
  bool irqEnabled_ = false;
};

// The machine's mouse.
MouseHardware& TheMouseHardware();

}  // namespace pane
