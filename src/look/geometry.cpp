#include "look/geometry.h"

#include <algorithm>
#include <array>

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

// The whole number nearest 1.2 w (never a half: 6 w / 5 falls on fifths).
int WholeBlockHeight(int w) {
  return RoundedQuotient(int64_t{6} * w, 5);
}

struct NamedLook {
  Look look;
  std::string_view name;
};
constexpr std::array<NamedLook, 3> kLookNames{NamedLook{Look::kSharp, "sharp"},
                                              NamedLook{Look::kWhole, "whole"},
                                              NamedLook{Look::kScanlines, "scanlines"}};

// ScanlineCover counts in 200ths of an output row, one for each of the surface's rows.
static_assert(kScanlineCoverWhole == kScreenHeight);

}  // namespace

std::string_view LookName(Look look) {
  for (const NamedLook& named : kLookNames) {
    if (named.look == look) return named.name;
  }
  return "sharp";
}

std::optional<Look> LookFromName(std::string_view name) {
  for (const NamedLook& named : kLookNames) {
    if (named.name == name) return named.look;
  }
  return std::nullopt;
}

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

PixelSize WholeBlock(PixelSize output) {
  int w = std::max(1, std::max(output.w, 0) / kScreenWidth);
  while (w > 1 && int64_t{WholeBlockHeight(w)} * kScreenHeight > output.h) --w;
  return PixelSize{w, std::max(1, WholeBlockHeight(w))};
}

PictureLayout LayOut(PixelSize output, Look look, PixelSize maxTexture) {
  PictureLayout layout;
  layout.output = PixelSize{std::max(output.w, 0), std::max(output.h, 0)};
  layout.look = look;
  if (look == Look::kWhole) {
    PixelSize block = WholeBlock(layout.output);
    if (maxTexture.w > 0) block.w = std::min(block.w, std::max(1, maxTexture.w / kScreenWidth));
    if (maxTexture.h > 0) block.h = std::min(block.h, std::max(1, maxTexture.h / kScreenHeight));
    layout.prescale = block;
    const int w = kScreenWidth * block.w;
    const int h = kScreenHeight * block.h;
    // Where even one block per pixel does not fit, the output shows the picture's middle.
    layout.picture = PixelRect{(layout.output.w - w) / 2, (layout.output.h - h) / 2, w, h};
    return layout;
  }
  layout.picture = PictureRect(layout.output);
  layout.prescale = ChoosePrescale(PixelSize{layout.picture.w, layout.picture.h}, maxTexture);
  return layout;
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

int ScanlineCover(int row, int extent) {
  if (extent < 2 * kScreenHeight || row < 0 || row >= extent) return 0;
  // In 200ths of an output row: the row spans [200 row, 200 row + 200) and surface row s ends
  // at (s + 1) extent, its band the 200 before. Bands stand at least 200 apart, so only the
  // first end past the row's top can reach into it.
  const int64_t top = int64_t{row} * kScreenHeight;
  const int64_t foot = (top / extent + 1) * extent;
  const int64_t cover = std::min(foot, top + kScreenHeight) - std::max(foot - kScreenHeight, top);
  return static_cast<int>(std::clamp<int64_t>(cover, 0, kScanlineCoverWhole));
}

}  // namespace rowfall
