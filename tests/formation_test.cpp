// The march: one invader per frame, the edge touch, the descending pass, the reversal, the
// colour bands by height and the invasion.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "scenario.h"

namespace rowfall {
namespace {

using testing::Scenario;
using testing::StartedGame;

// A level-1 wave with nothing destroyed and nothing freezing the march: no bomb ever drops.
class LevelOneMarch : public ::testing::Test {
 protected:
  void SetUp() override {
    run.StartGameAtOnce();
    run.before = [this] { run.S().bombThreshold = 100; };
  }
  // Runs to the end of frame `frame` of the first wave and calls check there.
  void At(int frame, std::function<void()> check) { checks[frame] = std::move(check); }
  void Play(int lastFrame) {
    run.after = [this, lastFrame] {
      if (run.Wave() != 1) return;
      auto it = checks.find(run.Frame());
      if (it != checks.end()) it->second();
      if (run.Frame() == lastFrame) Scenario::Stop();
    };
    run.Run();
  }
  // The colours other than background in `rows` rows of an invader's 12 columns.
  std::set<int> SpriteColours(int x, int y, int rows) {
    std::set<int> colours;
    for (int r = 0; r < rows; ++r) {
      for (int c = 0; c < 12; ++c) {
        if (run.hm.PixelAt(x + c, y + r) != 245) colours.insert(run.hm.PixelAt(x + c, y + r));
      }
    }
    return colours;
  }
  int16_t X(int slot) { return run.S().invaderX[static_cast<size_t>(slot)]; }
  int16_t Y(int slot) { return run.S().invaderY[static_cast<size_t>(slot)]; }

