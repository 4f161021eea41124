// The one PNG writer under the library's two kinds of picture (indexed_png.h, rgba_png.h):
// libpng set up, its errors caught, the file written unbuffered and closed, and a failure
// turned into one reason.
#pragma once

#include <png.h>

#include <cstdio>
#include <string>

namespace rowfall::png_file {

// What libpng is to write: `height` rows of `width` pixels of 8-bit components, in libpng's
// colour type, with its palette (PNG_COLOR_TYPE_PALETTE only) and its write transforms.
struct Picture {
  int width = 0;
  int height = 0;
  int colourType = PNG_COLOR_TYPE_RGB;
  png_bytepp rows = nullptr;
  const png_color* palette = nullptr;
  int paletteEntries = 0;
  int transforms = PNG_TRANSFORM_IDENTITY;
};

// Writes the picture into a file opened for writing and closes it; on failure returns false
// with the reason in *error (libpng's own, or the system's for the close).
bool Write(std::FILE* file, const Picture& picture, std::string* error);

}  // namespace rowfall::png_file
