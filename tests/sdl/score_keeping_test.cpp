/*
 * Checks where the score table and the recorded games are kept, and the text made from them. The
 * folders are passed as plain arguments, so each case decides what counts as set. The first test
 * turns them into the two paths of a store; the second starts from a store with fixed paths and a
 * table written by hand.
 */
#include "platform/sdl/score_keeping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rowfall {
namespace {

TEST(ScoreKeeping, TheTableAndTheGamesFollowTheXdgFolders) {
  const struct {
    const char *data, *state, *home;
    const char *table, *games;
  } cases[] = {
      {"/x/data", "/x/state", "/home/a", "/x/data/rowfall/scores", "/x/state/rowfall/games"},
      {nullptr, nullptr, "/home/a", "/home/a/.local/share/rowfall/scores",
       "/home/a/.local/state/rowfall/games"},
      {"relative", "", "/home/a", "/home/a/.local/share/rowfall/scores",
       "/home/a/.local/state/rowfall/games"},
  };
  // A folder that is null, empty or relative counts as not given, so the last row gives the same
  // paths as the one before it.
  for (const auto& c : cases) {
    const std::optional<scores::ScoreStore> store = ScoreStoreFor(c.data, c.state, c.home);
    ASSERT_TRUE(store) << c.table;
    EXPECT_EQ(store->tablePath(), c.table);
    EXPECT_EQ(store->gamesFolder(), c.games);
  }
  // Home is needed as soon as one of the two folders is not given, and a relative home is no
  // better than none.
  EXPECT_FALSE(ScoreStoreFor(nullptr, "/x/state", nullptr));
  EXPECT_FALSE(ScoreStoreFor("/x/data", nullptr, "relative"));
}

TEST(ScoreKeeping, ScoresListEachRecordingsPathAndTheBestNamesOneOfThem) {
  const scores::ScoreStore store("/d/rowfall/scores", "/s/rowfall/games");
  const std::vector<scores::ScoreEntry> table = {
      {2530, 3, 2, "2026-12-21 14:05:09", 252, "2026-12-21-14-05-09.sim"},
      {730, 1, 1, "2026-12-20 09:00:00", 61, "2026-12-20-09-00-00.sim"},
  };
  // The fifth field is in seconds: 252 is shown as 4:12 and 61 as 1:01.
  EXPECT_EQ(ScoresText(store, table),
            "The best scores (/d/rowfall/scores):\n"
            " 1.    2530  level 3  2 waves cleared  2026-12-21 14:05:09  4:12 played  "
            "/s/rowfall/games/2026-12-21-14-05-09.sim\n"
            " 2.     730  level 1  1 wave cleared  2026-12-20 09:00:00  1:01 played  "
            "/s/rowfall/games/2026-12-20-09-00-00.sim\n");
  EXPECT_EQ(ScoresText(store, {}), "No scores yet (/d/rowfall/scores).\n");
  std::string error;
  // Ranks count from 1, so 2 is the last entry here and 3 is past the end.
  EXPECT_EQ(BestRecordingPath(store, table, 2, &error), "/s/rowfall/games/2026-12-20-09-00-00.sim");
  EXPECT_EQ(BestRecordingPath(store, table, 3, &error), std::nullopt);
  EXPECT_EQ(error, "the table of best scores has 2 entries");
  EXPECT_EQ(BestRecordingPath(store, {}, 1, &error), std::nullopt);
  EXPECT_EQ(error, "the table of best scores is empty");
}

}  // namespace
}  // namespace rowfall
