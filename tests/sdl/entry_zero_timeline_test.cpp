#include "platform/sdl/timing/entry_zero_timeline.h"

#include <gtest/gtest.h>

#include <array>

#include "case_name.h"
#include "platform/sdl/present/surface_colours.h"
#include "platform/sdl/timing/retrace_pacer.h"

namespace rowfall {
namespace {

constexpr DacColour kBlack{0, 0, 0};
constexpr DacColour kMeterRed{32, 16, 16};
constexpr DacColour kBlue{0, 0, 63};
constexpr int64_t kStart = 1'000'000'000;

using Rows = std::array<DacColour, kScreenHeight>;

Rows Shade(const EntryZeroTimeline& timeline, int64_t start = kStart) {
  Rows rows{};
  timeline.ShadeRows(start, rows);
  return rows;
}

// The first row that does not have colour `colour`, or 200.
int RowsOf(const Rows& rows, DacColour colour) {
  int n = 0;
  while (n < kScreenHeight && rows[static_cast<size_t>(n)] == colour) ++n;
  return n;
}

TEST(RowScan, RowsFollowTheBeamThroughThePicture) {
  // After the retrace the beam crosses the top border before it reaches row 0, and it has
  // left the last row before the next retrace.
  EXPECT_NEAR(static_cast<double>(RowScanOffsetNs(0)), 35.0 / 449 * 1e12 / 70086, 1.0);
  EXPECT_NEAR(static_cast<double>(RowScanOffsetNs(199)), 433.0 / 449 * 1e12 / 70086, 1.0);
  EXPECT_LT(RowScanOffsetNs(199), kRefreshPeriodNs);
  for (int row = 1; row < kScreenHeight; ++row) {
    ASSERT_GT(RowScanOffsetNs(row), RowScanOffsetNs(row - 1));
  }
}

TEST(EntryZeroTimeline, WithoutWritesEveryRowHasTheCarriedColour) {
  EntryZeroTimeline timeline;
  timeline.Reset(kBlue);
  EXPECT_EQ(RowsOf(Shade(timeline), kBlue), kScreenHeight);
}

struct BandCase {
  const char* name;
  int workEndsAtRow;  // the meter goes black as the beam reaches this row
  int redRows;
};

class RasterMeterBand : public testing::TestWithParam<BandCase> {};

TEST_P(RasterMeterBand, RedFromTheTopUntilTheWorkEnds) {
  EntryZeroTimeline timeline;
  timeline.Reset(kBlack);
  timeline.BeginPicture(kStart);
  timeline.Record(kStart + 1000, kMeterRed);  // just after the retrace
  const int64_t end = GetParam().workEndsAtRow < 0
                          ? kStart + 2000
                          : kStart + RowScanOffsetNs(GetParam().workEndsAtRow);
  timeline.Record(end, kBlack);
  const Rows rows = Shade(timeline);
  EXPECT_EQ(RowsOf(rows, kMeterRed), GetParam().redRows);
  for (int row = GetParam().redRows; row < kScreenHeight; ++row) {
    EXPECT_EQ(rows[static_cast<size_t>(row)], kBlack) << "row " << row;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bands, RasterMeterBand,
    testing::Values(
        // Work done before the beam reaches the picture shows no band at all, as on the VGA.
        BandCase{"WorkDoneInTheTopBorder", -1, 0},
        // A write at the instant the beam reaches a row already colours that row.
        BandCase{"QuarterOfThePicture", 50, 50}, BandCase{"HalfThePicture", 100, 100},
        BandCase{"AllButTheLastRow", 199, 199}),
    CaseName{});

TEST(EntryZeroTimeline, AColourLeftOnCarriesIntoTheNextPictures) {
  // The one-second pause inside a frame with the meter on: entry 0 stays red in every picture
  // the pause lasts, whether or not a retrace wait marked their start.
  EntryZeroTimeline timeline;
  timeline.Reset(kBlack);
  timeline.Record(kStart + 1000, kMeterRed);
  EXPECT_EQ(RowsOf(Shade(timeline, kStart + kRefreshPeriodNs), kMeterRed), kScreenHeight);
  EXPECT_EQ(RowsOf(Shade(timeline, kStart + 70 * kRefreshPeriodNs), kMeterRed), kScreenHeight);
  timeline.BeginPicture(kStart + kRefreshPeriodNs);
  EXPECT_EQ(timeline.Current(), kMeterRed);
  EXPECT_EQ(RowsOf(Shade(timeline, kStart + kRefreshPeriodNs), kMeterRed), kScreenHeight);
}

TEST(EntryZeroTimeline, WritesOfALaterPictureDoNotShowEarlier) {
  EntryZeroTimeline timeline;
  timeline.Reset(kBlack);
  timeline.Record(kStart + kRefreshPeriodNs + 10, kBlue);
  EXPECT_EQ(RowsOf(Shade(timeline, kStart), kBlack), kScreenHeight);
}

TEST(EntryZeroTimeline, ResetForgetsEveryWrite) {
  EntryZeroTimeline timeline;
  timeline.Record(kStart + 10, kMeterRed);
  timeline.Reset(kBlack);
  EXPECT_EQ(timeline.Current(), kBlack);
  EXPECT_EQ(RowsOf(Shade(timeline), kBlack), kScreenHeight);
}

TEST(EntryZeroTimeline, TooManyWritesKeepTheLatestRight) {
  EntryZeroTimeline timeline;
  timeline.Reset(kBlack);
  timeline.BeginPicture(kStart);
  const size_t writes = EntryZeroTimeline::kMaxWrites + 10;
  for (size_t i = 0; i < writes; ++i) {
    timeline.Record(kStart + static_cast<int64_t>(i), i % 2 == 0 ? kBlue : kMeterRed);
  }
  timeline.Record(kStart + RowScanOffsetNs(120), kBlack);
  const Rows rows = Shade(timeline);
  EXPECT_EQ(RowsOf(rows, (writes - 1) % 2 == 0 ? kBlue : kMeterRed), 120);
  EXPECT_EQ(rows[199], kBlack);
  EXPECT_EQ(timeline.Current(), kBlack);
}

TEST(SurfaceColours, DacComponentsWidenToFullRange) {
  EXPECT_EQ(ArgbFromDac(0, 0, 0), 0xFF000000u);
  EXPECT_EQ(ArgbFromDac(63, 63, 63), 0xFFFFFFFFu);
  EXPECT_EQ(ArgbFromDac(32, 16, 16), 0xFF824141u);
  EXPECT_EQ(ArgbFromDac(14, 14, 14), 0xFF383838u);
  // Only the DAC's six bits count.
  EXPECT_EQ(ArgbFromDac(64 + 63, 0, 0), 0xFFFF0000u);
}

TEST(SurfaceColours, IndexZeroTakesEachRowsBeamColour) {
  IndexedPicture picture;
  picture.palette[0] = DacColour{1, 2, 3};  // never used: the rows carry entry 0
  picture.palette[245] = DacColour{14, 14, 14};
  for (int y = 0; y < kScreenHeight; ++y)
    picture.pixels[static_cast<size_t>(y * kScreenWidth + 100)] = 245;
  for (size_t y = 0; y < kScreenHeight; ++y)
    picture.entryZeroByRow[y] = y < 30 ? kMeterRed : kBlack;
  std::array<uint32_t, kScreenPixels> argb{};
  ColourPicture(picture, argb);
  EXPECT_EQ(argb[0], ArgbFromDac(kMeterRed));
  EXPECT_EQ(argb[29 * kScreenWidth + 319], ArgbFromDac(kMeterRed));
  EXPECT_EQ(argb[30 * kScreenWidth], ArgbFromDac(kBlack));
  EXPECT_EQ(argb[10 * kScreenWidth + 100], ArgbFromDac(14, 14, 14));
  EXPECT_EQ(argb[199 * kScreenWidth + 100], ArgbFromDac(14, 14, 14));
  for (const int y : {0, 29, 30, 199}) {
    for (const int x : {0, 100, 319}) {
      EXPECT_EQ(ArgbAt(picture, x, y), argb[static_cast<size_t>(y * kScreenWidth + x)]);
    }
  }
}

}  // namespace
}  // namespace rowfall
