#include "display/image.h"

#include <cassert>
#include <cmath>

namespace rowfall {

int16_t ImageBufferWords(int16_t a, int16_t b) {
  const double bytesPerRow = std::floor((8.0 * a + 15.0) / 8.0);
  return static_cast<int16_t>(std::nearbyint(bytesPerRow * (b + 1) + 4));
}

ImageSet::ImageSet(int16_t width, int16_t height, int16_t slots,
                   [[maybe_unused]] int16_t strideWords)
    : slots_(static_cast<size_t>(slots)) {
  // A slot's stride must hold the two header words and one byte per pixel.
  assert(2 * strideWords >= 4 + width * height);
  for (Image& image : slots_) image.pixels.reserve(static_cast<size_t>(width * height));
}

void CreateImageSets(ImageSets& s) {
  // Each set passes its extent reduced by a fixed amount to the sizing formula.
  s.cannonImage = ImageSet(15, 8, 1, ImageBufferWords(15 - 4, 8 - 4));
  s.cannonExplosionImages = ImageSet(15, 8, 2, ImageBufferWords(15 - 4, 8 - 4));
  s.invaderImages = ImageSet(12, 8, 220, ImageBufferWords(12 - 3, 8 - 3));
  s.invaderLowImages = ImageSet(12, 8, 220, ImageBufferWords(12 - 3, 8 - 3));
  s.bombImages = ImageSet(3, 5, 2, ImageBufferWords(1, 3));
  s.invaderExplosionImages = ImageSet(12, 8, 3, ImageBufferWords(12 - 3, 8 - 3));
  s.ufoImage = ImageSet(17, 8, 1, ImageBufferWords(16 - 3, 7 - 3));
  s.shieldImage = ImageSet(24, 16, 1, ImageBufferWords(24 - 6, 16 - 6));
  s.glyphImages = ImageSet(5, 8, 39, ImageBufferWords(2, 5));
}

}  // namespace rowfall
