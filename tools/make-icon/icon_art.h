// The game's icon, on the desktop and on its window: one of the game's own invaders, taken from
// the images the game builds at start-up on a headless machine, on the play area's grey, in the
// colours the DAC gives the palette, scaled up in whole pixels so the sprite stays crisp. The
// files made from it are kept in the repository (the game is built without the headless
// machine), and the tests compare them with what the sprites give today.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rowfall::icon {

// Opaque 8-bit RGB, row by row.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgb;

  const uint8_t* At(int x, int y) const { return &rgb[static_cast<size_t>((y * width + x) * 3)]; }
  friend bool operator==(const RgbImage&, const RgbImage&) = default;
};

// The art is laid out on a square grid of this many sprite pixels, the 12 x 8 invader in its
// middle: every icon size that is a multiple of it scales by a whole number.
inline constexpr int kGridPixels = 16;

// Runs the game's start-up on a headless machine and lays the chosen invader image, in the
// colours the palette gives it, on the background grey: a kGridPixels square.
RgbImage IconArt();

// Scales the art to a size x size square in whole multiples of its pixels, nearest neighbour,
// centring it and filling any leftover border with the art's corner colour. Sizes below the
// art's own are refused (returns an empty image).
RgbImage ScaleToSquare(const RgbImage& art, int size);

// The art as an SVG of one square per pixel, for the theme's scalable slot.
std::string ToSvg(const RgbImage& art);

// The art as C++ for the window's icon (src/platform/sdl/window/window_icon_art.h): its side in
// pixels and its colours as 0xRRGGBB, row by row.
std::string ToWindowIconSource(const RgbImage& art);

}  // namespace rowfall::icon
