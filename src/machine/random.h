// The program's random numbers: a 24-bit linear congruential generator, seeded from the time
// of day and advanced once per draw.
#pragma once

#include <cstdint>

namespace rowfall {

class Random {
 public:
  static constexpr uint32_t kInitialState = 0x50000;

  // Mixes the seed into bits 8 to 23 of the state; bits 0 to 7 keep their value.
  void SeedRandom(float seed);
  // A multiple of 2^-24 in [0, 1), exact in single precision.
  float NextRandom();

  // Test seams.
  uint32_t State() const { return state_; }
  void SetState(uint32_t state) { state_ = state & 0xFFFFFF; }

 private:
  uint32_t state_ = kInitialState;
};

}  // namespace rowfall
