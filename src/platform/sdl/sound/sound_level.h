// The sound's level, applied to the chip's samples after the chip: the volume, muting, and the
// short fades that keep a pause or a mute from clicking. The chip and its register writes
// never see it.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "platform/shared/output_gain.h"  // the gain after the volume

namespace rowfall {

// The gain for a volume of 0 to 100: its square, so that each step down sounds about as much
// quieter as the last; 0 when muted.
float GainForVolume(int volume, bool muted);

class SoundLevel {
 public:
  // The gain moves at most from 0 to 1 in `rampFrames` samples.
  explicit SoundLevel(int64_t rampFrames, float gain = 1);

  // From any thread: the gain to move to.
  void SetTarget(float gain) { target_.store(gain, std::memory_order_relaxed); }
  float Target() const { return target_.load(std::memory_order_relaxed); }

  // The audio thread: scales the samples in place, moving the gain towards the target.
  void Apply(std::span<int16_t> samples);
  // The audio thread: true once the gain has come down to a target of 0.
  bool Silent() const { return current_ == 0 && Target() == 0; }

 private:
  std::atomic<float> target_;
  float current_;
  float step_;
};

}  // namespace rowfall
