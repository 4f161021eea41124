#include "png/png_file.h"

#include <cerrno>
#include <cstring>

namespace rowfall::png_file {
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

// libpng reports errors by longjmp, so everything it touches is set up before the jump point
// and nothing with a destructor is created after it.
bool WritePng(std::FILE* file, const Picture& picture, PngReason* reason) {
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
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, picture.colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (picture.palette != nullptr) {
    png_set_PLTE(png, info, picture.palette, picture.paletteEntries);
  }
  png_set_rows(png, info, picture.rows);
  png_write_png(png, info, picture.transforms, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool Write(std::FILE* file, const Picture& picture, std::string* error) {
  // libpng gathers whole chunks itself; unbuffered, a write that fails fails inside libpng,
  // which gives its reason.
  std::setvbuf(file, nullptr, _IONBF, 0);
  PngReason reason;
  const bool written = WritePng(file, picture, &reason);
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

}  // namespace rowfall::png_file
