#include "platform/devices/Speaker.h"

#include "platform/core/Pit.h"

namespace pane {
namespace {

constexpr double kPitHz = 1193182.0;

double Now() {
  return TheMachine().pit().Elapsed();
}

}  // namespace

double Speaker::Frequency() const {
  return kPitHz / (divisor_ ? divisor_ : 65536);
}

void Speaker::SetDivisor(uint16_t divisor) {
  if (divisor == divisor_) return;
  divisor_ = divisor;
  if (!sounding_) return;
  // A new pitch while sounding ends the tone and begins another.
  if (!tones_.empty() && tones_.back().duration < 0)
    tones_.back().duration = Now() - tones_.back().start;
  tones_.push_back({Frequency(), Now(), -1});
  if (tones_.size() > kMaxTones) tones_.pop_front();
  if (output_) output_(Frequency());
}

void Speaker::SetGate(uint8_t bits) {
  gate_ = bits & 3;
  const bool on = gate_ == 3;  // timer 2 gated on and its output sent to the speaker
  if (on && !sounding_) Start();
  if (!on && sounding_) Stop();
}

void Speaker::Start() {
  sounding_ = true;
  tones_.push_back({Frequency(), Now(), -1});
  if (tones_.size() > kMaxTones) tones_.pop_front();
  if (output_) output_(Frequency());
}

void Speaker::Stop() {
  sounding_ = false;
  if (!tones_.empty() && tones_.back().duration < 0)
    tones_.back().duration = Now() - tones_.back().start;
  if (output_) output_(0);
}

}  // namespace pane
