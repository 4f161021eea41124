// The program's outer shape: the attract loop, a game's waves, the pauses, the typed
// game-over text and Escape from anywhere.
#include <gtest/gtest.h>

#include "scenario.h"

namespace rowfall {
namespace {

using testing::Scenario;

bool GameOverTextShown(const HeadlessMachine& hm, int y) {
  // The "G" of "GAME OVER" at screen column 120: its glyph has a pixel in its first column.
  for (int row = y; row < y + 7; ++row) {
    if (hm.PixelAt(120, row) == 250) return true;
  }
  return false;
}

TEST(AttractLoop, FlickersOnTwoRefreshesOfThreeAndShowsTheScore) {
  Scenario run;
  std::vector<bool> shown;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    if (r >= 10 && r < 22) shown.push_back(GameOverTextShown(run.hm, 90));
    if (r == 22) Scenario::Stop();
  };
  run.Run();
  // Drawn just after one retrace, erased just after the third: on while refreshes 1 and 2 of
  // each cycle begin... seen at the start of a refresh, it is there for two of every three.
  int on = 0;
  for (bool b : shown) on += b;
  EXPECT_EQ(on, 8);
  for (size_t i = 3; i < shown.size(); ++i) EXPECT_EQ(shown[i], shown[i - 3]);
  // "SCORE" and 0000, but no "LIVES", icons, ground line or shields.
  EXPECT_EQ(run.hm.PixelAt(32 + 1, 0), 250);  // the S
  EXPECT_EQ(run.hm.PixelAt(160 + 7, 12), 245);
  EXPECT_EQ(run.hm.PixelAt(100, 199), 245);
  EXPECT_EQ(run.hm.PixelAt(75, 160), 245);
  EXPECT_EQ(run.hm.PixelAt(10, 100), 0);
  EXPECT_EQ(run.game.Progress().game, 0);
}

TEST(AttractLoop, EscapeLeavesWithoutAGame) {
  Scenario run;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    if (r == 5) run.hm.TypeChar(kEscapeCode);
  };
  EXPECT_TRUE(run.Run(1000));
  EXPECT_EQ(run.game.Progress().gamesStarted, 0);
  EXPECT_TRUE(run.S().quitRequested);
}

TEST(AttractLoop, KeysLeftFromAGameAreThrownAway) {
  Scenario run;
  run.StartGameAtOnce();
  bool typedLeftovers = false;
  uint64_t attractAgainAt = 0;
  run.before = [&] {
    if (run.Frame() == 5) run.S().gameOver = true;  // the frame loop ends the game after this
  };
  auto start = run.hm.onRefreshBegin;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    start(r);
    // During the 3-second pause after the typed text: more keys than the pause can take.
    if (!typedLeftovers && run.game.Progress().game == 1 && run.S().gameOver &&
        run.hm.PixelAt(184, 36 + 6) == 250) {
      typedLeftovers = true;
      for (int i = 0; i < 100000; ++i) run.hm.TypeChar('x');
    }
    if (typedLeftovers && attractAgainAt == 0 && run.game.Progress().game == 0) attractAgainAt = r;
    if (attractAgainAt != 0 && r == attractAgainAt + 300) Scenario::Stop();
  };
  run.Run();
  ASSERT_TRUE(typedLeftovers);
  EXPECT_EQ(run.hm.KeysQueued(), 0u);
  EXPECT_EQ(run.game.Progress().gamesStarted, 1) << "no new game from leftover keys";
}

TEST(AttractLoop, TheObserverIsToldOfEveryTurnAndEveryGame) {
  Scenario run;
  run.StartGameAtOnce();
  run.before = [&] {
    if (run.Frame() == 5) run.S().gameOver = true;
  };
  auto start = run.hm.onRefreshBegin;
  bool left = false;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    start(r);
    // Back on the attract screen after the game: leave.
    if (!left && run.turns.size() == 3) {
      run.hm.TypeChar(kEscapeCode);
      left = true;
    }
  };
  EXPECT_TRUE(run.Run());
  const std::vector<std::string> expected{"attract loop", "game", "attract loop"};
  EXPECT_EQ(run.turns, expected);
}

TEST(Pauses, EscapeInTheWavesOpeningPauseEndsTheProgramBeforeAnyFrame) {
  Scenario run;
  run.StartGameAtOnce();
  int passes = 0;
  uint64_t escapeAt = 0;
  run.before = [&] { ++passes; };
  run.waveStarted = [&] { escapeAt = run.hm.Refresh() + 10; };
  auto start = run.hm.onRefreshBegin;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    start(r);
    if (r == escapeAt) run.hm.TypeChar(kEscapeCode);
  };
  EXPECT_TRUE(run.Run(10000));
  EXPECT_EQ(passes, 0);
  EXPECT_LE(run.hm.Refresh(), escapeAt + 1);
}

