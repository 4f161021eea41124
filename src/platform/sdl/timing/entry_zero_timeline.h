// Palette entry 0 as the monitor's beam saw it. The game writes entry 0 in the middle of a
// picture (the raster meter: dull red just after the retrace, black when the frame's work is
// done), and on the VGA each row took whatever colour the entry had at the moment the beam
// drew it, so the margins showed a red band as tall as the share of the picture the work had
// taken. A window shows a whole picture at once, so the machine stamps every write of entry
// 0 with its time and colours each row by the write in force when the beam would have
// reached it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "look/indexed_picture.h"
#include "machine/machine.h"

namespace rowfall {

// The 70 Hz timing of the 320 x 200 mode: 449 scan lines a picture, each surface row drawn
// twice. The retrace wait returns as the sync pulse ends; 35 lines of blank border follow
// before the first row, and a short border and the next pulse after the last.
inline constexpr int kLinesPerPicture = 449;
inline constexpr int kLinesBeforeFirstRow = 35;
inline constexpr int kLinesPerSurfaceRow = 2;

// When the beam begins to draw a surface row, in nanoseconds after the picture began.
int64_t RowScanOffsetNs(int row);

class EntryZeroTimeline {
 public:
  // The writes of one picture kept with their times; the game makes two. Should more come,
  // the oldest are folded into the colour carried in, so only the earliest rows can be off.
  static constexpr size_t kMaxWrites = 64;

  // Forgets every write: entry 0 is `colour` from now on (the mode set).
  void Reset(DacColour colour);
  // Entry 0 becomes `colour` at `timeNs`; times never go backwards.
  void Record(int64_t timeNs, DacColour colour);
  // A picture begins at `startNs`: writes made before it only matter through the colour they
  // left, which becomes the colour the new picture starts with.
  void BeginPicture(int64_t startNs);
  // The colour of entry 0 now, after every write. A test seam.
  DacColour Current() const { return count_ == 0 ? carried_ : writes_[count_ - 1].colour; }
  // Entry 0's colour on each surface row of the picture that began at `pictureStartNs`.
  void ShadeRows(int64_t pictureStartNs, std::span<DacColour, kScreenHeight> rows) const;

 private:
  struct Write {
    int64_t timeNs;
    DacColour colour;
  };
  void FoldOldest();

  DacColour carried_{};
  std::array<Write, kMaxWrites> writes_{};
  size_t count_ = 0;
};

}  // namespace rowfall
