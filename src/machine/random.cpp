#include "machine/random.h"

#include <cstring>

namespace rowfall {

void Random::SeedRandom(float seed) {
  // The seed is widened to a double and its upper four bytes folded into one word: the exponent
  // and the high mantissa bits, which change with every clock step.
  const double widened = seed;
  uint64_t bits = 0;
  std::memcpy(&bits, &widened, sizeof bits);
  const uint32_t word45 = static_cast<uint32_t>((bits >> 32) & 0xFFFF);
  const uint32_t word67 = static_cast<uint32_t>((bits >> 48) & 0xFFFF);
  const uint32_t mixed = word45 ^ word67;
  state_ = (state_ & 0xFF) | (mixed << 8);
}

float Random::NextRandom() {
  state_ = (16598013u * state_ + 12820163u) & 0xFFFFFF;
  return static_cast<float>(state_) / 16777216.0f;
}

}  // namespace rowfall
