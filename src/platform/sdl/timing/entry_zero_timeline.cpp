/*
 * Keeps colour writes in time order, plus the colour in force before the oldest of them, and
 * replays them against the beam's row times. BeginPicture folds the writes made up to the
 * picture's start into that carried colour, which leaves ShadeRows the later ones to walk.
 */
#include "platform/sdl/timing/entry_zero_timeline.h"

#include <algorithm>

#include "platform/sdl/timing/retrace_pacer.h"

namespace rowfall {

int64_t RowScanOffsetNs(int row) {
  const int64_t line = kLinesBeforeFirstRow + int64_t{kLinesPerSurfaceRow} * row;
  // The exact period is 10^12 / 70086 ns; this keeps the whole product in integers.
  return line * kPeriodNsTimesMilliHz / (int64_t{kLinesPerPicture} * kRefreshMilliHz);
}

void EntryZeroTimeline::Reset(DacColour colour) {
  carried_ = colour;
  count_ = 0;
}

void EntryZeroTimeline::Record(int64_t timeNs, DacColour colour) {
  if (count_ == kMaxWrites) FoldOldest();
  writes_[count_++] = Write{timeNs, colour};
}

void EntryZeroTimeline::BeginPicture(int64_t startNs) {
  while (count_ > 0 && writes_[0].timeNs <= startNs) FoldOldest();
}

void EntryZeroTimeline::FoldOldest() {
  carried_ = writes_[0].colour;
  std::copy(writes_.begin() + 1, writes_.begin() + static_cast<std::ptrdiff_t>(count_),
            writes_.begin());
  --count_;
}

void EntryZeroTimeline::ShadeRows(int64_t pictureStartNs,
                                  std::span<DacColour, kScreenHeight> rows) const {
  DacColour colour = carried_;
  // Not reset between rows: write times and beam times both rise, so one pass serves the whole
  // picture.
  size_t next = 0;
  for (int row = 0; row < kScreenHeight; ++row) {
    const int64_t beamNs = pictureStartNs + RowScanOffsetNs(row);
    while (next < count_ && writes_[next].timeNs <= beamNs) colour = writes_[next++].colour;
    rows[static_cast<size_t>(row)] = colour;
  }
}

}  // namespace rowfall
