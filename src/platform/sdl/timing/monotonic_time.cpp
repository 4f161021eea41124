#include "platform/sdl/timing/monotonic_time.h"

#include <sys/prctl.h>

#include <cerrno>
#include <ctime>

namespace rowfall {
namespace {

constexpr int64_t kSecondNs = 1'000'000'000;

}  // namespace

int64_t MonotonicNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * kSecondNs + now.tv_nsec;
}

void SleepUntilMonotonic(int64_t deadlineNs, int64_t spinNs) {
  const int64_t wakeNs = deadlineNs - spinNs;
  if (wakeNs > MonotonicNs()) {
    const timespec wake{static_cast<time_t>(wakeNs / kSecondNs),
                        static_cast<long>(wakeNs % kSecondNs)};
    // A signal (the quit signals among them) cuts the sleep short; the deadline stays.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
  while (MonotonicNs() < deadlineNs) {
  }
}

void TightenTimerSlack() {
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

}  // namespace rowfall
