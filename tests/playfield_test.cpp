// The board as it stands on the surface: sprites and their colour forms, glyph text, shields
// and their erosion, the score and the status line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "scenario.h"

namespace rowfall {
namespace {

using testing::StartedGame;

std::set<int> Colours(const Image& image) {
  return {image.pixels.begin(), image.pixels.end()};
}

TEST(Sprites, BuildLeavesABackgroundSurfaceAndReadsExactlyItsItems) {
  StartedGame g;
  for (uint8_t p : g.hm.Surface()) ASSERT_EQ(p, 245);
  EXPECT_EQ(g.game.data.TextItemsRead(), 281);
  EXPECT_EQ(g.game.data.ItemsRead(), 4 + 281);
  EXPECT_EQ(g.game.config.marchNotes, (std::array<int16_t, 4>{686, 647, 611, 577}));
}

TEST(Sprites, ThreeBandImagesOfASlotShareTheirShapeAndDifferOnlyInIndices) {
  StartedGame g;
  const ImageSets& im = g.game.images;
  for (int s = 1; s <= 55; ++s) {
    for (int f = 0; f < 2; ++f) {
      const Image& upper = im.invaderImages.Slot(4 * (s - 1) + 2 * f);
      const Image& boundary = im.invaderImages.Slot(4 * (s - 1) + 2 * f + 1);
      const Image& lower = im.invaderLowImages.Slot(4 * (s - 1) + 2 * f);
      ASSERT_EQ(upper.w, 12);
      ASSERT_EQ(upper.h, 8);
      const int white = 2 * s - 1, green = 2 * s;
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 12; ++x) {
          const bool sprite = upper.At(x, y) != 245;
          ASSERT_EQ(boundary.At(x, y) != 245, sprite);
          ASSERT_EQ(lower.At(x, y) != 245, sprite);
          if (!sprite) continue;
          ASSERT_EQ(upper.At(x, y), white);
          ASSERT_EQ(boundary.At(x, y), y < 4 ? white : green);
          ASSERT_EQ(lower.At(x, y), green);
        }
      }
    }
  }
  EXPECT_EQ(Colours(im.invaderImages.Slot(0)), (std::set<int>{1, 245}));
  EXPECT_EQ(Colours(im.invaderLowImages.Slot(4 * 54 + 2)), (std::set<int>{110, 245}));
  EXPECT_FALSE(im.invaderImages.Slot(219).Empty());  // boundary image of slot 55, frame 1
  EXPECT_TRUE(im.invaderLowImages.Slot(1).Empty());  // odd slots stay empty
}

