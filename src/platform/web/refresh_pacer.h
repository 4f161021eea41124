// Paces the page's refreshes at 70.086 a second of running time, whatever the display's rate.
// The program runs between refreshes and then yields to the browser until the next one is due.
// A refresh that comes late shows no picture, as in the window (platform/shared/pacing.h); one
// late by more than a few pictures (the tab was throttled, the machine stalled) does not make
// the program race to catch up: the pace starts again from there.
#pragma once

#include <cstdint>

#include "machine/refresh.h"

namespace rowfall {

class RefreshPacer {
 public:
  static constexpr double kRefreshMs = 1e6 / static_cast<double>(kRefreshMilliHz);
  // Later than this behind its time, a refresh starts the pace again; more than the window
  // allows, as a browser's timers are coarser than the desktop's.
  static constexpr double kMaxLateMs = 100.0;

  // Refresh `refresh` has begun at `nowMs` (a steady millisecond clock); returns how long to
  // wait before the program goes on.
  double WaitFor(uint64_t refresh, double nowMs);
  // Whether the refresh last waited for shows its picture: not when it began late.
  bool PictureDue() const { return pictureDue_; }
  // After the machine stood still (the tab lost its focus): the next refresh is due one period
  // after `nowMs`.
  void Restart(uint64_t refresh, double nowMs);
  uint64_t Restarts() const { return restarts_; }

 private:
  bool started_ = false;
  uint64_t baseRefresh_ = 0;
  double baseMs_ = 0;
  uint64_t restarts_ = 0;
  bool pictureDue_ = true;
};

}  // namespace rowfall
