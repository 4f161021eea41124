/*
 * Runs the whole program headless for at most 5000 refreshes, with a space typed at refresh 10,
 * and expects PowerCut to end it mid-game.
 */
#include <gtest/gtest.h>

#include "game/game.h"
#include "headless/headless_machine.h"

namespace rowfall {
namespace {

TEST(Smoke, StartsUpAndPlaysAWave) {
  HeadlessMachine hm;
  Machine m = hm.AsMachine();
  Game game(m);
  hm.maxRefreshes = 5000;
  hm.onRefreshBegin = [&](uint64_t r) {
    if (r == 10) hm.TypeChar(' ');
  };
  EXPECT_THROW(game.RunProgram(), PowerCut);
  EXPECT_EQ(game.data.TextItemsRead(), 281);
  EXPECT_GT(game.Progress().frame, 1000);
}

}  // namespace
}  // namespace rowfall
