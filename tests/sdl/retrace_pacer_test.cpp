#include "platform/sdl/timing/retrace_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "case_name.h"

namespace rowfall {
namespace {

constexpr int64_t kSecondNs = 1'000'000'000;
constexpr int64_t kStartNs = 5 * kSecondNs;
constexpr double kExactPeriodNs = 1e12 / 70086;

int64_t Periods(double periods) {
  return static_cast<int64_t>(periods * kExactPeriodNs);
}

TEST(RetracePacer, FirstWaitEndsAtOnceAndShows) {
  RetracePacer pacer;
  const Retrace first = pacer.Next(kStartNs);
  EXPECT_EQ(first.deadlineNs, kStartNs);
  EXPECT_TRUE(first.showPicture);
}

TEST(RetracePacer, ARestartShowsTheNextPictureAtOnce) {
  RetracePacer pacer;
  pacer.Next(kStartNs);
  // Two periods late: without the restart the picture would be given up.
  const int64_t late = kStartNs + Periods(3);
  RetracePacer unrestarted = pacer;
  EXPECT_FALSE(unrestarted.Next(late).showPicture);
  pacer.Restart();
  const Retrace next = pacer.Next(late);
  EXPECT_TRUE(next.showPicture);
  EXPECT_EQ(next.deadlineNs, late);
  EXPECT_EQ(pacer.Resyncs(), 0u);
  // And on from there at the normal rate.
  EXPECT_EQ(pacer.Next(late).deadlineNs - late, kRefreshPeriodNs);
}

TEST(RetracePacer, HoldsTheExactRateWithoutDrift) {
  // 70086 pictures at 70.086 Hz take exactly 1000 seconds; every step is a whole period or a
  // nanosecond more, so no picture comes early or late by more than the rounding.
  RetracePacer pacer;
  int64_t deadline = pacer.Next(kStartNs).deadlineNs;
  for (int i = 0; i < 70086; ++i) {
    const Retrace next = pacer.Next(deadline);
    ASSERT_GE(next.deadlineNs - deadline, kRefreshPeriodNs);
    ASSERT_LE(next.deadlineNs - deadline, kRefreshPeriodNs + 1);
    ASSERT_TRUE(next.showPicture);
    deadline = next.deadlineNs;
  }
  EXPECT_EQ(deadline - kStartNs, 1000 * kSecondNs);
  EXPECT_EQ(pacer.Resyncs(), 0u);
}

// One wait arrives late, by the frame's own work or by the time the previous wait spent
// showing its picture; the game's frames take no time otherwise. What the pacer does: how many
// waits give up their picture before it is back on time, whether it gives up the lost time
// (a stall), and where the deadlines go on.
struct LateCase {
  const char* name;
  double latePeriods;        // how far past the missed deadline the late wait comes
  double presentingPeriods;  // of which the previous wait spent this long showing a picture
  int skippedPictures;
  bool resyncs;
};

class RetracePacerLate : public testing::TestWithParam<LateCase> {};

TEST_P(RetracePacerLate, SkipsPicturesNeverFramesUntilAStall) {
  const LateCase& c = GetParam();
  RetracePacer pacer;
  const int64_t first = pacer.Next(kStartNs).deadlineNs;
  int64_t now = first + Periods(1.0 + c.latePeriods);
  int64_t presenting = Periods(c.presentingPeriods);
  std::vector<Retrace> waits;
  // Waits that end at once are followed by the next at the same moment; a wait that sleeps
  // ends at its deadline.
  for (int i = 0; i < 80; ++i) {
    const Retrace r = pacer.Next(now, presenting);
    presenting = 0;
    waits.push_back(r);
    now = std::max(now, r.deadlineNs);
  }
  const auto skipped =
      std::count_if(waits.begin(), waits.end(), [](const Retrace& r) { return !r.showPicture; });
  EXPECT_EQ(skipped, c.skippedPictures);
  EXPECT_EQ(pacer.Resyncs(), c.resyncs ? 1u : 0u);
  for (size_t i = 0; i < waits.size(); ++i) {
    EXPECT_EQ(waits[i].showPicture, i >= static_cast<size_t>(c.skippedPictures)) << i;
  }
  if (c.resyncs) {
    // The lost time is given up: the grid starts again at the late wait, which shows its
    // picture, and the next deadlines follow one period apart from there.
    EXPECT_TRUE(waits[0].resynced);
    const int64_t restart = first + Periods(1.0 + c.latePeriods);
    EXPECT_EQ(waits[0].deadlineNs, restart);
    EXPECT_NEAR(static_cast<double>(waits[10].deadlineNs - restart), 10 * kExactPeriodNs, 1.0);
  } else {
    // Every frame is kept: the waits stay on the grid that began with the first.
    for (size_t i = 0; i < waits.size(); ++i) {
      ASSERT_FALSE(waits[i].resynced) << i;
      ASSERT_NEAR(static_cast<double>(waits[i].deadlineNs - first),
                  static_cast<double>(i + 1) * kExactPeriodNs, 1.0)
          << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lateness, RetracePacerLate,
    testing::Values(LateCase{"OnTime", -0.5, 0, 0, false},
                    LateCase{"AFractionOfAPeriod", 0.3, 0, 1, false},
                    LateCase{"JustPastTheDeadline", 0.0001, 0, 1, false},
                    LateCase{"TwoAndAHalfPeriods", 2.5, 0, 3, false},
                    LateCase{"ThreePeriods", 2.999, 0, 3, false},
                    LateCase{"ASlowPictureOfEightPeriods", 8.4, 8.0, 9, false},
                    LateCase{"ASlowPictureAndAFrameOfTwoPeriods", 10.4, 8.0, 11, false},
                    LateCase{"JustOverThreePeriods", 3.01, 0, 0, true},
                    LateCase{"ASlowPictureThenAStall", 12.0, 8.0, 0, true},
                    LateCase{"TheOneSecondPause", 70.086, 0, 0, true},
                    LateCase{"AStoppedProcessOfAMinute", 60 * 70.086, 0, 0, true},
                    // Showing a picture is excused only up to what a present can take: a
                    // slower one costs pictures, a stop of the process inside one is a stall
                    // like a stop anywhere else (before a present, or between a slow one and
                    // the next wait).
                    LateCase{"ASlowPictureOfTwelvePeriods", 12.4, 12.0, 13, false},
                    LateCase{"AStopOfASecondInsideAPresent", 70.4, 70.0, 0, true},
                    LateCase{"AStopOfFiveSecondsInsideAPresent", 5 * 70.086, 5 * 70.086, 0, true},
                    LateCase{"AStopOfFiveSecondsBeforeAPresent", 5 * 70.086, 0.3, 0, true},
                    LateCase{"AStopOfFiveSecondsAfterASlowPicture", 8.0 + 5 * 70.086, 8.0, 0,
                             true}),
    CaseName{});

// The time a slow picture took is excused only until the pacer is on time again: a stall that
// comes later, with no picture to blame, is a stall, not a lateness the old excuse covers.
TEST(RetracePacer, AnOnTimeRefreshEndsTheExcuse) {
  RetracePacer pacer;
  int64_t now = pacer.Next(kStartNs).deadlineNs;
  // A picture that took eight periods to show: late, excused, made good by the waits after it.
  now += Periods(8.4);
  Retrace r = pacer.Next(now, Periods(8.0));
  ASSERT_FALSE(r.resynced);
  int waits = 0;
  while (!r.showPicture) {
    now = std::max(now, r.deadlineNs);
    r = pacer.Next(now);
    ASSERT_LT(++waits, 20) << "never back on time";
  }
  ASSERT_FALSE(r.resynced);
  // On time again, for a few refreshes.
  for (int i = 0; i < 5; ++i) {
    now = std::max(now, r.deadlineNs);
    r = pacer.Next(now);
    ASSERT_TRUE(r.showPicture);
  }
  // Then the process stops for five periods between two frames.
  now = r.deadlineNs + Periods(1.0 + 5.0);
  r = pacer.Next(now);
  EXPECT_TRUE(r.resynced) << "a stall after the pacer was back on time was taken for lateness";
  EXPECT_EQ(r.deadlineNs, now);
  EXPECT_EQ(pacer.Resyncs(), 1u);
}

TEST(RetracePacer, PicturesSlowerThanTheRefreshCostPicturesNotFrames) {
  // Every picture shown takes 1.7 periods: the game still gets one pass a period on average,
  // and the pictures shown are the ones there is time for.
  RetracePacer pacer;
  int64_t now = pacer.Next(kStartNs).deadlineNs;
  const int64_t presentNs = Periods(1.7);
  int64_t presenting = 0;
  int shown = 0;
  constexpr int kWaits = 70086;
  int64_t deadline = 0;
  for (int i = 0; i < kWaits; ++i) {
    const Retrace r = pacer.Next(now, presenting);
    presenting = 0;
    if (r.showPicture) {
      ++shown;
      now += presentNs;
      presenting = presentNs;
    }
    deadline = r.deadlineNs;
    now = std::max(now, deadline);
  }
  EXPECT_EQ(pacer.Resyncs(), 0u);
  EXPECT_EQ(deadline - kStartNs, 1000 * kSecondNs);
  EXPECT_GT(shown, kWaits / 3);
  EXPECT_LT(shown, kWaits * 2 / 3);
}

}  // namespace
}  // namespace rowfall
