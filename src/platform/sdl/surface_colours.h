// The indexed surface turned into the true-colour picture the window shows.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "machine/machine.h"

namespace rowfall {

// 0xAARRGGBB, SDL's ARGB8888.
using ArgbPalette = std::array<uint32_t, kPaletteEntries>;

// A DAC entry of three 6-bit components as an opaque 8-bit-per-component colour; the top two
// bits are repeated below so that 63 gives full brightness (255) and 0 stays black.
uint32_t ArgbFromDac(uint8_t red, uint8_t green, uint8_t blue);

// Colours every pixel through the palette, except that index 0 takes, row by row, the colour
// the raster beam found in entry 0 (`entryZeroByRow`); the palette's own entry 0 is unused.
void ColourSurface(std::span<const uint8_t, kScreenPixels> surface, const ArgbPalette& palette,
                   std::span<const uint32_t, kScreenHeight> entryZeroByRow,
                   std::span<uint32_t, kScreenPixels> picture);

}  // namespace rowfall
