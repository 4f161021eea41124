// src/png/ (library rowfall_png): the surface as an indexed PNG file. Includes machine/ alone.
//
// The surface as an 8-bit indexed PNG, for the window's screenshots and rowfall-sim's dumps:
// each pixel's value is its palette index, and the PNG's palette is the display's, widened
// from 6 to 8 bits per component as the DAC does (DacTo8Bit).
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>

#include "machine/machine.h"

namespace rowfall {

// Writes the file; on failure returns false with the reason in *error.
bool WriteIndexedPng(const std::string& path, std::span<const uint8_t, kScreenPixels> surface,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>& palette,
                     std::string* error);
// The same into a file opened for writing, which it closes.
bool WriteIndexedPng(std::FILE* file, std::span<const uint8_t, kScreenPixels> surface,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>& palette,
                     std::string* error);

}  // namespace rowfall
