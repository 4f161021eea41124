// When the next picture begins, on a machine with no retrace signal to wait for. The pictures
// of the VGA's 320 x 200 mode come 70.086 times a second; the game counts every speed in
// pictures, so the pacing must hold that rate exactly over hours, whatever the monitor's own
// refresh rate is. This piece is pure policy: it is told the time and says until when to wait.
#pragma once

#include <cstdint>

#include "machine/refresh.h"

namespace rowfall {

// 70.086 Hz, kept as an exact fraction: a period is 10^9 x 1000 / 70086 nanoseconds.
inline constexpr int64_t kPeriodNsTimesMilliHz = 1'000'000'000LL * 1000;
// The whole nanoseconds of one period; the pacer carries the fraction.
inline constexpr int64_t kRefreshPeriodNs = kPeriodNsTimesMilliHz / kRefreshMilliHz;

class RetracePacer {
 public:
  // A wait that finds itself more than this many periods late gives up the lost pictures and
  // starts counting afresh from now: after the game's one-second pause inside a frame, or a
  // stall of the desktop, the game carries on at its normal speed instead of racing through
  // the missed frames. A smaller lateness (a frame that ran a little long, a sleep that woke
  // late) is made good by the next waits, so the average rate stays exact.
  static constexpr int64_t kMaxLagPeriods = 3;

  // The time at which the next picture begins, given the time of the call; the caller waits
  // until then. The first call returns `nowNs` itself.
  int64_t NextRetrace(int64_t nowNs);

  // How often the deadline was given up and set to the time of the call.
  uint64_t Resyncs() const { return resyncs_; }

 private:
  void AdvanceOnePeriod();

  bool started_ = false;
  int64_t deadlineNs_ = 0;
  // The part of a nanosecond carried between periods, in units of 1 / 70086 ns; it keeps the
  // deadlines on the exact 70.086 Hz grid instead of drifting by the rounding of each period.
  int64_t carry_ = 0;
  uint64_t resyncs_ = 0;
};

}  // namespace rowfall