  Scenario run;
  std::map<int, std::function<void()>> checks;
};

TEST_F(LevelOneMarch, MovesOneInvaderAFrameDescendsAtEachEdgeAndTurns) {
  At(1, [&] {
    EXPECT_EQ(run.S().marchCursor, 1);
    EXPECT_EQ(X(1), 67);
    EXPECT_EQ(X(2), 81);  // not moved yet, and not drawn
    EXPECT_EQ(run.hm.PixelAt(81, 103), 245);
  });
  At(55, [&] {
    EXPECT_EQ(X(11), 227);
    EXPECT_EQ(Y(11), 103);
    EXPECT_EQ(X(55), 227);
    EXPECT_EQ(Y(55), 47);
    EXPECT_EQ(run.S().animFrame, 0);
  });
  At(56, [&] {
    EXPECT_EQ(run.S().animFrame, 1);
    EXPECT_EQ(X(1), 69);
  });
  At(1211, [&] { EXPECT_EQ(X(1), 111); });
  At(1220, [&] { EXPECT_EQ(run.S().marchState, MarchState::Marching); });
  At(1221, [&] {
    EXPECT_EQ(X(11), 271);
    EXPECT_EQ(run.S().marchState, MarchState::EdgeReached);
  });
  At(1265, [&] {
    EXPECT_EQ(X(55), 271);
    EXPECT_EQ(X(12), 111);
    EXPECT_EQ(Y(1), 103);
  });
  At(1266, [&] {
    EXPECT_EQ(run.S().marchState, MarchState::Descending);
    EXPECT_EQ(X(1), 111);
    EXPECT_EQ(Y(1), 110);
  });
  At(1320, [&] { EXPECT_EQ(Y(55), 54); });
  At(1321, [&] {
    EXPECT_EQ(run.S().marchDX, -2);
    EXPECT_EQ(run.S().marchState, MarchState::Marching);
    EXPECT_EQ(X(1), 109);
  });
  At(3301, [&] {
    EXPECT_EQ(X(1), 37);
    EXPECT_EQ(run.S().marchState, MarchState::EdgeReached);
  });
  At(3410, [&] { EXPECT_EQ(Y(11), 117); });
  At(3411, [&] { EXPECT_EQ(run.S().marchDX, 2); });
  At(5401, [&] {
    EXPECT_EQ(X(11), 271);
    EXPECT_EQ(run.S().marchState, MarchState::EdgeReached);
  });
  // Pass p starts at frame 55(p - 1) + 1: the 7th descent (pass 252) reaches the boundary band,
  // the 8th the lower band, the 11th (pass 404) invades.
  At(55 * 251 + 1, [&] {
    EXPECT_EQ(Y(1), 152);
    // The boundary image: white above row 156, green from it on.
    EXPECT_EQ(SpriteColours(X(1), 152, 4), std::set<int>{1});
    EXPECT_EQ(SpriteColours(X(1), 156, 4), std::set<int>{2});
  });
  At(55 * 252 + 1, [&] { EXPECT_EQ(Y(1), 152); });
  At(55 * 290 + 1, [&] { EXPECT_EQ(Y(1), 159); });
  At(22165, [&] { EXPECT_FALSE(run.S().cannonExploding); });
  At(22166, [&] {
    EXPECT_EQ(Y(1), 180);
    EXPECT_TRUE(run.S().cannonExploding);
    EXPECT_EQ(run.S().lives, 1);
  });
  Play(22166);
  EXPECT_EQ(run.Frame(), 22166);
}

TEST(Invasion, AtLevelSixTheFirstDescentEndsTheGameAfterAFullExplosion) {
  Scenario run;
  run.StartGameAtOnce();
  int invadedAt = 0;
  run.waveStarted = [&] { run.S().level = 6; };  // before the layout
  run.before = [&] { run.S().bombThreshold = 100; };
  run.after = [&] {
    if (run.S().cannonExploding && invadedAt == 0) invadedAt = run.Frame();
    if (run.S().gameOver) Scenario::Stop();
  };
  run.Run(100000);
  // Level 6 lays the bottom row at 173; the formation first touches the right edge when slot
  // 11 reaches 271, and the descending pass after that one invades with slot 1.
  ASSERT_GT(invadedAt, 0);
  EXPECT_EQ(invadedAt % 55, 1);
  EXPECT_EQ(run.S().invaderY[1], 180);
  EXPECT_EQ(run.S().cannonExplosionFrame, 130);
  EXPECT_TRUE(run.S().gameOver);
  EXPECT_EQ(run.S().lives, 0);
}

TEST(BandImages, ChosenByTheInvaderHeight) {
  const struct {
    int16_t y;
    uint8_t top, bottom;  // colours of the sprite's first and last rows
  } cases[] = {{147, 1, 1}, {148, 1, 2}, {155, 1, 2}, {156, 2, 2}};
  for (const auto& c : cases) {
    StartedGame g;
    GameState& s = g.game.state;
    g.game.LayOutFormation();
    s.marchCursor = 0;
    s.marchState = MarchState::Descending;
    s.invaderY[1] = static_cast<int16_t>(c.y - 7);
    g.game.StepFormation();
    ASSERT_EQ(s.invaderY[1], c.y);
    // Any sprite pixel of the top half and of the bottom half.
    auto firstSpritePixel = [&](int y0, int y1) {
      for (int y = y0; y <= y1; ++y) {
        for (int x = 65; x < 77; ++x) {
          if (g.Pixel(x, c.y + y) != 245) return g.Pixel(x, c.y + y);
        }
      }
      return int16_t{-1};
    };
    EXPECT_EQ(firstSpritePixel(0, 3), c.top) << c.y;
    EXPECT_EQ(firstSpritePixel(4, 7), c.bottom) << c.y;
  }
}

// A started game with the level-1 formation laid out and nothing moved yet.
struct LaidOutGame : StartedGame {
  LaidOutGame() {
    game.state.level = 1;
    game.state.cannonY = 183;
    game.LayOutFormation();
  }
};

TEST(SingleInvader, EveryStepIsAWholePass) {
  LaidOutGame g;
  GameState& s = g.game.state;
  for (int slot = 1; slot <= 55; ++slot) s.invaderAlive[static_cast<size_t>(slot)] = slot == 30;
  s.invadersLeft = 1;
  s.invaderX[30] = 269;
  const int16_t y0 = s.invaderY[30];
  g.game.StepFormation();  // 269 -> 271: the edge
  EXPECT_EQ(s.marchState, MarchState::EdgeReached);
  const int16_t frame0 = s.animFrame;
  g.game.StepFormation();  // the wrap makes this a descent
  EXPECT_EQ(s.invaderY[30], y0 + 7);
  EXPECT_EQ(s.invaderX[30], 271);
  EXPECT_NE(s.animFrame, frame0);
  g.game.StepFormation();  // the next wrap reverses and moves it
  EXPECT_EQ(s.marchDX, -2);
  EXPECT_EQ(s.invaderX[30], 269);
  EXPECT_EQ(s.animFrame, frame0);
}

TEST(EdgeTest, LimitsApplyToEachLiveInvadersOwnX) {
  LaidOutGame g;
  GameState& s = g.game.state;
  // With the rightmost column gone, slot 10 (x 209 + 2 per pass) must reach 271 itself.
  for (int row = 0; row < 5; ++row) s.invaderAlive[static_cast<size_t>(11 + 11 * row)] = false;
  s.invadersLeft = 50;
  int steps = 0;
  while (s.marchState == MarchState::Marching && steps < 100000) {
    g.game.StepFormation();
    ++steps;
  }
  EXPECT_EQ(s.invaderX[static_cast<size_t>(s.marchCursor)], 271);
  EXPECT_EQ(s.marchCursor % 11, 10);
}

}  // namespace
}  // namespace rowfall
