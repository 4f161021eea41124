#include "png/indexed_png.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "machine/dac.h"

namespace rowfall {
namespace {

// libpng's own reason for a failure, kept for the one line that reports it rather than
// printed by libpng.
struct PngReason {
  char text[128] = "";
};

[[noreturn]] void OnPngError(png_structp png, png_const_charp message) {
  auto* reason = static_cast<PngReason*>(png_get_error_ptr(png));
  std::snprintf(reason->text, sizeof reason->text, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp, so everything it touches lives in plain arrays set up
// before the jump point and nothing with a destructor is created after it.
bool WritePng(std::FILE* file, const uint8_t* pixels, const png_color* colours, PngReason* reason) {
  png_structp png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, reason, OnPngError, OnPngWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  png_bytep rows[kScreenHeight];
  for (int y = 0; y < kScreenHeight; ++y) {
    rows[y] = const_cast<png_bytep>(pixels + y * kScreenWidth);
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, kScreenWidth, kScreenHeight, 8, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, colours, kPaletteEntries);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool WriteIndexedPng(const std::string& path, std::span<const uint8_t, kScreenPixels> surface,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>& palette,
                     std::string* error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    *error = std::strerror(errno);
    return false;
  }
  return WriteIndexedPng(file, surface, palette, error);
}

bool WriteIndexedPng(std::FILE* file, std::span<const uint8_t, kScreenPixels> surface,
                     const std::array<std::array<uint8_t, 3>, kPaletteEntries>& palette,
                     std::string* error) {
  png_color colours[kPaletteEntries];
  for (size_t i = 0; i < palette.size(); ++i) {
    colours[i] = {DacTo8Bit(palette[i][0]), DacTo8Bit(palette[i][1]), DacTo8Bit(palette[i][2])};
  }
  // libpng gathers whole chunks itself; unbuffered, a write that fails fails inside libpng,
  // which gives its reason.
  std::setvbuf(file, nullptr, _IONBF, 0);
  PngReason reason;
  const bool written = WritePng(file, surface.data(), colours, &reason);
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
