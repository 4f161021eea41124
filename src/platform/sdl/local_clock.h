// The DOS clock, read from the desktop's real-time clock in local time.
#pragma once

#include <ctime>

#include "machine/machine.h"

namespace rowfall {

// The reading for a broken-down local time and the nanoseconds past its second; the DOS call
// reports hundredths, truncated.
ClockReading ClockReadingFrom(const std::tm& local, long nanoseconds);

// The local time of day now.
ClockReading ReadLocalClock();

}  // namespace rowfall
