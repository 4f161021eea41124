#include "platform/sdl/picture_geometry.h"

#include <algorithm>
#include <cstdint>

#include "machine/machine.h"

namespace rowfall {
namespace {

// Rounds a / b to the nearest whole number, for non-negative a and positive b.
int RoundedQuotient(int64_t a, int64_t b) {
  return static_cast<int>((2 * a + b) / (2 * b));
}

int CeilingQuotient(int a, int b) {
  return (a + b - 1) / b;
}

// The largest whole number not above a / b, for positive b.
int64_t FloorQuotient(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int Prescale(int extent, int surfaceExtent, int maxTextureExtent) {
  int factor = std::clamp(CeilingQuotient(extent, surfaceExtent), 1, kMaxPrescale);
  if (maxTextureExtent > 0)
    factor = std::min(factor, std::max(1, maxTextureExtent / surfaceExtent));
  return factor;
}

}  // namespace

PixelRect PictureRect(PixelSize output) {
  const int64_t w = std::max(output.w, 0);
  const int64_t h = std::max(output.h, 0);
  PixelRect rect;
  if (w * kPictureAspectHeight >= h * kPictureAspectWidth) {
    // Wider than 4:3: full height, bars left and right.
    rect.h = static_cast<int>(h);
    rect.w = RoundedQuotient(h * kPictureAspectWidth, kPictureAspectHeight);
  } else {
    // Taller than 4:3: full width, bars above and below.
    rect.w = static_cast<int>(w);
    rect.h = RoundedQuotient(w * kPictureAspectHeight, kPictureAspectWidth);
  }
  rect.x = (static_cast<int>(w) - rect.w) / 2;
  rect.y = (static_cast<int>(h) - rect.h) / 2;
  return rect;
}

PixelSize ChoosePrescale(PixelSize picture, PixelSize maxTexture) {
  return PixelSize{Prescale(picture.w, kScreenWidth, maxTexture.w),
                   Prescale(picture.h, kScreenHeight, maxTexture.h)};
}

TexelBlend SharpBilinearTexel(int pixel, int extent, int surfaceExtent, int prescale) {
  // The sampling point in the prescaled image, (pixel + 1/2) * surfaceExtent * prescale /
  // extent - 1/2, kept as the fraction position / scale to stay exact.
  const int64_t scale = 2 * int64_t{extent};
  const int64_t position = (2 * int64_t{pixel} + 1) * surfaceExtent * prescale - int64_t{extent};
  const int64_t before = FloorQuotient(position, scale);
  const int64_t last = surfaceExtent - 1;
  TexelBlend blend;
  blend.first = static_cast<int>(std::clamp<int64_t>(FloorQuotient(before, prescale), 0, last));
  blend.second =
      static_cast<int>(std::clamp<int64_t>(FloorQuotient(before + 1, prescale), 0, last));
  const int64_t past = position - before * scale;
  if (blend.second == blend.first || past == 0) {
    // On a prescaled pixel's centre, or between two copies of one texel: no blend.
    blend.second = blend.first;
  } else {
    blend.secondWeight = static_cast<double>(past) / static_cast<double>(scale);
  }
  return blend;
}

PixelSize InitialWindowSize(PixelSize usableDesktop) {
  const int64_t across = int64_t{usableDesktop.w} * 9 / (10 * kLogicalPictureWidth);
  const int64_t down = int64_t{usableDesktop.h} * 9 / (10 * kLogicalPictureHeight);
  const int multiple = static_cast<int>(std::max<int64_t>(1, std::min(across, down)));
  return PixelSize{kLogicalPictureWidth * multiple, kLogicalPictureHeight * multiple};
}

}  // namespace rowfall
