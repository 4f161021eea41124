/*
 * Moves a deadline on by one period a call, or to the present when too late.
 */
#include "platform/sdl/retrace_pacer.h"

namespace rowfall {
namespace {

// One period is kRefreshPeriodNs + kPeriodRemainder / 70086 nanoseconds.
constexpr int64_t kPeriodRemainder = kPeriodNsTimesMilliHz % kRefreshMilliHz;

}  // namespace

int64_t RetracePacer::NextRetrace(int64_t nowNs) {
  if (!started_) {
    started_ = true;
    deadlineNs_ = nowNs;
    return deadlineNs_;
  }
  AdvanceOnePeriod();
  if (nowNs - deadlineNs_ > kMaxLagPeriods * kRefreshPeriodNs) {
    deadlineNs_ = nowNs;
    carry_ = 0;
    ++resyncs_;
  }
  return deadlineNs_;
}

void RetracePacer::AdvanceOnePeriod() {
  deadlineNs_ += kRefreshPeriodNs;
  carry_ += kPeriodRemainder;
  // The remainder is 56176: two periods make 112352, so one nanosecond is added and 42266 carried
  // on.
  if (carry_ >= kRefreshMilliHz) {
    carry_ -= kRefreshMilliHz;
    ++deadlineNs_;
  }
}

}  // namespace rowfall
