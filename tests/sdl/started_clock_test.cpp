// The game of the day's clock: the window's time of day moved to start from the day's clock,
// so that the run is seeded as a run from that clock is, and its pauses last as ever.
#include "platform/sdl/timing/started_clock.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "machine/time_of_day.h"

namespace rowfall {
namespace {

// Readings handed out one after another.
class ListedClock final : public Clock {
 public:
  explicit ListedClock(std::vector<ClockReading> readings) : readings_(std::move(readings)) {}
  ClockReading ReadClock() override { return readings_.at(next_++); }

 private:
  std::vector<ClockReading> readings_;
  size_t next_ = 0;
};

int H(const ClockReading& r) {
  return HundredthsOfDay(r);
}

TEST(StartedClock, StartsFromItsClockAndMovesOnAsTheClockBeneath) {
  const struct {
    const char* what;
    ClockReading start;
    std::vector<ClockReading> beneath, read;
  } cases[] = {
      {"on in the same day",
       {13, 45, 12, 34},
       {{8, 0, 0, 0}, {8, 0, 0, 50}, {8, 0, 10, 0}, {9, 1, 0, 1}},
       {{13, 45, 12, 34}, {13, 45, 12, 84}, {13, 45, 22, 34}, {14, 46, 12, 35}}},
      {"the start's day ends",
       {23, 59, 59, 90},
       {{8, 0, 0, 0}, {8, 0, 0, 25}},
       {{23, 59, 59, 90}, {0, 0, 0, 15}}},
      {"the clock beneath passes midnight",
       {6, 0, 0, 0},
       {{23, 59, 59, 99}, {0, 0, 0, 1}},
       {{6, 0, 0, 0}, {6, 0, 0, 2}}},
      {"the clock beneath stands still",
       {0, 0, 0, 0},
       {{12, 0, 0, 0}, {12, 0, 0, 0}},
       {{0, 0, 0, 0}, {0, 0, 0, 0}}},
  };
  for (const auto& c : cases) {
    ListedClock beneath(c.beneath);
    StartedClock clock(beneath, c.start);
    for (const ClockReading& expected : c.read) {
      EXPECT_EQ(H(clock.ReadClock()), H(expected)) << c.what;
    }
  }
}

// A run over the clock moved to start from `start` and one from `start` itself seed the same
// random numbers and erosion tables, and wait the same refreshes in the wave's opening pause.
TEST(StartedClock, ARunFromItIsSeededAndPausesAsARunFromItsStart) {
  for (const ClockReading start : {ClockReading{13, 45, 12, 34}, ClockReading{23, 59, 59, 99}}) {
    HeadlessMachine moved({7, 30, 0, 0});
    StartedClock clock(moved, start);
    Machine movedParts{moved, moved, clock, moved, nullptr};
    Game movedGame(movedParts);
    HeadlessMachine plain(start);
    Machine plainParts{plain, plain, plain, plain, nullptr};
    Game plainGame(plainParts);
    movedGame.StartUp();
    plainGame.StartUp();
    EXPECT_EQ(movedGame.random.State(), plainGame.random.State()) << H(start);
    EXPECT_EQ(movedGame.config.erosionDX, plainGame.config.erosionDX) << H(start);
    const uint64_t movedBefore = moved.Refresh(), plainBefore = plain.Refresh();
    movedGame.Pause(0.6f);
    plainGame.Pause(0.6f);
    EXPECT_EQ(moved.Refresh() - movedBefore, plain.Refresh() - plainBefore) << H(start);
  }
}

}  // namespace
}  // namespace rowfall
