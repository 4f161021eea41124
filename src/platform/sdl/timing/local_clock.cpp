#include "platform/sdl/timing/local_clock.h"

namespace rowfall {

ClockReading ClockReadingFrom(const std::tm& local, long nanoseconds) {
  // A leap second (tm_sec 60) reads as the last hundredth of the minute's 59th second, so the
  // time of day never reaches the next minute early.
  if (local.tm_sec > 59) return ClockReading{local.tm_hour, local.tm_min, 59, 99};
  return ClockReading{local.tm_hour, local.tm_min, local.tm_sec,
                      static_cast<int>(nanoseconds / 10'000'000)};
}

ClockReading LocalClockReadingAt(int64_t realtimeNs) {
  constexpr int64_t kSecondNs = 1'000'000'000;
  // Whole seconds rounded down, so a moment before the epoch still has its nanoseconds >= 0.
  int64_t seconds = realtimeNs / kSecondNs;
  int64_t nanoseconds = realtimeNs % kSecondNs;
  if (nanoseconds < 0) {
    nanoseconds += kSecondNs;
    --seconds;
  }
  const auto whole = static_cast<time_t>(seconds);
  std::tm local{};
  localtime_r(&whole, &local);
  return ClockReadingFrom(local, static_cast<long>(nanoseconds));
}

int64_t RealtimeNs() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  return int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

ClockReading ReadLocalClock() {
  return LocalClockReadingAt(RealtimeNs());
}

void PausedTime::Begin(int64_t monotonicNs) {
  if (paused_) return;
  paused_ = true;
  beganNs_ = monotonicNs;
}

void PausedTime::End(int64_t monotonicNs) {
  if (!paused_) return;
  paused_ = false;
  endedSpansNs_.fetch_add(monotonicNs - beganNs_, std::memory_order_acq_rel);
}

int64_t PausedTime::LeftOutNs(int64_t monotonicNs) const {
  return EndedNs() + (paused_ ? monotonicNs - beganNs_ : 0);
}

}  // namespace rowfall
