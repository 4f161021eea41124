/*
 * Turns a volume into a gain, and scales samples in place by a gain that steps linearly towards
 * its target.
 */
#include "platform/sdl/sound/sound_level.h"

#include <algorithm>
#include <cmath>

namespace rowfall {

float GainForVolume(int volume, bool muted) {
  if (muted) return 0;
  const float level = static_cast<float>(std::clamp(volume, 0, 100)) / 100;
  return level * level;
}

SoundLevel::SoundLevel(int64_t rampFrames, float gain)
    : target_(gain),
      current_(gain),
      step_(1.0f / static_cast<float>(std::max<int64_t>(1, rampFrames))) {}

void SoundLevel::Apply(std::span<int16_t> samples) {
  const float target = Target();
  // Only a settled gain of 1 can skip the loop; a settled gain of 0 still has to write zeros over
  // the samples.
  if (current_ == target && target == 1) return;
  for (int16_t& sample : samples) {
    if (current_ < target) current_ = std::min(target, current_ + step_);
    if (current_ > target) current_ = std::max(target, current_ - step_);
    sample = static_cast<int16_t>(std::lround(static_cast<float>(sample) * current_));
  }
}

}  // namespace rowfall
