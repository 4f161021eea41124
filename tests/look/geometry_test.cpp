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

struct ScanlineCase {
  const char* name;
  int extent;
  // The topmost dark rows, not the full list; empty means the extent has none at all.
  std::vector<int> firstDarkRows;
};

class ScanlineCases : public testing::TestWithParam<ScanlineCase> {};

TEST_P(ScanlineCases, OneDarkRowAtTheFootOfEachSurfaceRow) {
  const ScanlineCase& c = GetParam();
  std::vector<int> dark;
  std::vector<int> perSurfaceRow(kScreenHeight, 0);
  for (int row = 0; row < c.extent; ++row) {
    if (!ScanlineRow(row, c.extent)) continue;
    dark.push_back(row);
    // The row's centre is in the surface row it ends.
    ++perSurfaceRow[static_cast<size_t>((2 * row + 1) * kScreenHeight / (2 * c.extent))];
  }
  if (c.firstDarkRows.empty()) {
    EXPECT_TRUE(dark.empty()) << dark.size();
    return;
  }
  // Fatal, since the next check reads that many elements from the front.
  ASSERT_GE(dark.size(), c.firstDarkRows.size());
  EXPECT_EQ(
      std::vector<int>(dark.begin(), dark.begin() + static_cast<ptrdiff_t>(c.firstDarkRows.size())),
      c.firstDarkRows);
  EXPECT_EQ(dark.back(), c.extent - 1);
  // Catches a surface row further down with no dark row or with two.
  for (int s = 0; s < kScreenHeight; ++s) EXPECT_EQ(perSurfaceRow[static_cast<size_t>(s)], 1) << s;
  EXPECT_FALSE(ScanlineRow(-1, c.extent));
  EXPECT_FALSE(ScanlineRow(c.extent, c.extent));
}

INSTANTIATE_TEST_SUITE_P(Extents, ScanlineCases,
                         testing::Values(ScanlineCase{"Rows1200", 1200, {5, 11, 17}},
                                         ScanlineCase{"Rows1000", 1000, {4, 9, 14}},
                                         ScanlineCase{"Rows960", 960, {4, 9, 13, 18}},
                                         ScanlineCase{"Rows480", 480, {1, 4, 6, 9}},
                                         ScanlineCase{"Rows400", 400, {1, 3, 5}},
                                         // Fewer than two rows a surface row: no lines.
                                         ScanlineCase{"Rows399", 399, {}},
                                         ScanlineCase{"Rows240", 240, {}}),
                         CaseName{});

}  // namespace
}  // namespace rowfall
