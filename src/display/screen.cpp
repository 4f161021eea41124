/*
 * Draws straight into the display's pixel memory, one byte per pixel in rows of kScreenWidth, and
 * reads it back for captures and hit tests. Fills and puts first clip their rectangle to the
 * surface and then copy row by row. CaptureImage stores a rectangle in an ImageSet slot, from
 * which PutImage later draws it. Mode and palette changes are passed on to the display.
 */
#include "display/screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace rowfall {
namespace {

constexpr bool OnSurface(int x, int y) {
  return x >= 0 && x < kScreenWidth && y >= 0 && y < kScreenHeight;
}

}  // namespace

void Screen::SetGraphicsMode() {
  display_.SetGraphicsMode();
}

void Screen::FillBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t colour) {
  const int left = std::max<int>(std::min(x1, x2), 0);
  const int right = std::min<int>(std::max(x1, x2), kScreenWidth - 1);
  const int top = std::max<int>(std::min(y1, y2), 0);
  const int bottom = std::min<int>(std::max(y1, y2), kScreenHeight - 1);
  // A box wholly off the surface ends up reversed: columns 330 to 340 give left 330 and right 319.
  // Without this return the negative width would become a huge memset length.
  if (left > right || top > bottom) return;
  for (int y = top; y <= bottom; ++y) {
    std::memset(pixels_ + y * kScreenWidth + left, static_cast<uint8_t>(colour),
                static_cast<size_t>(right - left + 1));
  }
}

void Screen::SetPixel(int16_t x, int16_t y, int16_t colour) {
  if (OnSurface(x, y)) pixels_[y * kScreenWidth + x] = static_cast<uint8_t>(colour);
}

int16_t Screen::ReadPixel(int16_t x, int16_t y) const {
  // Stored pixels are bytes from 0 to 255, so -1 cannot be mistaken for a colour.
  if (!OnSurface(x, y)) return -1;
  return pixels_[y * kScreenWidth + x];
}

void Screen::CaptureImage(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ImageSet& set, int slot) {
  Image& image = set.Slot(slot);
  // Both corners belong to the rectangle, so columns 5 to 16 give a width of 12.
  image.w = static_cast<int16_t>(std::abs(x2 - x1) + 1);
  image.h = static_cast<int16_t>(std::abs(y2 - y1) + 1);
  // Clearing keeps the vector's capacity, so a slot is recaptured without allocating while the
  // image fits what was reserved.
  image.pixels.clear();
  const int left = std::min(x1, x2);
  const int top = std::min(y1, y2);
  for (int y = top; y < top + image.h; ++y) {
    for (int x = left; x < left + image.w; ++x) {
      image.pixels.push_back(
          static_cast<uint8_t>(ReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(y))));
    }
  }
}

void Screen::PutImage(int16_t x, int16_t y, const ImageSet& set, int slot) {
  const Image& image = set.Slot(slot);
  // Every caller keeps its puts on the surface; a put past an edge keeps only what lies on it.
  const int left = std::max<int>(x, 0);
  const int right = std::min<int>(x + image.w, kScreenWidth);
  const int top = std::max<int>(y, 0);
  const int bottom = std::min<int>(y + image.h, kScreenHeight);
  // Also catches an empty slot, whose width of 0 makes right no greater than left, before At()
  // would index its empty pixels.
  if (left >= right) return;
  for (int sy = top; sy < bottom; ++sy) {
    // Skips the columns and rows cut off at the left and top: a 12-wide image put at x = -2 copies
    // 10 bytes per row, starting from its column 2.
    std::memcpy(pixels_ + sy * kScreenWidth + left, &image.At(left - x, sy - y),
                static_cast<size_t>(right - left));
  }
}

void Screen::ClearPlayfield(int16_t playLeft, int16_t playWidth, int16_t colBackground) {
  // The order matters: index 0 goes over the whole surface, then the playfield covers its own
  // strip. With playLeft 32 and playWidth 256 that is columns 32 to 287, leaving 32 columns of
  // margin on each side.
  FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, 0);
  FillBox(playLeft, 0, static_cast<int16_t>(playLeft + playWidth - 1), kScreenHeight - 1,
          colBackground);
}

void Screen::ClearScreen(int16_t colBackground) {
  FillBox(0, 0, kScreenWidth - 1, kScreenHeight - 1, colBackground);
}

void Screen::SetPaletteEntry(int16_t index, int16_t red, int16_t green, int16_t blue) {
  // Only the low byte of each argument reaches the DAC's ports.
  display_.SetPaletteEntry(static_cast<uint8_t>(index), static_cast<uint8_t>(red),
                           static_cast<uint8_t>(green), static_cast<uint8_t>(blue));
}

}  // namespace rowfall
