#include "png/rgba_png.h"

#include <png.h>

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace rowfall {
namespace {

struct PngReason {
  char text[128] = "";
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<PngReason*>(png_get_error_ptr(png));
  std::snprintf(reason->text, sizeof reason->text, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: the rows are made before the jump point, and nothing with
// a destructor after it.
bool WritePng(std::FILE* file, int width, int height, std::vector<png_bytep>& rows,
              PngReason* reason) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_rows(png, info, rows.data());
  // The pixels are R, G, B, A in memory; the fourth byte is left out.
  png_write_png(png, info, PNG_TRANSFORM_STRIP_FILLER_AFTER, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteRgbPng(const std::string& path, int width, int height, std::span<const uint32_t> pixels,
                 std::string* error) {
  if (width <= 0 || height <= 0 ||
      pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    *error = "no picture to write";
    return false;
  }
  static_assert(std::endian::native == std::endian::little,
                "the pixels' bytes are taken as R, G, B, A in memory");
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (size_t y = 0; y < rows.size(); ++y) {
    rows[y] = reinterpret_cast<png_bytep>(const_cast<uint32_t*>(pixels.data()) +
                                          y * static_cast<size_t>(width));
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  std::setvbuf(file, nullptr, _IONBF, 0);
  PngReason reason;
  const bool written = WritePng(file, width, height, rows, &reason);
  const bool closed = std::fclose(file) == 0;
  if (!written) {
    *error = reason.text[0] != '\0' ? std::string("libpng: ") + reason.text
                                    : "the PNG could not be written";
    return false;
  }
  if (!closed) {
    *error = std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace rowfall
