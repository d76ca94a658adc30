/*
 * Turns elapsed time into requests on IRQ 0. DueTicks counts the ticks time has produced and
 * raised_ those Update has requested; the difference is the backlog.
 */
#include "platform/core/Pit.h"

#include <cmath>

#include "platform/core/Cpu.h"

namespace pane {

Pit::Pit(ClockMode mode) : mode_(mode), start_(std::chrono::steady_clock::now()) {}

double Pit::Elapsed() const {
  if (mode_ == ClockMode::Virtual) return double(virtualTicks_) * kTickSeconds;
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

uint64_t Pit::DueTicks() const {
  if (mode_ == ClockMode::Virtual) return virtualTicks_;
  return uint64_t(std::floor(Elapsed() / kTickSeconds));
}

bool Pit::Update() {
  // A request still pending holds the next tick back, so a backlog of three takes three successful
  // calls instead of merging into one.
  if (DueTicks() <= raised_ || IrqPending(0)) return false;
  ++raised_;
  RaiseIrq(0);
  return true;
}

double Pit::SecondsToNextTick() const {
  const uint64_t due = DueTicks();
  if (due > raised_) return 0;
  const double next = double(due + 1) * kTickSeconds;
  const double left = next - Elapsed();
  return left > 0 ? left : 0;
}

}  // namespace pane
