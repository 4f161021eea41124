// A clock that starts from a chosen time of day: its first reading is that time, and each one
// after it has moved on from there as far as the clock beneath has moved on since its own
// first reading (around midnight as a clock goes). A run started from the board's game of the
// day reads its time so: the random numbers are seeded from the day's clock, and every pause
// lasts as long as it does from any other start, the player's pauses still left out.
#pragma once

#include <optional>

#include "machine/machine.h"

namespace rowfall {

class StartedClock final : public Clock {
 public:
  StartedClock(Clock& clock, const ClockReading& start);

  ClockReading ReadClock() override;

 private:
  Clock& clock_;
  int start_;                 // hundredths since midnight
  std::optional<int> first_;  // the clock beneath's first reading
};

}  // namespace rowfall
