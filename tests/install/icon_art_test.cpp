// The icon generator: whole-pixel scaling that keeps the art square and centred, the colours
// taken from the game's palette, and the scalable version of the same pixels.
#include "icon_art.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using rowfall::icon::RgbImage;
using Rgb = std::array<uint8_t, 3>;

Rgb PixelAt(const RgbImage& image, int x, int y) {
  const uint8_t* p = image.At(x, y);
  return {p[0], p[1], p[2]};
}

// A square of distinct colours: pixel (x, y) is (10 + x, 20 + y, 30).
RgbImage DistinctArt(int side) {
  RgbImage art{side, side, {}};
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      art.rgb.insert(art.rgb.end(),
                     {static_cast<uint8_t>(10 + x), static_cast<uint8_t>(20 + y), uint8_t{30}});
    }
  }
  return art;
}

struct ScaleCase {
  const char* name;
  int artSide;
  int size;
  // For each output column (and, the same, each row): the art column it shows, or -1 for the
  // border, which takes the art's corner colour.
  std::vector<int> source;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.artSide << "-pixel art to " << c.size;
}

class ScaleToSquare : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleToSquare, RepeatsEachArtPixelAWholeNumberOfTimesAroundTheMiddle) {
  const ScaleCase& c = GetParam();
  const RgbImage art = DistinctArt(c.artSide);
  const RgbImage out = rowfall::icon::ScaleToSquare(art, c.size);
  ASSERT_EQ(out.width, c.size);
  ASSERT_EQ(out.height, c.size);
  ASSERT_EQ(c.source.size(), static_cast<size_t>(c.size));
  const Rgb corner = PixelAt(art, 0, 0);
  for (int y = 0; y < c.size; ++y) {
    for (int x = 0; x < c.size; ++x) {
      const int sx = c.source[static_cast<size_t>(x)];
      const int sy = c.source[static_cast<size_t>(y)];
      const Rgb expected = (sx < 0 || sy < 0) ? corner : PixelAt(art, sx, sy);
      ASSERT_EQ(PixelAt(out, x, y), expected) << "at " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleToSquare,
    ::testing::Values(ScaleCase{"OwnSize", 2, 2, {0, 1}},
                      ScaleCase{"WholeMultiple", 2, 6, {0, 0, 0, 1, 1, 1}},
                      ScaleCase{"LeftoverSplitEvenly", 3, 8, {-1, 0, 0, 1, 1, 2, 2, -1}},
                      ScaleCase{"OddLeftoverGoesAfter", 2, 5, {0, 0, 1, 1, -1}}),
    [](const ::testing::TestParamInfo<ScaleCase>& test) { return std::string(test.param.name); });

TEST(ScaleToSquareRefuses, SizesBelowTheArtAndEmptyArt) {
  EXPECT_EQ(rowfall::icon::ScaleToSquare(DistinctArt(3), 2).width, 0);
  EXPECT_EQ(rowfall::icon::ScaleToSquare(RgbImage{}, 16).width, 0);
}

class IconArt : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { art_ = rowfall::icon::IconArt(); }
  static RgbImage art_;
};
RgbImage IconArt::art_;

constexpr Rgb kBackground = {56, 56, 56};  // the play area's grey, 14 of 63, as the window shows it
constexpr Rgb kWhite = {255, 255, 255};
constexpr Rgb kGreen = {0, 255, 0};

TEST_F(IconArt, IsASquareGridInThePlayAreaGreyWithTheInvadersOwnColours) {
  ASSERT_EQ(art_.width, rowfall::icon::kGridPixels);
  ASSERT_EQ(art_.height, rowfall::icon::kGridPixels);
  std::set<Rgb> colours;
  for (int y = 0; y < art_.height; ++y) {
    for (int x = 0; x < art_.width; ++x) colours.insert(PixelAt(art_, x, y));
  }
  EXPECT_EQ(colours, (std::set<Rgb>{kBackground, kWhite, kGreen}));
}

// The 12 x 8 invader sits in the middle of the 16-pixel grid, white in its upper four rows and
// green in its lower four, as it looks when it passes the shields' top.
TEST_F(IconArt, HoldsTheInvaderCentredWhiteAboveGreen) {
  for (int y = 0; y < art_.height; ++y) {
    for (int x = 0; x < art_.width; ++x) {
      const Rgb pixel = PixelAt(art_, x, y);
      const bool inSprite = x >= 2 && x < 14 && y >= 4 && y < 12;
      if (!inSprite) {
        EXPECT_EQ(pixel, kBackground) << "at " << x << "," << y;
      } else if (pixel != kBackground) {
        EXPECT_EQ(pixel, y < 8 ? kWhite : kGreen) << "at " << x << "," << y;
      }
    }
  }
}

// The window's icon is drawn from this art too, through the header regenerate.sh writes.
TEST_F(IconArt, TheWindowsIconIsTheSameArt) {
  std::ifstream in(std::string(ROWFALL_SOURCE_DIR) + "/src/platform/sdl/window/window_icon_art.h");
  std::ostringstream committed;
  committed << in.rdbuf();
  EXPECT_EQ(committed.str(), rowfall::icon::ToWindowIconSource(art_))
      << "run tools/make-icon/regenerate.sh and commit the result";
}

TEST(ToSvg, DrawsOneRectanglePerRunOfAColourInTheArtsOwnUnits) {
  // Row 0: A A B; row 1: C C C.
  RgbImage art{3, 2, {1, 2, 3, 1, 2, 3, 0xAB, 0xCD, 0xEF, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(rowfall::icon::ToSvg(art),
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"48\" height=\"32\" "
            "viewBox=\"0 0 3 2\" shape-rendering=\"crispEdges\">\n"
            "<rect x=\"0\" y=\"0\" width=\"2\" height=\"1\" fill=\"#010203\"/>\n"
            "<rect x=\"2\" y=\"0\" width=\"1\" height=\"1\" fill=\"#abcdef\"/>\n"
            "<rect x=\"0\" y=\"1\" width=\"3\" height=\"1\" fill=\"#000000\"/>\n"
            "</svg>\n");
}

}  // namespace
