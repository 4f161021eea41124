/*
 * Turns a refresh number and the time now into a wait, measured from a base refresh and its time
 * that both methods set.
 */
#include "platform/web/refresh_pacer.h"

#include "platform/shared/pacing.h"

namespace rowfall {

double RefreshPacer::WaitFor(uint64_t refresh, double nowMs) {
  if (!started_ || refresh < baseRefresh_) {
    started_ = true;
    baseRefresh_ = refresh;
    baseMs_ = nowMs;
    pictureDue_ = true;
    return 0;
  }
  // Counting from the base keeps rounding from adding up: with refresh 100 based at 1000 ms,
  // refresh 107 is due near 1099.9 ms.
  const double due = baseMs_ + static_cast<double>(refresh - baseRefresh_) * kRefreshMs;
  const RefreshStart start = JudgeRefreshStart(nowMs - due, 0.0, kMaxLateMs);
  pictureDue_ = ShowsPicture(start);
  if (start == RefreshStart::kStalled) {
    ++restarts_;
    baseRefresh_ = refresh;
    baseMs_ = nowMs;
    return 0;
  }
  return start == RefreshStart::kOnTime ? due - nowMs : 0;
}

void RefreshPacer::Restart(uint64_t refresh, double nowMs) {
  started_ = true;
  baseRefresh_ = refresh;
  baseMs_ = nowMs;
  pictureDue_ = true;
}

}  // namespace rowfall
