/*
 * Builds the window's icon as an SDL surface by enlarging the square art, each of its pixels
 * becoming a block of kScale by kScale.
 */
#include "platform/sdl/window/window_icon.h"

#include <cstdint>

#include "platform/sdl/window/window_icon_art.h"

namespace rowfall {

static_assert(kWindowIconPixels % kWindowIconArtPixels == 0,
              "the art scales to the icon in whole pixels");

SDL_Surface* CreateWindowIcon() {
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWindowIconPixels, kWindowIconPixels, 32,
                                                        SDL_PIXELFORMAT_ARGB8888);
  if (surface == nullptr) return nullptr;
  constexpr int kScale = kWindowIconPixels / kWindowIconArtPixels;
  for (int y = 0; y < kWindowIconPixels; ++y) {
    // The pitch is in bytes and may exceed the pixels' width, so rows are stepped in bytes.
    auto* row =
        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(surface->pixels) + y * surface->pitch);
    for (int x = 0; x < kWindowIconPixels; ++x) {
      const auto at = static_cast<size_t>((y / kScale) * kWindowIconArtPixels + x / kScale);
      // Forces full alpha, so the whole icon is opaque.
      row[x] = 0xFF000000u | kWindowIconArt[at];
    }
  }
  return surface;
}

}  // namespace rowfall
