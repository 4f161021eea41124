// Plain 8-bit RGB PNG files, written for the icon theme and read back by the checks.
#pragma once

#include <string>

#include "icon_art.h"

namespace rowfall::icon {

// Returns false if the file cannot be written.
bool WriteRgbPng(const std::string& path, const RgbImage& image);

// Reads any PNG as 8-bit RGB (palette, grey and alpha are converted; alpha is dropped).
// Returns an empty image if the file is missing or not a PNG. A test seam: the tests compare
// the committed icons with what the sprites give.
RgbImage ReadRgbPng(const std::string& path);

}  // namespace rowfall::icon
