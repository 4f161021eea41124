// The player's pause and the game's own pauses: the game waits on the time of day, and the time
// of day it reads leaves the player's pauses out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "platform/sdl/timing/local_clock.h"

namespace rowfall {
namespace {

constexpr int64_t kMillisecondNs = 1'000'000;

// The clock the window's machine gives the game, on a made-up real-time clock that moves on a
// millisecond at every reading; at one reading the player pauses for ten seconds.
class ClockWithAPlayersPause final : public Clock {
 public:
  ClockWithAPlayersPause(int pauseAtReading, int64_t pauseNs)
      : pauseAtReading_(pauseAtReading), pauseNs_(pauseNs) {}

  ClockReading ReadClock() override {
    ++readings_;
    nowNs_ += kMillisecondNs;
    if (readings_ == pauseAtReading_) {
      // The machine stands in its pause inside this call.
      paused_.Begin(nowNs_);
      nowNs_ += pauseNs_;
      paused_.End(nowNs_);
    }
    return LocalClockReadingAt(kStartNs + nowNs_ - paused_.LeftOutNs(nowNs_));
  }

  int64_t ElapsedNs() const { return nowNs_; }

 private:
  // 25 December 2026, 10:00 UTC.
  static constexpr int64_t kStartNs = 1'798'192'800LL * 1'000'000'000;
  int pauseAtReading_;
  int64_t pauseNs_;
  int readings_ = 0;
  int64_t nowNs_ = 0;
  PausedTime paused_;
};

class PausedClock : public testing::Test {
 protected:
  void SetUp() override {
    setenv("TZ", "UTC", 1);
    tzset();
  }
};

TEST_F(PausedClock, AGamePauseResumesWithTheTimeItHadLeft) {
  constexpr int64_t kPlayersPauseNs = 10'000 * kMillisecondNs;
  for (const int pauseAt : {2, 300, 590}) {
    HeadlessMachine hardware;
    ClockWithAPlayersPause clock(pauseAt, kPlayersPauseNs);
    Machine machine{hardware, hardware, clock, hardware, nullptr};
    Game game(machine);
    // The wave's opening wait: 0.6 seconds of the game's time, whenever the player pauses.
    game.Pause(0.6f);
    const int64_t played = clock.ElapsedNs() - kPlayersPauseNs;
    EXPECT_GE(played, 600 * kMillisecondNs) << "paused at reading " << pauseAt;
    EXPECT_LE(played, 620 * kMillisecondNs) << "paused at reading " << pauseAt;
  }
}

TEST(PausedTime, LeavesOutEveryPausedSpanAndStandsStillInOne) {
  PausedTime paused;
  EXPECT_EQ(paused.LeftOutNs(100), 0);
  paused.Begin(100);
  EXPECT_TRUE(paused.Paused());
  EXPECT_EQ(paused.LeftOutNs(130), 30) << "the game's time stands still";
  paused.Begin(140);  // a second request in the same pause changes nothing
  paused.End(150);
  EXPECT_EQ(paused.LeftOutNs(1000), 50);
  paused.End(2000);  // nor does a resume without a pause
  paused.Begin(2000);
  paused.End(2005);
  EXPECT_EQ(paused.LeftOutNs(3000), 55);
}

TEST(LocalClockReadingAt, ReadsTheLocalTimeOfAMoment) {
  setenv("TZ", "UTC", 1);
  tzset();
  const ClockReading r = LocalClockReadingAt(1'798'192'800LL * 1'000'000'000 + 3'723'456'000'000);
  EXPECT_EQ(r.hours, 11);
  EXPECT_EQ(r.minutes, 2);
  EXPECT_EQ(r.seconds, 3);
  EXPECT_EQ(r.hundredths, 45);
}

}  // namespace
}  // namespace rowfall
