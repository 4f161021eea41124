/*
 * Checks how a broken-down local time and a count of nanoseconds become the four numbers of a
 * ClockReading. Made-up times go through ClockReadingFrom, where the exact result is known, while
 * the running clock goes through ReadLocalClock, where only the ranges can be checked.
 */
#include "platform/sdl/timing/local_clock.h"

#include <gtest/gtest.h>

namespace rowfall {
namespace {

// Value-initialising leaves the date fields at zero, so only the time of day in the result means
// anything.
std::tm At(int hours, int minutes, int seconds) {
  std::tm t{};
  t.tm_hour = hours;
  t.tm_min = minutes;
  t.tm_sec = seconds;
  return t;
}

struct ReadingCase {
  std::tm local;
  long nanoseconds;
  ClockReading expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in ReadingCase's
// namespace.
void PrintTo(const ReadingCase& c, std::ostream* os) {
  *os << c.local.tm_hour << ":" << c.local.tm_min << ":" << c.local.tm_sec << " and "
      << c.nanoseconds << " ns";
}

class ClockReadings : public testing::TestWithParam<ReadingCase> {};

TEST_P(ClockReadings, HundredthsTruncated) {
  const ClockReading r = ClockReadingFrom(GetParam().local, GetParam().nanoseconds);
  const ClockReading& e = GetParam().expected;
  EXPECT_EQ(r.hours, e.hours);
  EXPECT_EQ(r.minutes, e.minutes);
  EXPECT_EQ(r.seconds, e.seconds);
  EXPECT_EQ(r.hundredths, e.hundredths);
}

// Hundredths are cut, not rounded: 789,000,000 ns is 78.9 hundredths and reads 78, and 9,999,999
// ns falls just short of one and reads 0.
INSTANTIATE_TEST_SUITE_P(Times, ClockReadings,
                         testing::Values(ReadingCase{At(0, 0, 0), 0, {0, 0, 0, 0}},
                                         ReadingCase{At(12, 34, 56), 789'000'000, {12, 34, 56, 78}},
                                         ReadingCase{At(23, 59, 59), 999'999'999, {23, 59, 59, 99}},
                                         ReadingCase{At(8, 0, 1), 9'999'999, {8, 0, 1, 0}},
                                         // A leap second must not read as the next minute's start.
                                         ReadingCase{
                                             At(23, 59, 60), 500'000'000, {23, 59, 59, 99}}));

TEST(LocalClock, ReadsATimeOfDay) {
  const ClockReading r = ReadLocalClock();
  EXPECT_GE(r.hours, 0);
  EXPECT_LT(r.hours, 24);
  EXPECT_GE(r.minutes, 0);
  EXPECT_LT(r.minutes, 60);
  EXPECT_GE(r.seconds, 0);
  EXPECT_LT(r.seconds, 60);
  EXPECT_GE(r.hundredths, 0);
  EXPECT_LT(r.hundredths, 100);
}

}  // namespace
}  // namespace rowfall
