#include "platform/web/refresh_pacer.h"

namespace rowfall {

double RefreshPacer::WaitFor(uint64_t refresh, double nowMs) {
  if (!started_ || refresh < baseRefresh_) {
    started_ = true;
    baseRefresh_ = refresh;
    baseMs_ = nowMs;
    return 0;
  }
  const double due = baseMs_ + static_cast<double>(refresh - baseRefresh_) * kRefreshMs;
  if (nowMs - due > kMaxLateMs) {
    ++restarts_;
    baseRefresh_ = refresh;
    baseMs_ = nowMs;
    return 0;
  }
  return due > nowMs ? due - nowMs : 0;
}

void RefreshPacer::Restart(uint64_t refresh, double nowMs) {
  started_ = true;
  baseRefresh_ = refresh;
  baseMs_ = nowMs;
}

}  // namespace rowfall
