// A picture for the look's tests: every index, a palette of distinct colours and a raster band,
// so that any texel read from the wrong place, any palette entry off by one and any row's entry
// 0 out of place shows.
#pragma once

#include <cstddef>

#include "look/indexed_picture.h"
#include "machine/machine.h"

namespace rowfall {

inline IndexedPicture TestPicture() {
  IndexedPicture picture;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      picture.pixels[static_cast<size_t>(y * kScreenWidth + x)] =
          static_cast<uint8_t>((x * 7 + y * 13 + (x / 16) * (y / 10)) % 256);
    }
  }
  for (size_t i = 0; i < kPaletteEntries; ++i) {
    picture.palette[i] = DacColour{static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4),
                                   static_cast<uint8_t>((i * 5) % 64)};
  }
  for (size_t y = 0; y < kScreenHeight; ++y) {
    picture.entryZeroByRow[y] = y < 60 ? DacColour{32, 16, 16} : DacColour{0, 0, y % 64 == 0};
  }
  return picture;
}

}  // namespace rowfall
