// The indexed picture turned into the true colour the window shows.
#pragma once

#include <cstdint>
#include <span>

#include "look/indexed_picture.h"
#include "machine/machine.h"

namespace rowfall {

// A DAC entry of three 6-bit components as an opaque 8-bit-per-component colour, 0xAARRGGBB
// (SDL's ARGB8888), each component widened as the DAC does (DacTo8Bit).
uint32_t ArgbFromDac(uint8_t red, uint8_t green, uint8_t blue);
inline uint32_t ArgbFromDac(DacColour colour) {
  return ArgbFromDac(colour.red, colour.green, colour.blue);
}

// The colour of pixel (x, y): its palette entry, or for index 0 the colour the raster beam
// found in entry 0 on that row.
uint32_t ArgbAt(const IndexedPicture& picture, int x, int y);

// Colours every pixel as ArgbAt does. A test seam: the presenters colour through the look.
void ColourPicture(const IndexedPicture& picture, std::span<uint32_t, kScreenPixels> argb);

}  // namespace rowfall
