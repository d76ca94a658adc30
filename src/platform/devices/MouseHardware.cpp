/*
 * Turns pointer and button changes from the host into a queue of samples that an interrupt handler
 * drains one per IRQ. Host calls update the latest state first, then queue a copy of it; `Next`
 * raises the interrupt again while samples remain.
 */
#include "platform/devices/MouseHardware.h"

#include <memory>

#include "platform/core/Cpu.h"

namespace pane {

void MouseHardware::Push() {
  if (!irqEnabled_) return;
  // A full queue loses its oldest sample, so the newest position and buttons still arrive.
  if (queue_.size() >= kQueueLimit) queue_.pop_front();
  queue_.push_back(state_);
  RaiseIrq(kIrq);
}

void MouseHardware::Move(int x, int y) {
  if (x == state_.x && y == state_.y) return;
  state_.x = int16_t(x);
  state_.y = int16_t(y);
  Push();
}

void MouseHardware::Press(uint8_t button) { SetButtons(uint8_t(state_.buttons | button)); }
void MouseHardware::Release(uint8_t button) { SetButtons(uint8_t(state_.buttons & ~button)); }

void MouseHardware::SetButtons(uint8_t buttons) {
  buttons &= kMouseLeft | kMouseRight | kMouseMiddle;
  if (buttons == state_.buttons) return;
  state_.buttons = buttons;
  Push();
}

void MouseHardware::EnableInterrupt(bool on) {
  irqEnabled_ = on;
  if (!on) queue_.clear();
}

bool MouseHardware::Next(MouseSample& s) {
  if (queue_.empty()) return false;
  s = queue_.front();
  queue_.pop_front();
  if (!queue_.empty()) RaiseIrq(kIrq);
  return true;
}

MouseHardware& TheMouseHardware() { return TheMachine().Get<MouseHardware>(); }

}  // namespace pane
