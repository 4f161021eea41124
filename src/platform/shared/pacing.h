// The rule by which the window and the page keep the game's 70.086 pictures a second on a
// machine with no retrace signal to wait for. The game counts every speed in frames, one per
// picture, so showing a picture must never slow it: a refresh that begins on time waits for its
// moment and shows its picture; one that begins late runs its frame at once and shows nothing,
// so a late picture is skipped, never a frame, and the next refreshes make the time good; one
// so late that making it good would race through the frames missed (a stall: a stopped process,
// a throttled tab, a suspended machine) gives them up, counts afresh from now, and shows.
#pragma once

namespace rowfall {

enum class RefreshStart {
  kOnTime,   // wait for the refresh, show the picture
  kLate,     // no wait, no picture; the frame runs
  kStalled,  // the lost time is given up: the pace starts again now, and the picture shows
};

// `late` is how far past its time the refresh begins (negative when early), `excused` the part
// of it the platform owes to showing pictures (never a stall), `stallAfter` the lateness beyond
// which a refresh has stalled; in any one unit of time.
template <typename Time>
constexpr RefreshStart JudgeRefreshStart(Time late, Time excused, Time stallAfter) {
  if (late - excused > stallAfter) return RefreshStart::kStalled;
  return late < Time{0} ? RefreshStart::kOnTime : RefreshStart::kLate;
}

constexpr bool ShowsPicture(RefreshStart start) {
  return start != RefreshStart::kLate;
}

}  // namespace rowfall
