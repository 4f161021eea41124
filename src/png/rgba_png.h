// A true-colour picture as a PNG: the window's screenshots of the picture as it shows it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rowfall {

// Writes `pixels`, `width` x `height` of them row by row, each 0xAABBGGRR (the bytes R, G, B,
// A in memory on a little-endian machine), as an 8-bit RGB PNG; the alpha byte is dropped.
// On failure returns false with the reason in *error.
bool WriteRgbPng(const std::string& path, int width, int height, std::span<const uint32_t> pixels,
                 std::string* error);

}  // namespace rowfall
