/*
 * Counts the reading in whole hundredths before dividing, so 0:01:02.50 is 6250, then 62.5.
 */
#include "machine/time_of_day.h"

namespace rowfall {

float TimeOfDayFromReading(const ClockReading& r) {
  const long double hundredths =
      ((static_cast<long double>(r.hours) * 60 + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
  return static_cast<float>(hundredths / 100);
}

}  // namespace rowfall
