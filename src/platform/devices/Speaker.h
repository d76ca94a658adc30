// The PC speaker: PIT channel 2 (ports 42h/43h, which the keyboard controller passes on)
// sets the pitch, bits 0 and 1 of port 61h gate it. Every tone is recorded (frequency,
// start, duration in machine seconds) and a host can set an output that is told when the
// speaker starts, changes pitch and stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "platform/core/Machine.h"

namespace pane {

// A tone of the speaker in machine time (seconds since the machine started).
struct Tone {
  double hz = 0;
  double start = 0;
  double duration = -1;  // negative while the tone still sounds
};

class Speaker : public Device {
 public:
  // Told the frequency when the speaker starts or changes pitch, and 0 when it stops.
  using Output = std::function<void(double hz)>;
  static constexpr std::size_t kMaxTones = 4096;  // the record keeps the latest ones

  void SetOutput(Output out) { output_ = std::move(out); }
  // The tones so far, oldest first.
  const std::deque<Tone>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  bool Sounding() const { return sounding_; }
  // The pitch channel 2 is set to, in Hz.
  double Frequency() const;

  // Driven by the ports: the channel 2 divisor (0 means 65536) and bits 0-1 of port 61h.
  void SetDivisor(uint16_t divisor);
  void SetGate(uint8_t bits);

 private:
  void Start();
  void Stop();

  Output output_;
  std::deque<Tone> tones_;
  uint16_t divisor_ = 0;
  uint8_t gate_ = 0;
  bool sounding_ = false;
};

}  // namespace pane
