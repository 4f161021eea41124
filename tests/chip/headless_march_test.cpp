// The game's own run, heard: the real program on the headless machine, its register log
// rendered through the chip.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "chip/log_render.h"
#include "game/game.h"
#include "headless/headless_machine.h"
#include "signal_measures.h"

namespace rowfall {
namespace {

// Notes the virtual time at which each frame of the first wave began.
class FrameClock final : public RunObserver {
 public:
  explicit FrameClock(HeadlessMachine& hm) : hm_(hm) {}
  void AfterFramePass() override {
    if (game->Progress().wave == 1) frameTick.emplace(game->Progress().frame, frameStart_);
  }
  void BeforeFramePass() override {
    // The pass waits for the retrace first: its writes carry the tick of the next refresh.
    frameStart_ = (hm_.Ticks() / kTicksPerRefresh + 1) * kTicksPerRefresh;
  }
  const Game* game = nullptr;
  std::map<int, uint64_t> frameTick;

 private:
  HeadlessMachine& hm_;
  uint64_t frameStart_ = 0;
};

TEST(HeadlessRun, FirstMarchNoteIsHeardInTheWavesFortyFourthFrame) {
  HeadlessMachine hm;
  FrameClock clock(hm);
  Machine machine = hm.AsMachine(&clock);
  Game game(machine);
  clock.game = &game;
  hm.maxRefreshes = 400;
  hm.onRefreshBegin = [&](uint64_t refresh) {
    if (refresh == 10) hm.TypeChar(' ');
  };
  EXPECT_THROW(game.RunProgram(), PowerCut);

  std::vector<TimedFmWrite> log;
  for (const auto& r : hm.FmLog()) log.push_back({r.tick, r.reg, r.value});
  const auto s = RenderFmLog(log, hm.Ticks());
  ASSERT_TRUE(clock.frameTick.count(120));
  auto at = [&](int frame) { return static_cast<size_t>(SampleOfTick(clock.frameTick[frame])); };

  // No voice has been keyed on before the first note, and the first note phase is keyed off.
  EXPECT_EQ(testing::Rms(s, at(1), at(44)), 0.0);
  // The note sounds for its twelve frames; so does the next one, 55 frames later.
  EXPECT_GT(testing::Rms(s, at(44) + 20, at(56)), 1000);
  EXPECT_GT(testing::Rms(s, at(99) + 20, at(111)), 1000);
  // Between them the first note dies away.
  EXPECT_LT(testing::Rms(s, at(95), at(99)), 0.5 * testing::Rms(s, at(44) + 20, at(56)));
}

}  // namespace
}  // namespace rowfall
