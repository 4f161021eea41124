/*
 * Resolves palette indices to opaque ARGB, one pixel at a time or for the whole picture. Index 0
 * is special in both: its colour comes from the row, not from the palette.
 */
#include "platform/sdl/present/surface_colours.h"

#include <array>

#include "machine/dac.h"

namespace rowfall {

uint32_t ArgbFromDac(uint8_t red, uint8_t green, uint8_t blue) {
  return 0xFF000000u | (uint32_t{DacTo8Bit(red)} << 16) | (uint32_t{DacTo8Bit(green)} << 8) |
         DacTo8Bit(blue);
}

uint32_t ArgbAt(const IndexedPicture& picture, int x, int y) {
  // x and y must lie inside the picture; nothing here checks them.
  const uint8_t index = picture.pixels[static_cast<size_t>(y * kScreenWidth + x)];
  return ArgbFromDac(index == 0 ? picture.entryZeroByRow[static_cast<size_t>(y)]
                                : picture.palette[index]);
}

void ColourPicture(const IndexedPicture& picture, std::span<uint32_t, kScreenPixels> argb) {
  std::array<uint32_t, kPaletteEntries> rowPalette{};
  // Starts at 1: entries from 1 up hold for the whole picture and are converted once, while slot 0
  // is refilled for each row below.
  for (size_t i = 1; i < kPaletteEntries; ++i) rowPalette[i] = ArgbFromDac(picture.palette[i]);
  for (size_t y = 0; y < kScreenHeight; ++y) {
    rowPalette[0] = ArgbFromDac(picture.entryZeroByRow[y]);
    const size_t first = y * kScreenWidth;
    for (size_t x = 0; x < kScreenWidth; ++x)
      argb[first + x] = rowPalette[picture.pixels[first + x]];
  }
}

}  // namespace rowfall
