// The game's arithmetic: 16-bit integers that wrap silently, and
// single-precision constants evaluated in extended precision whose conversions to integer take
// the nearest value, an exact half going to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>

namespace rowfall {

// Narrows to 16 bits with two's-complement wrap-around (well defined since C++20). Sums of two
// int16_t are formed in int, so they never overflow before this cast.
constexpr int16_t Wrap16(int32_t value) {
  return static_cast<int16_t>(value);
}

// A single-precision constant as the program holds it, widened for extended-precision use.
constexpr long double Single(float value) {
  return static_cast<long double>(value);
}

// Converts to integer the way the game's rules do: nearest, ties to even. The
// default floating-point environment rounds to nearest-even, and nothing here changes it.
inline int32_t RoundNearestEven(long double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

inline int16_t RoundToInt16(long double value) {
  return Wrap16(RoundNearestEven(value));
}

}  // namespace rowfall
