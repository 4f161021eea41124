// The time of day as the game reads it: seconds since midnight in single precision, formed from
// the clock's hours, minutes, seconds and hundredths in extended precision and rounded once.
#pragma once

#include "machine/machine.h"

namespace rowfall {

float TimeOfDayFromReading(const ClockReading& reading);

// The clock's readings are the hundredths of a second of a day: 00:00:00.00 to 23:59:59.99.
inline constexpr int kHundredthsADay = 24 * 60 * 60 * 100;

// The hundredths since midnight that a reading stands for, and the reading at such a count
// (0 to kHundredthsADay - 1).
int HundredthsOfDay(const ClockReading& reading);
ClockReading ReadingAtHundredths(int hundredths);

inline float TimeOfDay(Clock& clock) {
  return TimeOfDayFromReading(clock.ReadClock());
}

}  // namespace rowfall