TEST(Pauses, OpeningPauseLastsSixTenthsOfASecond) {
  Scenario run;
  run.StartGameAtOnce();
  uint64_t waveAt = 0, firstFrameAt = 0;
  run.waveStarted = [&] { waveAt = run.hm.Refresh(); };
  run.after = [&] {
    firstFrameAt = run.hm.Refresh();
    Scenario::Stop();
  };
  run.Run();
  // 0.6 s at 70.086 refreshes a second is 42 refreshes, give or take one.
  const auto spanned = static_cast<int64_t>(firstFrameAt - waveAt);
  EXPECT_GE(spanned, 42);
  EXPECT_LE(spanned, 44);
}

TEST(Pauses, AShortPauseEndsAtTheFirstReadingPastItsLength) {
  testing::StartedGame g;
  const float start = g.game.TimeOfDay();
  g.game.Pause(0.15f);
  const float end = g.game.TimeOfDay();
  EXPECT_GT(static_cast<double>(end) - start, 0.15);
  EXPECT_LT(static_cast<double>(end) - start, 0.15 + 0.02);
}

TEST(Pauses, APauseAcrossMidnightLastsItsLength) {
  Scenario run({23, 59, 59, 80});
  uint64_t refreshes = 0;
  run.hm.maxRefreshes = 10000;
  try {
    run.game.StartUp();
    const uint64_t before = run.hm.Refresh();
    run.game.Pause(1.0f);
    refreshes = run.hm.Refresh() - before;
  } catch (const PowerCut&) {
  }
  EXPECT_GE(refreshes, 69u);
  EXPECT_LE(refreshes, 72u);
}

TEST(Pauses, EscapeDuringTheTypedGameOverSkipsEveryFurtherWait) {
  Scenario run;
  run.StartGameAtOnce();
  run.before = [&] {
    if (run.Frame() == 5) run.S().gameOver = true;
  };
  uint64_t escapeAt = 0;
  auto start = run.hm.onRefreshBegin;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    start(r);
    // After the second letter, "A", has appeared at column 128.
    if (escapeAt == 0 && run.S().gameOver && run.hm.PixelAt(128 + 2, 36) == 250) {
      escapeAt = r;
      run.hm.TypeChar(kEscapeCode);
    }
  };
  EXPECT_TRUE(run.Run(10000));
  ASSERT_NE(escapeAt, 0u);
  EXPECT_LE(run.hm.Refresh(), escapeAt + 1);
  // The remaining letters were drawn: the last, "R", at column 184.
  EXPECT_EQ(run.hm.PixelAt(184, 36), 250);
}

TEST(Games, ANewGameResetsItsStateAndTheAttractLoopShowsTheFinalScore) {
  Scenario run;
  run.StartGameAtOnce();
  run.before = [&] {
    if (run.Frame() == 1) {
      EXPECT_EQ(run.S().level, 1);
      EXPECT_EQ(run.S().lives, 3);
      EXPECT_EQ(run.S().bombLimit, 13);
      EXPECT_EQ(run.S().bombThreshold, 94);
      EXPECT_LE(run.S().erosionCursor, 200);
      EXPECT_EQ(run.hm.PixelAt(63 + 4, 156), 251) << "shields";
      EXPECT_EQ(run.hm.PixelAt(100, 199), 247) << "ground line";
      EXPECT_EQ(run.hm.PixelAt(205 + 7, 12), 255) << "third icon";
    }
    if (run.Frame() == 3) {
      run.S().score = 1234;
      run.S().gameOver = true;
    }
  };
  bool sawAttract = false;
  auto start = run.hm.onRefreshBegin;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    start(r);
    if (run.game.Progress().gamesStarted == 1 && run.game.Progress().game == 0) {
      sawAttract = true;
      Scenario::Stop();
    }
  };
  run.Run();
  ASSERT_TRUE(sawAttract);
  // The attract screen's score is the last game's: compare with "1234" drawn afresh.
  testing::StartedGame ref;
  ref.game.DrawText(0, 9, "1234");
  for (int x = 32; x < 62; ++x) {
    for (int y = 9; y < 17; ++y) ASSERT_EQ(run.hm.PixelAt(x, y), ref.Pixel(x, y));
  }
}

}  // namespace
}  // namespace rowfall
