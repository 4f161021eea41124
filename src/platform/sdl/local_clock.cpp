#include "platform/sdl/local_clock.h"

namespace rowfall {

ClockReading ClockReadingFrom(const std::tm& local, long nanoseconds) {
  // A leap second (tm_sec 60) reads as the last hundredth of the minute's 59th second, so the
  // time of day never reaches the next minute early.
  if (local.tm_sec > 59) return ClockReading{local.tm_hour, local.tm_min, 59, 99};
  return ClockReading{local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(nanoseconds / 10'000'000)};
}

ClockReading ReadLocalClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  return ClockReadingFrom(local, now.tv_nsec);
}

}  // namespace rowfall
