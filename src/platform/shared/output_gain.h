// The platforms' own gain, after the chip and the volume: the window and the page play the
// chip's samples equally loud. The chip's five voices at once (the mystery ship's siren, a
// march note, the cannon's and an invader's explosions and a shot, which the game can sound
// together) peak at about 12 800 of the 32 767 a sample holds, and one loud voice alone at
// about 4 100: raised by this much, that loudest mix peaks about 3 dB below full scale at
// volume 100, the resampler's ringing still has room, and every voice keeps its share of the
// mix. The chip and its register writes never see it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

namespace rowfall {

inline constexpr float kOutputGain = 1.8f;

// Raises the samples in place by kOutputGain; a sample that would pass full scale is held at
// it, never wrapped round.
inline void ApplyOutputGain(std::span<int16_t> samples) {
  constexpr float kLowest = -32768, kHighest = 32767;
  for (int16_t& sample : samples) {
    const float raised = std::round(static_cast<float>(sample) * kOutputGain);
    sample = static_cast<int16_t>(std::clamp(raised, kLowest, kHighest));
  }
}

}  // namespace rowfall
