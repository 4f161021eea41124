// Captured rectangles of palette indices and the numbered sets that hold them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rowfall {

// w x h palette indices, row by row; put back whole, with no transparent index.
struct Image {
  int16_t w = 0;
  int16_t h = 0;
  std::vector<uint8_t> pixels;

  bool Empty() const { return w == 0; }
  const uint8_t& At(int x, int y) const { return pixels[static_cast<size_t>(y * w + x)]; }
};

// The stride in 16-bit words of one slot of a set, from the set's reduced extent: the game
// sizes its buffers with 4 + (a + 1) * (b + 1), worked out in floating point.
int16_t ImageBufferWords(int16_t a, int16_t b);

// Numbered slots from 0, all empty when the set is created, each for one image of the set's
// extent. The storage is allocated once, at start-up.
class ImageSet {
 public:
  ImageSet() = default;
  ImageSet(int16_t width, int16_t height, int16_t slots, int16_t strideWords);

  int16_t SlotCount() const { return static_cast<int16_t>(slots_.size()); }

  const Image& Slot(int slot) const { return slots_[static_cast<size_t>(slot)]; }
  Image& Slot(int slot) { return slots_[static_cast<size_t>(slot)]; }

 private:
  std::vector<Image> slots_;
};

// The nine sets of the game.
struct ImageSets {
  ImageSet cannonImage;
  ImageSet cannonExplosionImages;
  ImageSet invaderImages;
  ImageSet invaderLowImages;
  ImageSet bombImages;
  ImageSet invaderExplosionImages;
  ImageSet ufoImage;
  ImageSet shieldImage;
  ImageSet glyphImages;
};

// Creates the nine sets, all slots empty, in the start-up's order.
void CreateImageSets(ImageSets& sets);

}  // namespace rowfall
