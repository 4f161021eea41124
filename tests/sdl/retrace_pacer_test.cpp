#include "platform/sdl/retrace_pacer.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "case_name.h"

namespace rowfall {
namespace {

constexpr int64_t kSecondNs = 1'000'000'000;
constexpr int64_t kStartNs = 5 * kSecondNs;

TEST(RetracePacer, FirstWaitEndsAtOnce) {
  RetracePacer pacer;
  EXPECT_EQ(pacer.NextRetrace(kStartNs), kStartNs);
}

TEST(RetracePacer, HoldsTheExactRateWithoutDrift) {
  // 70086 pictures at 70.086 Hz take exactly 1000 seconds; every step is a whole period or a
  // nanosecond more, so no picture comes early or late by more than the rounding.
  RetracePacer pacer;
  int64_t deadline = pacer.NextRetrace(kStartNs);
  for (int i = 0; i < 70086; ++i) {
    const int64_t next = pacer.NextRetrace(deadline);
    ASSERT_GE(next - deadline, kRefreshPeriodNs);
    ASSERT_LE(next - deadline, kRefreshPeriodNs + 1);
    deadline = next;
  }
  EXPECT_EQ(deadline - kStartNs, 1000 * kSecondNs);
  EXPECT_EQ(pacer.Resyncs(), 0u);
}

TEST(RetracePacer, SlightLatenessIsMadeGoodOnTheSameGrid) {
  // A frame that ran two periods long: the next waits end at once until the pacer is back on
  // its grid, then it goes on exactly where it would have been.
  RetracePacer pacer;
  const int64_t first = pacer.NextRetrace(kStartNs);
  const int64_t late = first + 3 * kRefreshPeriodNs + 10;
  int64_t deadline = 0;
  for (int i = 1; i <= 3; ++i) {
    deadline = pacer.NextRetrace(late);
    EXPECT_LE(deadline, late) << "wait " << i;
  }
  deadline = pacer.NextRetrace(late);
  EXPECT_GT(deadline, late);
  EXPECT_NEAR(static_cast<double>(deadline - first), 4.0 * 1e12 / 70086, 1.0);
  EXPECT_EQ(pacer.Resyncs(), 0u);
}

struct StallCase {
  const char* name;
  double stallPeriods;
  bool resyncs;
};

class RetracePacerStall : public testing::TestWithParam<StallCase> {};

TEST_P(RetracePacerStall, ResynchronisesOnlyWhenFarBehind) {
  RetracePacer pacer;
  const int64_t first = pacer.NextRetrace(kStartNs);
  const int64_t now =
      first + kRefreshPeriodNs + static_cast<int64_t>(GetParam().stallPeriods * kRefreshPeriodNs);
  const int64_t deadline = pacer.NextRetrace(now);
  if (GetParam().resyncs) {
    EXPECT_EQ(deadline, now);
    EXPECT_EQ(pacer.Resyncs(), 1u);
  } else {
    EXPECT_LT(deadline, now);
    EXPECT_EQ(pacer.Resyncs(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Stalls, RetracePacerStall,
                         testing::Values(StallCase{"HalfAPeriod", 0.5, false},
                                         StallCase{"TwoPeriods", 2.0, false},
                                         StallCase{"ThreePeriods", 3.0, false},
                                         StallCase{"JustOverThreePeriods", 3.01, true},
                                         StallCase{"TheOneSecondPause", 70.086, true},
                                         StallCase{"ADesktopStallOfAMinute", 60 * 70.086, true}),
                         CaseName{});

TEST(RetracePacer, NoBurstOfPicturesAfterALongStall) {
  // A game whose frames take no time at all: after a one-second stall at most one wait ends at
  // once, then the pictures come a period apart again.
  RetracePacer pacer;
  int64_t now = pacer.NextRetrace(kStartNs);
  now = pacer.NextRetrace(now) + kSecondNs;
  int immediate = 0;
  int64_t previous = now;
  for (int i = 0; i < 20; ++i) {
    const int64_t deadline = pacer.NextRetrace(now);
    if (deadline <= now) {
      ++immediate;
    } else {
      EXPECT_GE(deadline - previous, kRefreshPeriodNs);
    }
    previous = deadline;
    now = std::max(now, deadline);
  }
  EXPECT_EQ(immediate, 1);
}

}  // namespace
}  // namespace rowfall
