/*
 * Turns the desktop's usable size into the opening window's size.
 */
#include "platform/sdl/picture_geometry.h"

#include <algorithm>
#include <cstdint>

namespace rowfall {

PixelSize InitialWindowSize(PixelSize usableDesktop) {
  // In 64 bits the product cannot overflow; 1920 x 1080 gives 5 across, 4 down: 1280 x 960.
  const int64_t across = int64_t{usableDesktop.w} * 9 / (10 * kLogicalPictureWidth);
  const int64_t down = int64_t{usableDesktop.h} * 9 / (10 * kLogicalPictureHeight);
  // At least 1, even for an empty desktop size.
  const int multiple = static_cast<int>(std::max<int64_t>(1, std::min(across, down)));
  return PixelSize{kLogicalPictureWidth * multiple, kLogicalPictureHeight * multiple};
}

}  // namespace rowfall
