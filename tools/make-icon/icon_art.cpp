#include "icon_art.h"

#include <algorithm>
#include <cstdio>

#include "display/sprites.h"
#include "game/game.h"
#include "headless/headless_machine.h"
#include "machine/dac.h"

namespace rowfall::icon {
namespace {

// A middle-row invader, wings raised, in its boundary form: white above, green below, as it
// looks on its way down past the shields' top. That one frame says "this game" best.
constexpr int kKind = 1;
constexpr int kFrame = 0;

}  // namespace

RgbImage IconArt() {
  HeadlessMachine headless;
  Machine machine = headless.AsMachine();
  Game game(machine);
  game.StartUp();

  const int slot = kKindFirstSlot[kKind];
  const Image& sprite = game.images.invaderImages.Slot(4 * (slot - 1) + 2 * kFrame + 1);
  const auto& palette = headless.Palette();

  RgbImage art{kGridPixels, kGridPixels, {}};
  art.rgb.resize(static_cast<size_t>(kGridPixels * kGridPixels * 3));
  const auto& background = palette[static_cast<size_t>(game.config.colBackground)];
  const int left = (kGridPixels - sprite.w) / 2;
  const int top = (kGridPixels - sprite.h) / 2;
  for (int y = 0; y < kGridPixels; ++y) {
    for (int x = 0; x < kGridPixels; ++x) {
      const int sx = x - left;
      const int sy = y - top;
      const bool inside = sx >= 0 && sx < sprite.w && sy >= 0 && sy < sprite.h;
      const auto& colour = inside ? palette[sprite.At(sx, sy)] : background;
      uint8_t* out = &art.rgb[static_cast<size_t>((y * kGridPixels + x) * 3)];
      for (int c = 0; c < 3; ++c) out[c] = DacTo8Bit(colour[static_cast<size_t>(c)]);
    }
  }
  return art;
}

RgbImage ScaleToSquare(const RgbImage& art, int size) {
  if (art.width <= 0 || art.height <= 0) return {};
  const int factor = std::min(size / art.width, size / art.height);
  if (factor < 1) return {};
  const int left = (size - art.width * factor) / 2;
  const int top = (size - art.height * factor) / 2;
  const uint8_t* corner = art.At(0, 0);

  RgbImage out{size, size, {}};
  out.rgb.resize(static_cast<size_t>(size * size * 3));
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int ax = (x - left) / factor;
      const int ay = (y - top) / factor;
      const bool inside = x >= left && y >= top && ax < art.width && ay < art.height;
      const uint8_t* from = inside ? art.At(ax, ay) : corner;
      uint8_t* to = &out.rgb[static_cast<size_t>((y * size + x) * 3)];
      for (int c = 0; c < 3; ++c) to[c] = from[c];
    }
  }
  return out;
}

std::string ToSvg(const RgbImage& art) {
  std::string svg;
  char line[160];
  std::snprintf(line, sizeof line,
                "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
                "viewBox=\"0 0 %d %d\" shape-rendering=\"crispEdges\">\n",
                art.width * 16, art.height * 16, art.width, art.height);
  svg += line;
  // Runs of one colour along a row become one rectangle, which keeps the file small.
  for (int y = 0; y < art.height; ++y) {
    int x = 0;
    while (x < art.width) {
      int end = x + 1;
      while (end < art.width && std::equal(art.At(x, y), art.At(x, y) + 3, art.At(end, y))) ++end;
      const uint8_t* c = art.At(x, y);
      std::snprintf(line, sizeof line,
                    "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"1\" fill=\"#%02x%02x%02x\"/>\n",
                    x, y, end - x, c[0], c[1], c[2]);
      svg += line;
      x = end;
    }
  }
  svg += "</svg>\n";
  return svg;
}

std::string ToWindowIconSource(const RgbImage& art) {
  std::string out =
      "// The window's icon: the desktop icon's art, made by tools/make-icon/regenerate.sh from\n"
      "// the game's own sprites. Do not edit; regenerate.\n"
      "#pragma once\n\n#include <array>\n#include <cstdint>\n\nnamespace rowfall {\n\n";
  char line[96];
  std::snprintf(line, sizeof line, "inline constexpr int kWindowIconArtPixels = %d;\n\n",
                art.width);
  out += line;
  out += "// clang-format off\n";
  std::snprintf(line, sizeof line, "inline constexpr std::array<uint32_t, %d> kWindowIconArt{\n",
                art.width * art.height);
  out += line;
  for (int y = 0; y < art.height; ++y) {
    out += "   ";
    for (int x = 0; x < art.width; ++x) {
      const uint8_t* c = art.At(x, y);
      std::snprintf(line, sizeof line, " 0x%02x%02x%02x,", c[0], c[1], c[2]);
      out += line;
    }
    out += "\n";
  }
  out += "};\n// clang-format on\n\n}  // namespace rowfall\n";
  return out;
}

}  // namespace rowfall::icon
