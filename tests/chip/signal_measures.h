// Measurements of rendered sound for the chip tests: loudness and pitch.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rowfall::testing {

inline double Rms(const std::vector<int16_t>& s, size_t from, size_t to) {
  if (to <= from) return 0;
  double sum = 0;
  for (size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return std::sqrt(sum / static_cast<double>(to - from));
}

// The fundamental of a steady periodic stretch, in cycles per sample. The period is the lag at
// which the stretch best matches itself, refined at many periods' lag so that rounding the lag
// to a whole sample costs next to nothing. Harmonics are no
// trouble: the first lag that matches nearly as well as the best one is the period itself.
inline double FundamentalPerSample(const std::vector<int16_t>& s, size_t from, size_t to,
                                   size_t minPeriod, size_t maxPeriod) {
  auto match = [&](size_t lag) {
    double product = 0, energy = 0;
    for (size_t i = from; i + lag < to; ++i) {
      product += static_cast<double>(s[i]) * s[i + lag];
      energy += static_cast<double>(s[i]) * s[i];
    }
    return energy > 0 ? product / energy : 0;
  };
  double best = -1;
  for (size_t lag = minPeriod; lag <= maxPeriod; ++lag) best = std::max(best, match(lag));
  size_t period = minPeriod;
  for (size_t lag = minPeriod; lag <= maxPeriod; ++lag) {
    if (match(lag) >= 0.9 * best) {
      period = lag;
      break;
    }
  }
  // Climb to the local best, then refine at twice as many periods again and again: each
  // step's estimate is good to a sample at the next step's lag.
  while (period < maxPeriod && match(period + 1) > match(period)) ++period;
  double estimate = static_cast<double>(period);
  for (size_t cycles = 2;
       static_cast<double>(cycles) * estimate * 2 < static_cast<double>(to - from); cycles *= 2) {
    const auto center = static_cast<size_t>(std::lround(static_cast<double>(cycles) * estimate));
    size_t bestLag = center;
    for (size_t lag = center - 2; lag <= center + 2; ++lag) {
      if (match(lag) > match(bestLag)) bestLag = lag;
    }
    estimate = static_cast<double>(bestLag) / static_cast<double>(cycles);
  }
  return 1 / estimate;
}

}  // namespace rowfall::testing
