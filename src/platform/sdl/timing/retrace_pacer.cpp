/*
 * Moves a deadline along a fixed grid, one period a call, and judges by the call's lateness
 * whether to show the picture or start the grid afresh. Presenting time adds up as an excuse for
 * lateness until a call is on time again.
 */
#include "platform/sdl/timing/retrace_pacer.h"

#include <algorithm>

#include "platform/shared/pacing.h"

namespace rowfall {
namespace {

// One period is kRefreshPeriodNs + kPeriodRemainder / 70086 nanoseconds.
constexpr int64_t kPeriodRemainder = kPeriodNsTimesMilliHz % kRefreshMilliHz;

}  // namespace

Retrace RetracePacer::Next(int64_t nowNs, int64_t presentingNs) {
  if (!started_) {
    started_ = true;
    deadlineNs_ = nowNs;
    return Retrace{deadlineNs_, true, false};
  }
  // The deadline moves first, so a negative lateNs below means the call came before the next
  // picture was due.
  AdvanceOnePeriod();
  const int64_t lateNs = nowNs - deadlineNs_;
  constexpr int64_t kMaxExcusedNs = kMaxExcusedPeriods * kRefreshPeriodNs;
  excusedNs_ = std::min(excusedNs_ + std::max<int64_t>(presentingNs, 0), kMaxExcusedNs);
  const RefreshStart start =
      JudgeRefreshStart(lateNs, excusedNs_, kMaxLagPeriods * kRefreshPeriodNs);
  if (start == RefreshStart::kStalled) {
    deadlineNs_ = nowNs;
    carry_ = 0;
    excusedNs_ = 0;
    ++resyncs_;
    return Retrace{deadlineNs_, true, true};
  }
  if (start == RefreshStart::kOnTime) excusedNs_ = 0;
  return Retrace{deadlineNs_, ShowsPicture(start), false};
}

void RetracePacer::AdvanceOnePeriod() {
  deadlineNs_ += kRefreshPeriodNs;
  carry_ += kPeriodRemainder;
  // Both the carry and the remainder are below one whole unit, so a single subtraction is enough.
  if (carry_ >= kRefreshMilliHz) {
    carry_ -= kRefreshMilliHz;
    ++deadlineNs_;
  }
}

}  // namespace rowfall
