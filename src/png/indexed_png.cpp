/*
 * Turns a surface of palette indices and its palette into the arrays libpng takes, and leaves
 * encoding and closing to png_file::Write. The path overload only opens the file, then passes the
 * stream to the other overload, where the conversion is done.
 */
#include "png/indexed_png.h"

#include <cerrno>
#include <cstring>

#include "machine/dac.h"
#include "png/png_file.h"

namespace rowfall {

bool WriteIndexedPng(const std::string& path, std::span<const uint8_t, kScreenPixels> surface,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>& palette,
                     std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  // The stream is handed over here: png_file::Write closes it on success and on failure, so
  // closing it again in this function would be a double close.
  return WriteIndexedPng(file, surface, palette, error);
}

bool WriteIndexedPng(std::FILE* file, std::span<const uint8_t, kScreenPixels> surface,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>& palette,
                     std::string* error) {
  png_color colours[kPaletteEntries];
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i] = {DacTo8Bit(palette[i][0]), DacTo8Bit(palette[i][1]), DacTo8Bit(palette[i][2])};
  }
  png_bytep rows[kScreenHeight];
  for (int y = 0; y < kScreenHeight; ++y) {
    // Rows point into the surface without a copy; the cast is there because libpng's row type is
    // not const.
    rows[y] = const_cast<png_bytep>(surface.data() + y * kScreenWidth);
  }
  return png_file::Write(file,
                         {.width = kScreenWidth,
                          .height = kScreenHeight,
                          .colourType = PNG_COLOR_TYPE_PALETTE,
                          .rows = rows,
                          .palette = colours,
                          .paletteEntries = kPaletteEntries},
                         error);
}

}  // namespace rowfall