TEST(Sprites, KindsFollowTheRowsAndEveryImageHasItsExtent) {
  StartedGame g;
  const ImageSets& im = g.game.images;
  auto shape = [&](int slot, int f) {
    std::vector<bool> pixels;
    for (uint8_t p : im.invaderImages.Slot(4 * (slot - 1) + 2 * f).pixels)
      pixels.push_back(p != 245);
    return pixels;
  };
  EXPECT_EQ(shape(1, 0), shape(22, 0));
  EXPECT_NE(shape(22, 0), shape(23, 0));
  EXPECT_EQ(shape(23, 1), shape(44, 1));
  EXPECT_NE(shape(44, 0), shape(45, 0));
  EXPECT_EQ(shape(45, 0), shape(55, 0));
  EXPECT_NE(shape(45, 0), shape(45, 1));

  const struct {
    const ImageSet& set;
    int slots, w, h;
  } sets[] = {{im.cannonImage, 1, 15, 8},     {im.cannonExplosionImages, 2, 15, 8},
              {im.invaderImages, 220, 12, 8}, {im.invaderLowImages, 220, 12, 8},
              {im.bombImages, 2, 3, 5},       {im.invaderExplosionImages, 3, 12, 8},
              {im.ufoImage, 1, 17, 8},        {im.shieldImage, 1, 24, 16},
              {im.glyphImages, 39, 5, 8}};
  for (const auto& s : sets) {
    EXPECT_EQ(s.set.SlotCount(), s.slots);
    EXPECT_EQ(s.set.Slot(0).w, s.w);
    EXPECT_EQ(s.set.Slot(0).h, s.h);
  }
  // The cannon's top row holds one pixel, in column 8, where the shot leaves.
  const Image& cannon = im.cannonImage.Slot(0);
  for (int x = 0; x < 15; ++x) EXPECT_EQ(cannon.At(x, 0), x == 7 ? 255 : 245);
  // The ship carries a column and a row of background.
  const Image& ufo = im.ufoImage.Slot(0);
  for (int y = 0; y < 8; ++y) EXPECT_EQ(ufo.At(16, y), 245);
  for (int x = 0; x < 17; ++x) EXPECT_EQ(ufo.At(x, 7), 245);
  EXPECT_EQ(Colours(ufo), (std::set<int>{246, 245}));
  // Explosion forms: white, split at the fifth row, green.
  EXPECT_EQ(Colours(im.invaderExplosionImages.Slot(0)), (std::set<int>{249, 245}));
  EXPECT_EQ(Colours(im.invaderExplosionImages.Slot(2)), (std::set<int>{248, 245}));
  // Bomb kinds: a crossbar on the fourth row, and a zigzag.
  EXPECT_EQ(im.bombImages.Slot(0).At(0, 3), 253);
  EXPECT_EQ(im.bombImages.Slot(1).At(0, 1), 253);
  EXPECT_EQ(im.bombImages.Slot(1).At(2, 3), 253);
  // Glyphs: 0 in slot 0, V in slot 38, a blank eighth row; slots without a glyph stay empty.
  EXPECT_FALSE(im.glyphImages.Slot(0).Empty());
  EXPECT_FALSE(im.glyphImages.Slot('V' - 48).Empty());
  EXPECT_TRUE(im.glyphImages.Slot(10).Empty());
  EXPECT_TRUE(im.glyphImages.Slot('B' - 48).Empty());
  for (int x = 0; x < 5; ++x) EXPECT_EQ(im.glyphImages.Slot('A' - 48).At(x, 7), 245);
}

TEST(Palette, FixedColoursAndInvaderPairs) {
  StartedGame g;
  const auto& p = g.hm.Palette();
  using Rgb = HeadlessMachine::Rgb;
  const Rgb green{0, 63, 0}, white{63, 63, 63};
  EXPECT_EQ(p[255], green);
  EXPECT_EQ(p[254], white);
  EXPECT_EQ(p[253], white);
  EXPECT_EQ(p[252], green);
  EXPECT_EQ(p[251], green);
  EXPECT_EQ(p[250], white);
  EXPECT_EQ(p[249], white);
  EXPECT_EQ(p[248], green);
  EXPECT_EQ(p[247], green);
  EXPECT_EQ(p[246], (Rgb{63, 0, 0}));
  EXPECT_EQ(p[245], (Rgb{14, 14, 14}));
  for (int n = 1; n <= 55; ++n) {
    EXPECT_EQ(p[static_cast<size_t>(2 * n - 1)], white);
    EXPECT_EQ(p[static_cast<size_t>(2 * n)], green);
  }
  EXPECT_EQ(p[0], (Rgb{0, 0, 0}));
  EXPECT_EQ(p[111], (Rgb{0, 0, 0}));
  // 11 fixed colours, then each invader pair once per animation frame.
  EXPECT_EQ(g.hm.PaletteWrites(), 11u + 2u * 110u);
}

// The screen columns a text row covers with glyph pixels, on row y.
std::pair<int, int> GlyphSpan(const StartedGame& g, int y0) {
  int first = 999, last = -1;
  for (int y = y0; y < y0 + 8; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (g.Pixel(x, y) == 250) {
        first = std::min(first, x);
        last = std::max(last, x);
      }
    }
  }
  return {first, last};
}

