// The programmable interval timer's channel 0: 1193182 Hz divided by 65536, about 18.2 ticks
// a second, on IRQ 0. Time comes from the host's monotonic clock, or from a virtual clock
// that only moves when told to (tests and scripts), so runs can be replayed exactly.
#pragma once

#include <chrono>
#include <cstdint>

namespace pane {

// Where the machine's time comes from: the host's monotonic clock, or a virtual clock that
// moves only when told to.
enum class ClockMode { Real, Virtual };

class Pit {
 public:
  static constexpr double kTickSeconds = 65536.0 / 1193182.0;

  explicit Pit(ClockMode mode);
  ClockMode mode() const { return mode_; }

  // Ticks that have come due since the machine started.
  uint64_t DueTicks() const;
  // Ticks already raised on IRQ 0.
  uint64_t RaisedTicks() const { return raised_; }
  // Raises IRQ 0 once when a tick is due that has not been raised yet; true if it did.
  bool Update();
  // Seconds until the next tick is due (0 when one is due now).
  double SecondsToNextTick() const;
  // Virtual clock: moves time on by n ticks (the ticks are raised one by one as they are
  // delivered). Has no effect on the real clock.
  void AdvanceVirtual(uint64_t n) { virtualTicks_ += n; }
  // Seconds since the machine started, on this clock.
  double Elapsed() const;

 private:
  ClockMode mode_;
  std::chrono::steady_clock::time_point start_;
  uint64_t virtualTicks_ = 0;
  uint64_t raised_ = 0;
};

}  // namespace pane
