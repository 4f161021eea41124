// The steady clock that paces the pictures, in nanoseconds: it never jumps when the desktop's
// clock is set, so the game's speed cannot either.
#pragma once

#include <cstdint>

namespace rowfall {

// CLOCK_MONOTONIC, the clock the deadlines below are kept on.
int64_t MonotonicNs();

// Sleeps until the monotonic clock reads `deadlineNs` or later, as one absolute-time sleep (a
// sleep for a length would add the time it took to ask for it), then spins through the last
// `spinNs`, for a wake-up that a sleep alone would make a little late. Returns at once when
// the deadline has passed.
void SleepUntilMonotonic(int64_t deadlineNs, int64_t spinNs);

// Asks the kernel to wake this thread's timed sleeps on time rather than up to 50 µs late,
// the default slack it keeps to gather wake-ups.
void TightenTimerSlack();

}  // namespace rowfall
