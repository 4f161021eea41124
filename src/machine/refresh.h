// The display's refresh, the beat of the whole machine. The VGA's 320 x 200 mode draws 70.086
// pictures a second; the game counts every speed in pictures, so everything that paces or
// timestamps the game works from this one rate, kept as an exact fraction.
#pragma once

#include <cstdint>

namespace rowfall {

// The refresh rate in thousandths of a hertz, so that conversions of time can be exact.
inline constexpr int64_t kRefreshMilliHz = 70086;

// One refresh in nanoseconds is 10^12 / 70086: the numerator of that fraction, and its whole
// nanoseconds (a pacer that must hold the rate over hours carries the fraction itself).
inline constexpr int64_t kPeriodNsTimesMilliHz = 1'000'000'000LL * 1000;
inline constexpr int64_t kRefreshPeriodNs = kPeriodNsTimesMilliHz / kRefreshMilliHz;

// Where a machine keeps times within a refresh (the headless machine's virtual clock, the
// time stamps of an FM register log), it counts ticks of 1/64 of a refresh.
inline constexpr uint64_t kTicksPerRefresh = 64;

}  // namespace rowfall
