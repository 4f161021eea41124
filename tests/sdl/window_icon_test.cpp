// The window's icon is its art (the desktop icon's, as tests/install checks) scaled in whole
// pixels, in the colours the window shows the game in.
#include "platform/sdl/window/window_icon.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "platform/sdl/present/surface_colours.h"
#include "platform/sdl/window/window_icon_art.h"

namespace rowfall {
namespace {

TEST(WindowIcon, IsItsArtInWholePixelsInTheWindowsColours) {
  SDL_Surface* surface = CreateWindowIcon();
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  ASSERT_EQ(surface->w, kWindowIconPixels);
  ASSERT_EQ(surface->h, kWindowIconPixels);
  ASSERT_EQ(surface->format->format, SDL_PIXELFORMAT_ARGB8888);
  constexpr int kScale = kWindowIconPixels / kWindowIconArtPixels;
  const auto pixel = [&](int x, int y) {
    return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(surface->pixels) +
                                             y * surface->pitch)[x];
  };
  for (int y = 0; y < kWindowIconPixels; ++y) {
    for (int x = 0; x < kWindowIconPixels; ++x) {
      const auto at = static_cast<size_t>((y / kScale) * kWindowIconArtPixels + x / kScale);
      ASSERT_EQ(pixel(x, y), 0xFF000000u | kWindowIconArt[at]) << "at " << x << "," << y;
    }
  }
  // The play area's grey, 14 of 63 in each component, exactly as the window shows it.
  EXPECT_EQ(pixel(0, 0), ArgbFromDac(14, 14, 14));
  SDL_FreeSurface(surface);
}

}  // namespace
}  // namespace rowfall
