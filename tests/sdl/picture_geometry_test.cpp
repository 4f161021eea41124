#include "platform/sdl/present/picture_geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "case_name.h"
#include "geometry_printers.h"
#include "machine/machine.h"

namespace rowfall {

namespace {

std::string Shown(const PixelSize& size) {
  return std::to_string(size.w) + "x" + std::to_string(size.h);
}

struct RectCase {
  PixelSize output;
  PixelRect expected;
};

void PrintTo(const RectCase& c, std::ostream* os) {
  *os << "output " << Shown(c.output);
}

class PictureRectCases : public testing::TestWithParam<RectCase> {};

TEST_P(PictureRectCases, LargestCentredFourByThree) {
  const PixelRect rect = PictureRect(GetParam().output);
  EXPECT_EQ(rect, GetParam().expected) << "output " << GetParam().output;
  // Whatever the window, the picture keeps its shape to within rounding.
  if (rect.h > 0) {
    EXPECT_NEAR(static_cast<double>(rect.w) / rect.h, 4.0 / 3.0, 1.0 / rect.h);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Windows, PictureRectCases,
    testing::Values(RectCase{{1280, 960}, {0, 0, 1280, 960}},      // exactly 4:3
                    RectCase{{320, 240}, {0, 0, 320, 240}},        // the smallest window
                    RectCase{{1920, 1080}, {240, 0, 1440, 1080}},  // wide: pillarbox
                    RectCase{{1366, 768}, {171, 0, 1024, 768}},    // odd bar widths
                    RectCase{{800, 1000}, {0, 200, 800, 600}},     // tall: letterbox
                    RectCase{{1001, 1000}, {0, 124, 1001, 751}},   // rounded to nearest
                    RectCase{{321, 240}, {0, 0, 320, 240}},        // a one-pixel bar
                    RectCase{{0, 0}, {0, 0, 0, 0}},                // minimised
                    RectCase{{-5, 100}, {0, 50, 0, 0}}));

struct PrescaleCase {
  PixelSize picture;
  PixelSize maxTexture;
  PixelSize expected;
};

void PrintTo(const PrescaleCase& c, std::ostream* os) {
  *os << "picture " << Shown(c.picture) << ", textures up to " << Shown(c.maxTexture);
}

class PrescaleCases : public testing::TestWithParam<PrescaleCase> {};

TEST_P(PrescaleCases, SmallestWholeFactorsCoveringThePicture) {
  EXPECT_EQ(ChoosePrescale(GetParam().picture, GetParam().maxTexture), GetParam().expected)
      << "picture " << GetParam().picture;
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, PrescaleCases,
    testing::Values(PrescaleCase{{1280, 960}, {}, {4, 5}},   // 1280 across, 1000 down
                    PrescaleCase{{320, 240}, {}, {1, 2}},    // rows 1.2 times as tall
                    PrescaleCase{{1440, 1080}, {}, {5, 6}},  // 1600 x 1200 shrunk a little
                    PrescaleCase{{640, 400}, {}, {2, 2}},    // exact multiples stay exact
                    PrescaleCase{{100, 75}, {}, {1, 1}},     // never below 1
                    PrescaleCase{{2880, 2160}, {2048, 2048}, {6, 10}},  // the texture limit
                    PrescaleCase{{2880, 2160}, {100, 100}, {1, 1}},     // a tiny limit
                    PrescaleCase{{20000, 15000}, {}, {kMaxPrescale, kMaxPrescale}}));

struct WindowCase {
  PixelSize desktop;
  PixelSize expected;
};

void PrintTo(const WindowCase& c, std::ostream* os) {
  *os << "desktop " << Shown(c.desktop);
}

class InitialWindowCases : public testing::TestWithParam<WindowCase> {};

TEST_P(InitialWindowCases, LargestMultipleThatFitsComfortably) {
  EXPECT_EQ(InitialWindowSize(GetParam().desktop), GetParam().expected)
      << "desktop " << GetParam().desktop;
}

INSTANTIATE_TEST_SUITE_P(
    Desktops, InitialWindowCases,
    testing::Values(WindowCase{{1600, 1200}, {1280, 960}},
                    WindowCase{{1920, 1050}, {960, 720}},  // 1200 high would not fit
                    WindowCase{{2560, 1400}, {1600, 1200}}, WindowCase{{3840, 2110}, {2240, 1680}},
                    WindowCase{{1024, 768}, {640, 480}},
                    WindowCase{{300, 200}, {320, 240}},  // too small: the smallest anyway
                    WindowCase{{0, 0}, {320, 240}}));    // unknown desktop

struct FitCase {
  const char* name;
  PixelSize asked;
  PixelSize desktop;
  PixelSize expected;
};

class FitWindowCases : public testing::TestWithParam<FitCase> {};

TEST_P(FitWindowCases, NeverLargerThanTheUsableDesktop) {
  EXPECT_EQ(FitWindowToDesktop(GetParam().asked, GetParam().desktop), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, FitWindowCases,
    testing::Values(FitCase{"FitsAsAsked", {1280, 960}, {1600, 1170}, {1280, 960}},
                    FitCase{"ExactlyTheDesktop", {1600, 1170}, {1600, 1170}, {1600, 1170}},
                    // --scale=9 on a desktop with a panel: the largest multiple that fits.
                    FitCase{"AScaleTooLarge", {2880, 2160}, {1600, 1170}, {1280, 960}},
                    FitCase{"AScaleTooLargeByOneSide", {1600, 1200}, {1600, 1170}, {1280, 960}},
                    // --window=5000x5000: cut to the desktop; the picture stays 4:3 inside.
                    FitCase{"PixelsTooLarge", {5000, 5000}, {1600, 1170}, {1600, 1170}},
                    FitCase{"PixelsTooWideOnly", {2000, 600}, {1600, 1170}, {1600, 600}},
                    FitCase{"NeverBelowTheSmallest", {2000, 2000}, {300, 200}, {320, 240}},
                    FitCase{"AScaleOnATinyDesktop", {960, 720}, {300, 200}, {320, 240}},
                    FitCase{"UnknownDesktop", {5000, 5000}, {0, 0}, {5000, 5000}}),
    CaseName{});

// The one-pass scaling along one direction of a picture `extent` window pixels long.
struct TexelCase {
  const char* name;
  int extent;
  int surfaceExtent;
  int prescale;
};

class SharpBilinearCases : public testing::TestWithParam<TexelCase> {};

TEST_P(SharpBilinearCases, BlocksOfEvenSizeBlendedOnlyAtTheirEdges) {
  const TexelCase& c = GetParam();
  std::vector<int> shownFor(static_cast<size_t>(c.surfaceExtent), 0);
  int blended = 0;
  TexelBlend previous{};
  for (int pixel = 0; pixel < c.extent; ++pixel) {
    const TexelBlend b = SharpBilinearTexel(pixel, c.extent, c.surfaceExtent, c.prescale);
    ASSERT_GE(b.first, 0) << pixel;
    ASSERT_LT(b.second, c.surfaceExtent) << pixel;
    ASSERT_GE(b.secondWeight, 0.0) << pixel;
    ASSERT_LT(b.secondWeight, 1.0) << pixel;
    // Either inside one block, or across the edge to the next.
    ASSERT_TRUE(b.second == b.first || (b.second == b.first + 1 && b.secondWeight > 0)) << pixel;
    ASSERT_GE(b.first, previous.first) << pixel;
    if (b.secondWeight > 0) ++blended;
    ++shownFor[static_cast<size_t>(b.secondWeight < 0.5 ? b.first : b.second)];
    previous = b;
  }
  // At most one blended pixel at each edge between blocks, and none at a whole multiple.
  EXPECT_LE(blended, c.surfaceExtent - 1);
  if (c.extent % c.surfaceExtent == 0) {
    EXPECT_EQ(blended, 0);
  }
  // Every texel shows over as many window pixels as any other, give or take one: no rows of
  // uneven height.
  const int least = c.extent / c.surfaceExtent;
  for (int texel = 0; texel < c.surfaceExtent; ++texel) {
    EXPECT_GE(shownFor[static_cast<size_t>(texel)], least) << texel;
    EXPECT_LE(shownFor[static_cast<size_t>(texel)], least + 1) << texel;
  }
}

INSTANTIATE_TEST_SUITE_P(Windows, SharpBilinearCases,
                         testing::Values(TexelCase{"Across1280", 1280, kScreenWidth, 4},
                                         TexelCase{"Down960", 960, kScreenHeight, 5},
                                         TexelCase{"Down240", 240, kScreenHeight, 2},
                                         TexelCase{"Down480", 480, kScreenHeight, 3},
                                         TexelCase{"Across1440", 1440, kScreenWidth, 5},
                                         TexelCase{"Down1080", 1080, kScreenHeight, 6},
                                         TexelCase{"Down1200", 1200, kScreenHeight, 6},
                                         TexelCase{"Across1001", 1001, kScreenWidth, 4},
                                         TexelCase{"Down751", 751, kScreenHeight, 4}),
                         CaseName{});

TEST(SharpBilinear, EdgesBetweenBlocksBlendByWhereTheyFall) {
  // 960 rows from 1000 prescaled ones (5 per surface row): window row 4 samples prescaled
  // row 4.1875, just past the fifth and last copy of surface row 0.
  const TexelBlend row4 = SharpBilinearTexel(4, 960, kScreenHeight, 5);
  EXPECT_EQ(row4.first, 0);
  EXPECT_EQ(row4.second, 1);
  EXPECT_DOUBLE_EQ(row4.secondWeight, 0.1875);
  // Window row 3 samples 3.1354...: between two copies of row 0, no blend.
  const TexelBlend row3 = SharpBilinearTexel(3, 960, kScreenHeight, 5);
  EXPECT_EQ(row3.first, 0);
  EXPECT_EQ(row3.second, 0);
  EXPECT_EQ(row3.secondWeight, 0.0);
  // The first and last pixels stay on the edge texels.
  EXPECT_EQ(SharpBilinearTexel(0, 960, kScreenHeight, 5).first, 0);
  EXPECT_EQ(SharpBilinearTexel(959, 960, kScreenHeight, 5).second, kScreenHeight - 1);
  // 1280 columns, four per surface column: nearest-neighbour exactly.
  for (const int pixel : {0, 3, 4, 1279}) {
    const TexelBlend column = SharpBilinearTexel(pixel, 1280, kScreenWidth, 4);
    EXPECT_EQ(column.first, pixel / 4);
    EXPECT_EQ(column.secondWeight, 0.0);
  }
}

}  // namespace
}  // namespace rowfall
