/*
 * Sizes the window before any picture is laid out in it, working in whole multiples of the logical
 * picture so that pixels can stay even. Both functions are pure arithmetic on the sizes passed in
 * and keep no state.
 */
#include "platform/sdl/present/picture_geometry.h"

#include <algorithm>
#include <cstdint>

namespace rowfall {

PixelSize InitialWindowSize(PixelSize usableDesktop) {
  // Multiplying before dividing keeps the nine tenths exact, in 64 bits so it cannot overflow. A
  // 1920 x 1080 desktop gives 5 across and 4 down, so 1280 x 960.
  const int64_t across = int64_t{usableDesktop.w} * 9 / (10 * kLogicalPictureWidth);
  const int64_t down = int64_t{usableDesktop.h} * 9 / (10 * kLogicalPictureHeight);
  const int multiple = static_cast<int>(std::max<int64_t>(1, std::min(across, down)));
  return PixelSize{kLogicalPictureWidth * multiple, kLogicalPictureHeight * multiple};
}

PixelSize FitWindowToDesktop(PixelSize asked, PixelSize usableDesktop) {
  if (usableDesktop.w <= 0 || usableDesktop.h <= 0) return asked;
  if (asked.w <= usableDesktop.w && asked.h <= usableDesktop.h) return asked;
  const bool multiple = asked.w % kLogicalPictureWidth == 0 &&
                        asked.h % kLogicalPictureHeight == 0 &&
                        asked.w / kLogicalPictureWidth == asked.h / kLogicalPictureHeight;
  if (multiple) {
    // Asking 1600 x 1200 of a 1366 x 768 desktop gives min(4, 3), so 960 x 720.
    const int fits = std::max(1, std::min(usableDesktop.w / kLogicalPictureWidth,
                                          usableDesktop.h / kLogicalPictureHeight));
    return PixelSize{kLogicalPictureWidth * fits, kLogicalPictureHeight * fits};
  }
  return PixelSize{std::max(kLogicalPictureWidth, std::min(asked.w, usableDesktop.w)),
                   std::max(kLogicalPictureHeight, std::min(asked.h, usableDesktop.h))};
}

}  // namespace rowfall
