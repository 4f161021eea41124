// The DOS clock, read from the desktop's real-time clock in local time.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>

#include "machine/machine.h"

namespace rowfall {

// The reading for a broken-down local time and the nanoseconds past its second; the DOS call
// reports hundredths, truncated.
ClockReading ClockReadingFrom(const std::tm& local, long nanoseconds);

// The reading at a moment of the real-time clock, in nanoseconds since the epoch.
ClockReading LocalClockReadingAt(int64_t realtimeNs);

// The real-time clock now, in nanoseconds since the epoch.
int64_t RealtimeNs();

// The local time of day now. A test seam: the window reads LocalClockReadingAt.
ClockReading ReadLocalClock();

// Time that the game does not see pass: the spans of the player's pauses. The game's own
// pauses wait on the time of day, so the time of day it reads leaves these spans out, and a
// pause of the game's that a player's pause interrupted resumes with the time it had left. The
// sound's clock leaves out the same spans, so the spacing of the register writes around a
// pause holds. Begin and End come from one thread; EndedNs may be read from any.
class PausedTime {
 public:
  void Begin(int64_t monotonicNs);
  void End(int64_t monotonicNs);
  bool Paused() const { return paused_; }
  // All the paused time up to `monotonicNs`, the running span included: the game's time stands
  // still in a pause.
  int64_t LeftOutNs(int64_t monotonicNs) const;
  // The paused time of the spans that have ended: the sound's time runs on through a pause
  // (while it fades out) and leaves the span out once the pause ends.
  int64_t EndedNs() const { return endedSpansNs_.load(std::memory_order_acquire); }

 private:
  bool paused_ = false;
  int64_t beganNs_ = 0;
  std::atomic<int64_t> endedSpansNs_{0};
};

}  // namespace rowfall
