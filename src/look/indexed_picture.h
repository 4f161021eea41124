// One picture as the look receives it: what the VGA's DAC would turn into colour on the way
// to the monitor. The window's presenters, the screenshots and the clips get nothing else, so
// whatever composes a picture (the game's own surface, or a copy with something drawn over it)
// hands over these three.
#pragma once

#include <array>
#include <cstdint>

#include "machine/machine.h"

namespace rowfall {

// One DAC entry: three 6-bit components, 0 to 63.
struct DacColour {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  friend bool operator==(const DacColour&, const DacColour&) = default;
};

using DacPalette = std::array<DacColour, kPaletteEntries>;

struct IndexedPicture {
  // 320 x 200 palette indices, rows in order.
  std::array<uint8_t, kScreenPixels> pixels{};
  // Entry 0 is unused: index 0 takes the colour of its row below.
  DacPalette palette{};
  // The colour entry 0 had when the beam drew each row (the raster meter's band).
  std::array<DacColour, kScreenHeight> entryZeroByRow{};
  friend bool operator==(const IndexedPicture&, const IndexedPicture&) = default;
};

}  // namespace rowfall
