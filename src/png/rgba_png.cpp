/*
 * Checks the picture's size, lays row pointers over the caller's pixels without copying them, then
 * opens the file and leaves encoding and closing to png_file::Write. The size check comes before
 * the open because "wb" empties an existing file.
 */
#include "png/rgba_png.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <vector>

#include "png/png_file.h"

namespace rowfall {

bool WriteRgbPng(const std::string& path, int width, int height, std::span<const uint32_t> pixels,
                 std::string* error) {
  // The signs are tested before the casts, which would turn a negative size into a huge one. A 4 x
  // 3 picture needs exactly 12 pixels.
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    *error = "no picture to write";
    return false;
  }
  static_assert(std::endian::native == std::endian::little,
                "the pixels' bytes are taken as R, G, B, A in memory");
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) {
    // The offset counts pixels, not bytes: at width 4, row 2 starts at pixel 8, which is byte 32.
    rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels.data()) +
                                          y * static_cast<size_t>(width));
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  // The pixels are R, G, B, A in memory; the fourth byte is left out.
  return png_file::Write(file,
                         {.width = width,
                          .height = height,
                          .colourType = PNG_COLOR_TYPE_RGB,
                          .rows = rows.data(),
                          .transforms = PNG_TRANSFORM_STRIP_FILLER_AFTER},
                         error);
}

}  // namespace rowfall
