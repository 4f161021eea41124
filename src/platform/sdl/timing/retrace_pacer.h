// When the next picture begins, on a machine with no retrace signal to wait for. The pictures
// of the VGA's 320 x 200 mode come 70.086 times a second; the game counts every speed in
// pictures, so the pacing must hold that rate exactly over hours, whatever the monitor's own
// refresh rate is and whatever showing a picture costs. This piece is pure policy: it is told
// the time and says until when to wait and whether there is time to show the picture, by the
// rule the page paces by too (platform/shared/pacing.h).
#pragma once

#include <cstdint>

#include "machine/refresh.h"

namespace rowfall {

// What one retrace wait does.
struct Retrace {
  // When the next picture begins; the wait ends then, or at once when it is already past.
  int64_t deadlineNs = 0;
  // Whether the frame just finished is shown: only when the next picture has not begun yet.
  // A frame that finds itself late gives up its picture, never its pass, so the game keeps its
  // speed however long showing a picture takes.
  bool showPicture = true;
  // The deadline was given up and set to the time of the call.
  bool resynced = false;
};

class RetracePacer {
 public:
  // A wait that finds itself more than this many periods late, not counting the time spent
  // showing the last picture, gives up the lost pictures and starts counting afresh from now:
  // after the game's one-second pause inside a frame, a stopped process or a suspended
  // machine, the game carries on at its normal speed instead of racing through the missed
  // frames. A smaller lateness (a frame that ran a little long, a sleep that woke late, a
  // picture that took long to show) is made good by the next waits, which end at once and
  // show nothing until the pacer is back on its grid, so the average rate stays exact.
  static constexpr int64_t kMaxLagPeriods = 3;
  // The most time showing pictures is excused, however long a present seemed to take: a
  // process stopped inside a present (kill -STOP, a suspended laptop, a debugger) is a stall
  // like any other, and resyncs instead of racing through the frames it missed. Ten periods
  // are far more than a window takes to show one picture, even a slow one.
  static constexpr int64_t kMaxExcusedPeriods = 10;

  // The next retrace, given the time of the call and how long the previous wait spent showing
  // its picture (that time, up to kMaxExcusedPeriods, is the window's cost, never a stall).
  // The first call's deadline is `nowNs` itself.
  Retrace Next(int64_t nowNs, int64_t presentingNs = 0);
  // Counts afresh from the next call, which shows its picture at once, as the first did: for a
  // picture that follows a jump of the recording shown, whose time is no lateness.
  void Restart() {
    started_ = false;
    carry_ = 0;
    excusedNs_ = 0;
  }

  // How often the deadline was given up and set to the time of the call.
  uint64_t Resyncs() const { return resyncs_; }

 private:
  void AdvanceOnePeriod();

  bool started_ = false;
  int64_t deadlineNs_ = 0;
  // The part of a nanosecond carried between periods, in units of 1 / 70086 ns; it keeps the
  // deadlines on the exact 70.086 Hz grid instead of drifting by the rounding of each period.
  int64_t carry_ = 0;
  // Time spent showing pictures since the pacer was last on time, up to kMaxExcusedPeriods:
  // lateness it caused is made good like any small lateness, never taken for a stall.
  int64_t excusedNs_ = 0;
  uint64_t resyncs_ = 0;
};

}  // namespace rowfall
