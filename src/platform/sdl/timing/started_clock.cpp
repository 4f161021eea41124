/*
 * Replays another clock's movement from a chosen time of day.
 */
#include "platform/sdl/timing/started_clock.h"

#include "machine/time_of_day.h"

namespace rowfall {

StartedClock::StartedClock(Clock& clock, const ClockReading& start)
    : clock_(clock), start_(HundredthsOfDay(start)) {}

ClockReading StartedClock::ReadClock() {
  const int now = HundredthsOfDay(clock_.ReadClock());
  if (!first_) first_ = now;
  // Adding a day keeps the difference from going negative once the clock beneath has passed
  // midnight.
  const int moved = (now - *first_ + kHundredthsADay) % kHundredthsADay;
  return ReadingAtHundredths((start_ + moved) % kHundredthsADay);
}

}  // namespace rowfall
