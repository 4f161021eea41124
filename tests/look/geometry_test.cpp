// The looks' layouts: where the picture goes for each look, and the scanline look's rows.
#include "look/geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "case_name.h"
#include "geometry_printers.h"
#include "machine/machine.h"

namespace rowfall {

namespace {

// Two parameterized suites run tables of cases: one hands LayOut an output size and a look and
// compares the layout it returns, the other walks ScanlineRow down every row of an extent. A plain
// test between them takes the look names both ways. No case leaves state for another, so they can
// run in any order.
struct LayoutCase {
  const char* name;
  PixelSize output;
  Look look;
  PixelRect picture;
  // For the sharp and scanline cases, the picture's size over the 320 x 200 surface, rounded up:
  // 1440 / 320 = 4.5 gives 5, 1080 / 200 = 5.4 gives 6. For the whole look, the block itself.
  PixelSize prescale;
};

class LayoutCases : public testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutCases, PictureAndFactors) {
  const LayoutCase& c = GetParam();
  const PictureLayout layout = LayOut(c.output, c.look);
  EXPECT_EQ(layout.output, c.output);
  EXPECT_EQ(layout.picture, c.picture);
  EXPECT_EQ(layout.prescale, c.prescale);
  EXPECT_EQ(layout.look, c.look);
}

// At 1280 x 960 a block 4 wide takes h = 5, and 200 x 5 = 1000 rows don't fit; 3 x 4 gives 960 x
// 800, centred at (160, 80). Centring goes negative at 300 x 180: (300 - 320) / 2 = -10.
INSTANTIATE_TEST_SUITE_P(
    Outputs, LayoutCases,
    testing::Values(
        // The sharp look (and the scanlines over it): the largest 4:3 rectangle.
        LayoutCase{"Sharp1280x960", {1280, 960}, Look::kSharp, {0, 0, 1280, 960}, {4, 5}},
        LayoutCase{"Sharp1920x1080", {1920, 1080}, Look::kSharp, {240, 0, 1440, 1080}, {5, 6}},
        LayoutCase{"Scanlines640x480", {640, 480}, Look::kScanlines, {0, 0, 640, 480}, {2, 3}},
        // The whole look: blocks w x h with h nearest 1.2 w, the largest that fit.
        LayoutCase{"Whole1280x960", {1280, 960}, Look::kWhole, {160, 80, 960, 800}, {3, 4}},
        LayoutCase{"Whole1280x1000", {1280, 1000}, Look::kWhole, {0, 0, 1280, 1000}, {4, 5}},
        LayoutCase{"Whole1600x1200", {1600, 1200}, Look::kWhole, {0, 0, 1600, 1200}, {5, 6}},
        LayoutCase{"Whole1920x1080", {1920, 1080}, Look::kWhole, {320, 40, 1280, 1000}, {4, 5}},
        LayoutCase{"Whole640x480", {640, 480}, Look::kWhole, {0, 40, 640, 400}, {2, 2}},
        LayoutCase{"Whole320x240", {320, 240}, Look::kWhole, {0, 20, 320, 200}, {1, 1}},
        // Narrow and tall: the width decides.
        LayoutCase{"Whole700x2000", {700, 2000}, Look::kWhole, {30, 800, 640, 400}, {2, 2}},
        // Too small for even one pixel a texel: the picture's middle.
        LayoutCase{"Whole300x180", {300, 180}, Look::kWhole, {-10, -10, 320, 200}, {1, 1}}),
    CaseName{});

TEST(LookNames, EachLookByItsName) {
  for (const Look look : {Look::kSharp, Look::kWhole, Look::kScanlines}) {
    EXPECT_EQ(LookFromName(LookName(look)), look) << LookName(look);
  }
  // The round trip would pass with any distinct names; these literals hold the spelling, which is
  // matched by case.
  EXPECT_EQ(LookName(Look::kSharp), "sharp");
  EXPECT_EQ(LookName(Look::kWhole), "whole");
  EXPECT_EQ(LookName(Look::kScanlines), "scanlines");
  EXPECT_EQ(LookFromName("Sharp"), std::nullopt);
  EXPECT_EQ(LookFromName(""), std::nullopt);
  EXPECT_EQ(LookFromName("crt"), std::nullopt);
}

// The rows each surface row's band covers, told apart by the covers alone: walking down the
// picture, a band is whole once its covers add up to a whole row.
struct Band {
  int coverSum = 0;
  // The covers' sum weighted by each row's centre, in half rows: the sum of cover * (2 row + 1).
  int64_t weightedCentres = 0;
};

std::vector<Band> BandsOf(int extent) {
  std::vector<Band> bands(1);
  for (int row = 0; row < extent; ++row) {
    const int cover = ScanlineCover(row, extent);
    EXPECT_GE(cover, 0) << row;
    EXPECT_LE(cover, kScanlineCoverWhole) << row;
    if (cover == 0) continue;
    const int room = kScanlineCoverWhole - bands.back().coverSum;
    // A row shared by two bands would cover more than one row's worth of the picture.
    EXPECT_LE(cover, room) << "row " << row << " reaches into the next band";
    bands.back().coverSum += cover;
    bands.back().weightedCentres += int64_t{cover} * (2 * row + 1);
    if (bands.back().coverSum >= kScanlineCoverWhole) bands.emplace_back();
  }
  bands.pop_back();
  return bands;
}

class ScanlineExtents : public testing::TestWithParam<int> {};

TEST_P(ScanlineExtents, EveryLineWeighsOneRowAndStandsAtItsSurfaceRowsFoot) {
  const int extent = GetParam();
  const std::vector<Band> bands = BandsOf(extent);
  ASSERT_EQ(bands.size(), static_cast<size_t>(kScreenHeight));
  for (int s = 0; s < kScreenHeight; ++s) {
    const Band& band = bands[static_cast<size_t>(s)];
    EXPECT_EQ(band.coverSum, kScanlineCoverWhole) << "surface row " << s;
    // The band's middle is half a row above where surface row s ends, (s + 1) extent / 200:
    // the lines are spaced evenly, extent / 200 rows apart.
    EXPECT_EQ(band.weightedCentres * kScreenHeight,
              int64_t{kScanlineCoverWhole} * (2 * int64_t{s + 1} * extent - kScreenHeight))
        << "surface row " << s;
  }
  EXPECT_EQ(ScanlineCover(-1, extent), 0);
  EXPECT_EQ(ScanlineCover(extent, extent), 0);
}

// Whole numbers of rows a surface row, two and a half, 2.4 (640 x 480), 3.6 (960 x 720), 4.8
// (1280 x 960), 5.4 (1440 x 1080) and rows that fall on no simple fraction.
INSTANTIATE_TEST_SUITE_P(Extents, ScanlineExtents,
                         testing::Values(400, 600, 1000, 1200, 500, 480, 720, 960, 1080, 401, 777,
                                         2161));

TEST(ScanlineCover, AtAWholeScaleTheLastRowOfEachSurfaceRowWhollyAndNoOther) {
  for (const int perRow : {2, 3, 5, 6, 8}) {
    const int extent = perRow * kScreenHeight;
    for (int row = 0; row < extent; ++row) {
      const int want = (row + 1) % perRow == 0 ? kScanlineCoverWhole : 0;
      ASSERT_EQ(ScanlineCover(row, extent), want) << perRow << " rows a row, row " << row;
    }
  }
}

struct CoverCase {
  const char* name;
  int extent;
  std::vector<int> firstCovers;  // of rows 0, 1, 2 and on
};

class CoverCases : public testing::TestWithParam<CoverCase> {};

TEST_P(CoverCases, ShareTheLineBetweenTheRowsItStraddles) {
  const CoverCase& c = GetParam();
  std::vector<int> covers;
  for (int row = 0; row < static_cast<int>(c.firstCovers.size()); ++row) {
    covers.push_back(ScanlineCover(row, c.extent));
  }
  EXPECT_EQ(covers, c.firstCovers);
}

INSTANTIATE_TEST_SUITE_P(
    Extents, CoverCases,
    testing::Values(
        // 2.4 rows a surface row: the bands span rows 1.4 to 2.4, 3.8 to 4.8, 6.2 to 7.2, ...
        CoverCase{"Rows480", 480, {0, 120, 80, 40, 160, 0, 160, 40, 80, 120, 0, 200}},
        // 3.6: 2.6 to 3.6, 6.2 to 7.2, 9.8 to 10.8.
        CoverCase{"Rows720", 720, {0, 0, 80, 120, 0, 0, 160, 40, 0, 40, 160}},
        CoverCase{"Rows1000", 1000, {0, 0, 0, 0, 200, 0, 0, 0, 0, 200}},
        CoverCase{"Rows400", 400, {0, 200, 0, 200}},
        // Fewer than two rows a surface row: no lines.
        CoverCase{"Rows399", 399, {0, 0, 0, 0, 0}}, CoverCase{"Rows240", 240, {0, 0, 0, 0, 0}}),
    CaseName{});

TEST(ScanlineShaded, AWholeCoverKeepsTwoFifthsAndAPartOneLosesItsShareOfTheDarkening) {
  for (int v = 0; v < 256; ++v) {
    ASSERT_EQ(ScanlineShaded(v, 0), v);
    // Two fifths, rounded to the nearest step: never a half.
    ASSERT_EQ(ScanlineShaded(v, kScanlineCoverWhole), (4 * v + 5) / 10) << v;
  }
  // Covered by half, a row keeps 1 - 3/5 * 1/2 = 7/10.
  EXPECT_EQ(ScanlineShaded(200, 100), 140);
  EXPECT_EQ(ScanlineShaded(255, 100), 179);  // 178.5, a half step up
  // A fifth: 1 - 3/25 = 22/25.
  EXPECT_EQ(ScanlineShaded(250, 40), 220);
}

}  // namespace
}  // namespace rowfall
