#include "platform/sdl/overlay.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace rowfall {
namespace {

IndexedPicture Copies() {
  IndexedPicture c;
  c.pixels.fill(245);
  c.palette.fill(DacColour{20, 40, 60});
  c.entryZeroByRow.fill(DacColour{32, 16, 16});
  return c;
}

TEST(Overlay, NothingToDrawLeavesTheCopiesAlone) {
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{}, c);
  EXPECT_EQ(c, Copies());
}

TEST(Overlay, DrawsOnlyInEntriesTheGameNeverUses) {
  for (const Overlay overlay : {Overlay{true, false}, Overlay{false, true}, Overlay{true, true}}) {
    IndexedPicture c = Copies();
    ComposeOverlay(overlay, c);
    size_t drawn = 0;
    for (const uint8_t p : c.pixels) {
      if (p == 245) continue;
      EXPECT_GE(p, 111);
      EXPECT_LE(p, 244);
      ++drawn;
    }
    EXPECT_GT(drawn, 0u);
  }
}

TEST(Overlay, APauseDimsEveryColourButItsOwn) {
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{true, false}, c);
  EXPECT_EQ(c.palette[245], (DacColour{8, 16, 24}));
  EXPECT_EQ(c.palette[1], (DacColour{8, 16, 24}));
  EXPECT_EQ(c.entryZeroByRow[0], (DacColour{12, 6, 6})) << "the raster meter's band too";
  EXPECT_EQ(c.palette[kOverlayText], kOverlayTextColour);
  EXPECT_EQ(Dimmed(DacColour{}), DacColour{});
  // The words are there: text pixels inside the panel.
  EXPECT_NE(std::count(c.pixels.begin(), c.pixels.end(), kOverlayText), 0);
  // The hint stays off.
  EXPECT_EQ(std::count(c.pixels.begin(), c.pixels.end(), kOverlayHint), 0);
}

TEST(Overlay, TheHintFitsOnTheScreenBelowThePlayersRow) {
  for (const std::string_view line : kHintLines) {
    EXPECT_LE(static_cast<int>(line.size()) * 8, kScreenWidth) << line;
    for (const char ch : line) EXPECT_TRUE(OverlayFontHas(ch)) << line << ": " << ch;
  }
  IndexedPicture c = Copies();
  ComposeOverlay(Overlay{false, true}, c);
  EXPECT_EQ(c.palette[kOverlayHint], kOverlayHintColour);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (c.pixels[static_cast<size_t>(y * kScreenWidth + x)] != kOverlayHint) continue;
      EXPECT_GE(y, kHintTop);
    }
  }
}

TEST(Overlay, TheFontDrawsAGlyphAtItsPlaceAndClipsAtTheEdges) {
  std::array<uint8_t, kScreenPixels> surface{};
  EXPECT_EQ(DrawOverlayText(surface, 0, 0, "T", 7), 8);
  // T: the top row across five columns, then the stem in the middle.
  for (int x = 0; x < 5; ++x) EXPECT_EQ(surface[static_cast<size_t>(x)], 7) << x;
  EXPECT_EQ(surface[5], 0);
  EXPECT_EQ(surface[static_cast<size_t>(kScreenWidth + 2)], 7);
  EXPECT_EQ(surface[static_cast<size_t>(kScreenWidth + 1)], 0);
  // Half off every edge: no write outside the surface (the sanitizers watch).
  DrawOverlayText(surface, -4, -3, "W", 7, 2);
  DrawOverlayText(surface, kScreenWidth - 3, kScreenHeight - 3, "W", 7, 2);
}

}  // namespace
}  // namespace rowfall
