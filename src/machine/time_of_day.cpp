/*
 * Turns clock readings into seconds or hundredths since midnight and back; the count 4,530,607,
 * for instance, splits into 12:35:06.07.
 */
#include "machine/time_of_day.h"

namespace rowfall {

float TimeOfDayFromReading(const ClockReading& r) {
  const long double hundredths =
      ((static_cast<long double>(r.hours) * 60 + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
  return static_cast<float>(hundredths / 100);
}

int HundredthsOfDay(const ClockReading& r) {
  return ((r.hours * 60 + r.minutes) * 60 + r.seconds) * 100 + r.hundredths;
}

ClockReading ReadingAtHundredths(int h) {
  return ClockReading{h / 360'000, h / 6000 % 60, h / 100 % 60, h % 100};
}

}  // namespace rowfall