TEST(Text, LandsOnItsCellsAndBlanksOnlyErase) {
  StartedGame g;
  g.game.DrawText(0, 0, "SCORE");
  EXPECT_EQ(GlyphSpan(g, 0), (std::pair{32, 68}));
  g.game.DrawText(88, 90, "GAME OVER");
  EXPECT_EQ(GlyphSpan(g, 90), (std::pair{120, 188}));
  for (int y = 90; y < 98; ++y) {
    for (int x = 152; x < 158; ++x) EXPECT_EQ(g.Pixel(x, y), 245);  // the blank's cell
  }
  // Nine blanks erase exactly the nine cells and leave the last two columns of each alone.
  g.game.screen.FillBox(110, 88, 200, 100, 7);
  g.game.DrawText(88, 90, "         ");
  for (int x = 110; x <= 200; ++x) {
    const bool inCell = x >= 120 && x < 120 + 72 && (x - 120) % 8 < 6;
    EXPECT_EQ(g.Pixel(x, 93), inCell ? 245 : 7) << x;
  }
  // A single letter drawn alone matches the same cell of the whole text.
  StartedGame a, b;
  a.game.DrawText(88, 36, "GAME OVER");
  b.game.DrawText(80 + 8 * 6, 36, "O");
  for (int y = 36; y < 44; ++y) {
    for (int x = 160; x < 166; ++x) EXPECT_EQ(a.Pixel(x, y), b.Pixel(x, y));
  }
  // A character without a glyph leaves an erased cell.
  g.game.screen.FillBox(32, 150, 40, 160, 7);
  g.game.DrawText(0, 150, "B");
  EXPECT_EQ(g.Pixel(32, 150), 245);
  EXPECT_EQ(g.Pixel(38, 150), 7);
}

TEST(Shields, StandAtTheirColumnsAndVanishWhenHidden) {
  StartedGame g;
  g.game.DrawShields(true);
  const int columns[] = {63, 119, 175, 231};
  for (int x0 : columns) {
    EXPECT_EQ(g.Pixel(x0 + 4, 156), 251);  // the top row begins after the bevel
    EXPECT_EQ(g.Pixel(x0 + 3, 156), 245);
    EXPECT_EQ(g.Pixel(x0, 160), 251);
    EXPECT_EQ(g.Pixel(x0 + 23, 167), 251);
    EXPECT_EQ(g.Pixel(x0 + 12, 171), 245);  // the opening
    EXPECT_EQ(g.Pixel(x0 - 1, 160), 245);
    EXPECT_EQ(g.Pixel(x0 + 24, 160), 245);
  }
  g.game.DrawShields(false);
  for (uint8_t p : g.hm.Surface()) ASSERT_NE(p, 251);
}

TEST(Shields, ErosionTablesHoldTheirRangesWithHalfWeightEnds) {
  StartedGame g;
  int dx[5] = {}, dy[7] = {};
  for (int i = 0; i < 256; ++i) {
    ASSERT_LE(g.game.config.erosionDX[static_cast<size_t>(i)], 4);
    ASSERT_LE(g.game.config.erosionDY[static_cast<size_t>(i)], 6);
    ++dx[g.game.config.erosionDX[static_cast<size_t>(i)]];
    ++dy[g.game.config.erosionDY[static_cast<size_t>(i)]];
  }
  EXPECT_LT(dx[0] + dx[4], dx[1] + dx[3]);
  // The tables are the 512 draws right after the seed, alternating x and y.
  Random r;
  r.SeedRandom(43200.0f);
  for (size_t i = 0; i < 256; ++i) {
    ASSERT_EQ(g.game.config.erosionDX[i],
              static_cast<int16_t>(std::nearbyint(r.NextRandom() * 4.0)));
    ASSERT_EQ(g.game.config.erosionDY[i],
              static_cast<int16_t>(std::nearbyint(r.NextRandom() * 6.0)));
  }
}

TEST(Shields, SplatterStaysInItsBoxAndTheCursorWraps) {
  StartedGame g;
  GameState& s = g.game.state;
  g.game.screen.FillBox(0, 0, 319, 199, 7);
  s.erosionCursor = 199;
  g.game.ErodeShield(100, 100);
  EXPECT_EQ(s.erosionCursor, 219);
  int changed = 0;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      if (g.Pixel(x, y) == 7) continue;
      ++changed;
      EXPECT_GE(x, 98);
      EXPECT_LE(x, 102);
      EXPECT_GE(y, 96);
      EXPECT_LE(y, 102);
    }
  }
  EXPECT_GT(changed, 0);
  EXPECT_LE(changed, 35);
  // The pixels are exactly those the tables name, x from entry k + c, y from k + c + 1.
  g.game.screen.FillBox(0, 0, 319, 199, 7);
  s.erosionCursor = 219;
  g.game.ErodeShield(50, 50);
  for (int k = 1; k <= 35; ++k) {
    EXPECT_EQ(g.Pixel(48 + g.game.config.erosionDX[static_cast<size_t>(k + 219)],
                      46 + g.game.config.erosionDY[static_cast<size_t>(k + 220)]),
              245);
  }
  EXPECT_EQ(s.erosionCursor, 0);
  s.erosionCursor = 200;
  g.game.ErodeShield(50, 50);
  EXPECT_EQ(s.erosionCursor, 0);
}

