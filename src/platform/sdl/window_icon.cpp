/*
 * Draws the window's icon from a 16 x 16 text pattern. CreateWindowIcon goes through the surface's
 * pixels, finds the pattern character whose block covers each one, and PatternColour turns that
 * character into an ARGB value.
 */
#include "platform/sdl/window_icon.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace rowfall {
namespace {

// 'w' white, 'g' green, anything else clear; each character is a 2 x 2 block of the icon.
constexpr std::array<std::string_view, 16> kIconPattern{
    "                ",  //
    "      wwww      ",  //
    "   wwwwwwwwww   ",  //
    "  ww ww  ww ww  ",  //
    "  wwwwwwwwwwww  ",  //
    "    ww    ww    ",  //
    "   ww  ww  ww   ",  //
    "  ww        ww  ",  //
    "                ",  //
    "                ",  //
    "       gg       ",  //
    "       gg       ",  //
    "     gggggg     ",  //
    "  gggggggggggg  ",  //
    " gggggggggggggg ",  //
    " gg  gggggg  gg ",  //
};

constexpr int kBlockPixels = 2;
// The 16 is the pattern's side: kIconPattern must keep 16 rows of 16 characters, as the loops
// index it without a check.
constexpr int kIconPixels = 16 * kBlockPixels;

uint32_t PatternColour(char c) {
  switch (c) {
    case 'w':
      return 0xFFFFFFFFu;
    case 'g':
      return 0xFF00FF00u;
    default:
      // Zero alpha leaves these pixels transparent.
      return 0x00000000u;
  }
}

}  // namespace

SDL_Surface* CreateWindowIcon() {
  SDL_Surface* icon =
      SDL_CreateRGBSurfaceWithFormat(0, kIconPixels, kIconPixels, 32, SDL_PIXELFORMAT_ARGB8888);
  if (icon == nullptr) return nullptr;
  for (int y = 0; y < kIconPixels; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(icon->pixels) + y * icon->pitch);
    const std::string_view pattern = kIconPattern[static_cast<size_t>(y / kBlockPixels)];
    for (int x = 0; x < kIconPixels; ++x) {
      // Pixels 12 and 13 of rows 2 and 3 all read character 6 of pattern row 1, a 'w', and turn
      // white.
      row[x] = PatternColour(pattern[static_cast<size_t>(x / kBlockPixels)]);
    }
  }
  return icon;
}

}  // namespace rowfall
