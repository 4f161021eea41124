// The time of day as the game reads it: seconds since midnight in single precision, formed from
// the clock's hours, minutes, seconds and hundredths in extended precision and rounded once.
#pragma once

#include "machine/machine.h"

namespace rowfall {

float TimeOfDayFromReading(const ClockReading& reading);

inline float TimeOfDay(Clock& clock) {
  return TimeOfDayFromReading(clock.ReadClock());
}

}  // namespace rowfall