TEST(Score, AddScoreWrapsAndAwardsTheExtraCannonOnCrossing1000) {
  const struct {
    int16_t before, points, after;
    bool extra;
    const char* shown;
    bool exploding = false;  // the cannon is exploding as the points come
  } cases[] = {
      {0, 0, 0, false, "0000"},
      {990, 10, 1000, true, "1000"},
      // The exploding cannon's icon is already hidden and its life not yet taken: the new
      // cannon's icon goes where the row's last icon belongs, the third.
      {990, 10, 1000, true, "1000", true},
      {990, 30, 1020, true, "1020"},
      {1000, 10, 1010, false, "1010"},
      {12335, 10, 12345, false, "2345"},
      {32757, 10, 32767, false, "2767"},
      {32767, 10, -32759, false, "2759"},
      {-11, 10, -1, false, "0001"},
      {-31778, 10, -31768, false, "1768"},
  };
  for (const auto& c : cases) {
    StartedGame g;
    GameState& s = g.game.state;
    s.score = c.before;
    s.lives = 3;
    s.cannonExploding = c.exploding;
    g.game.AddScore(c.points);
    EXPECT_EQ(s.score, c.after) << c.before << "+" << c.points;
    EXPECT_EQ(s.lives, c.extra ? 4 : 3) << c.before << "+" << c.points;
    // Read the digits back by comparing with freshly drawn text.
    StartedGame ref;
    ref.game.DrawText(0, 9, c.shown);
    for (int y = 9; y < 17; ++y) {
      for (int x = 32; x < 62; ++x) ASSERT_EQ(g.Pixel(x, y), ref.Pixel(x, y)) << c.shown;
    }
    // Icons 3 and 4 stand at columns 205 and 228; none was drawn before.
    EXPECT_EQ(g.Pixel(205 + 7, 12) == 255, c.extra && c.exploding) << "third icon";
    EXPECT_EQ(g.Pixel(228 + 7, 12) == 255, c.extra && !c.exploding) << "fourth icon";
  }
  // A wrapped score climbing past 1000 again earns another cannon.
  StartedGame g;
  g.game.state.score = 990;
  g.game.state.lives = 1;
  g.game.AddScore(10);
  for (int i = 0; i < 6554; ++i) g.game.AddScore(10);
  EXPECT_EQ(g.game.state.score, 1004);
  EXPECT_EQ(g.game.state.lives, 3);
}

TEST(Status, LifeIconHideCoversSixteenByNineAndSparesTheNeighbour) {
  StartedGame g;
  for (int16_t n = 1; n <= 3; ++n) g.game.DrawLifeIcon(n, true);
  g.game.screen.FillBox(150, 10, 250, 25, 7);
  for (int16_t n = 1; n <= 3; ++n) g.game.DrawLifeIcon(n, true);
  g.game.DrawLifeIcon(2, false);
  EXPECT_EQ(g.Pixel(182, 12), 245);
  EXPECT_EQ(g.Pixel(197, 20), 245);
  EXPECT_EQ(g.Pixel(198, 20), 7);
  EXPECT_EQ(g.Pixel(197, 21), 7);
  EXPECT_EQ(g.Pixel(205 + 7, 12), 255);  // icon 3 untouched
  // The eighth icon and beyond would lie off the surface: nothing is drawn.
  const std::vector<uint8_t> before(g.hm.Surface().begin(), g.hm.Surface().end());
  g.game.DrawLifeIcon(8, true);
  g.game.DrawLifeIcon(9, false);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), g.hm.Surface().begin()));
  g.game.DrawGroundLine();
  for (int x = 0; x < 320; ++x) EXPECT_EQ(g.Pixel(x, 199) == 247, x >= 32 && x <= 287);
}

}  // namespace
}  // namespace rowfall
