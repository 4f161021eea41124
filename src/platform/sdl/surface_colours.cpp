/*
 * Widens 6-bit DAC components into opaque 32-bit colours and paints an indexed surface with them,
 * row by row.
 */
#include "platform/sdl/surface_colours.h"

namespace rowfall {
namespace {

uint32_t Widen(uint8_t component) {
  const uint32_t six = component & 0x3Fu;
  // For example, 32 becomes 128 | 2 = 130.
  return (six << 2) | (six >> 4);
}

}  // namespace

uint32_t ArgbFromDac(uint8_t red, uint8_t green, uint8_t blue) {
  return 0xFF000000u | (Widen(red) << 16) | (Widen(green) << 8) | Widen(blue);
}

void ColourSurface(std::span<const uint8_t, kScreenPixels> surface, const ArgbPalette& palette,
                   std::span<const uint32_t, kScreenHeight> entryZeroByRow,
                   std::span<uint32_t, kScreenPixels> picture) {
  // A copy, because entry 0 is overwritten for each row and the caller's palette is const.
  ArgbPalette rowPalette = palette;
  for (size_t y = 0; y < kScreenHeight; ++y) {
    rowPalette[0] = entryZeroByRow[y];
    const size_t first = y * kScreenWidth;
    for (size_t x = 0; x < kScreenWidth; ++x) picture[first + x] = rowPalette[surface[first + x]];
  }
}

}  // namespace rowfall
