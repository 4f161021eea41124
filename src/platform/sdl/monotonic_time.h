// The steady clock that paces the pictures, in nanoseconds: it never jumps when the desktop's
// clock is set, so the game's speed cannot either.
#pragma once

#include <chrono>
#include <cstdint>

namespace rowfall {

inline int64_t MonotonicNs() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace rowfall
