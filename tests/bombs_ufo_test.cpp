// Bombs and the mystery ship, in running waves and by their own steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <set>

#include "scenario.h"

namespace rowfall {
namespace {

using testing::Scenario;
using testing::StartedGame;

// A started game in its first wave's layout with the cannon drawn at x = 100.
struct WaveRig : StartedGame {
  WaveRig() {
    GameState& s = game.state;
    s.level = 1;
    s.lives = 3;
    s.bombLimit = 13;
    s.bombThreshold = 94;
    s.cannonX = 100;
    s.cannonY = 183;
    game.LayOutFormation();
    game.screen.PutImage(100, 183, game.images.cannonImage, 0);
    for (int16_t n = 1; n <= 3; ++n) game.DrawLifeIcon(n, true);
  }
  void AddBomb(size_t slot, int16_t x, int16_t y, int16_t kind) {
    GameState& s = game.state;
    s.bombX[slot] = x;
    s.bombY[slot] = y;
    s.bombKind[slot] = kind;
    s.bombActive[slot] = true;
    ++s.bombsActive;
  }
};

TEST(Bombs, TwoOnTheCannonInOneFrameOnlyTheFirstHits) {
  WaveRig rig;
  GameState& s = rig.game.state;
  // Both right probes fall on the cannon's single top pixel (column 107, row 183).
  rig.AddBomb(1, 105, 177, 0);
  rig.AddBomb(2, 107, 177, 0);
  rig.game.MoveBombs();
  EXPECT_TRUE(s.cannonExploding);
  EXPECT_EQ(s.cannonExplosionFrame, 0);
  EXPECT_FALSE(s.bombActive[1]);
  EXPECT_TRUE(s.bombActive[2]) << "the second finds no cannon pixel and falls on";
  EXPECT_EQ(s.bombsActive, 1);
  EXPECT_EQ(s.lives, 3) << "the life goes when the explosion ends";
  EXPECT_EQ(rig.Pixel(205 + 7, 12), 245) << "icon 3 hidden";
  EXPECT_EQ(rig.Pixel(182 + 7, 12), 255);
  EXPECT_EQ(rig.hm.FmLog().back().reg, 0xB0);  // the march voice keyed off
  EXPECT_EQ(rig.hm.FmLog().back().value, 0);
}

TEST(Bombs, RulesApplyGroundFirstThenShieldThenCannon) {
  const struct {
    const char* what;
    int16_t x, y, kind;
    bool active;
    int16_t cursor;
  } cases[] = {
      {"slow bomb last drawn at 194", 150, 193, 0, true, 0},
      {"slow bomb ends past 194", 150, 194, 0, false, 0},
      {"fast bomb ends at 195", 150, 193, 1, false, 0},
      {"shield under the left probe", 63, 150, 0, false, 20},
      {"shield under the right probe only", 61, 150, 0, false, 20},
      {"shield under the middle column only", 62 - 2, 150, 0, true, 0},
  };
  for (const auto& c : cases) {
    WaveRig rig;
    rig.game.DrawShields(true);
    rig.game.screen.FillBox(61, 156, 62, 171, 245);  // nothing left of the first shield at 61-62
    rig.game.screen.FillBox(63, 156, 63, 171, 245);
    rig.game.screen.SetPixel(63, 156, 251);
    rig.AddBomb(1, c.x, c.y, c.kind);
    rig.game.MoveBombs();
    EXPECT_EQ(rig.game.state.bombActive[1], c.active) << c.what;
    EXPECT_EQ(rig.game.state.erosionCursor, c.cursor) << c.what;
  }
}

TEST(Bombs, ChanceIsDrawnEveryFrameAndKindOnlyWhenABombStarts) {
  WaveRig rig;
  GameState& s = rig.game.state;
  s.marchCursor = 3;  // bottom row: always passes the column rule
  s.bombsActive = s.bombLimit;
  const uint32_t before = rig.game.random.State();
  rig.game.DropBomb();
  Random expected;
  expected.SetState(before);
  expected.NextRandom();
  EXPECT_EQ(rig.game.random.State(), expected.State()) << "one draw when every slot is in flight";

  // With a threshold of -1 every chance passes: a bomb starts in the lowest free slot, below
  // the cursor invader's middle columns, and the kind is a second draw.
  s.bombsActive = 0;
  s.bombThreshold = -1;
  s.bombActive[1] = true;
  s.bombsActive = 1;
  rig.game.DropBomb();
  EXPECT_TRUE(s.bombActive[2]);
  EXPECT_EQ(s.bombX[2], s.invaderX[3] + 5);
  EXPECT_EQ(s.bombY[2], s.invaderY[3] + 8);
  EXPECT_EQ(s.bombsActive, 2);
  // A live invader below the cursor slot stops the drop; a dead cursor slot does not.
  s.marchCursor = 14;
  rig.game.DropBomb();
  EXPECT_EQ(s.bombsActive, 2);
  s.invaderAlive[3] = false;
  s.invaderAlive[14] = false;
  rig.game.DropBomb();
  EXPECT_EQ(s.bombsActive, 3);
  EXPECT_EQ(s.bombY[3], s.invaderY[14] + 8);
}

TEST(Bombs, PerWaveLimitsStepFromTheFirstWave) {
  Scenario run;
  run.StartGameAtOnce();
  std::vector<std::array<int, 4>> waves;  // level, bombLimit, bombThreshold, shields shown
  run.before = [&] {
    if (run.Frame() != 1) return;
    const GameState& s = run.S();
    waves.push_back({s.level, s.bombLimit, s.bombThreshold, run.hm.PixelAt(63 + 10, 160) == 251});
    if (waves.size() == 16) Scenario::Stop();
    // Clear the wave at once: every invader gone, the clearing delay begun.
    for (int slot = 1; slot <= 55; ++slot) run.S().invaderAlive[static_cast<size_t>(slot)] = false;
    run.S().invadersLeft = 0;
    run.S().waveClearing = true;
    run.S().waveClearFrames = 0;
  };
  run.Run();
  ASSERT_EQ(waves.size(), 16u);
  const int levels[] = {1, 2, 3, 4, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6};
  for (size_t w = 0; w < waves.size(); ++w) {
    EXPECT_EQ(waves[w][0], levels[w]) << "wave " << w + 1;
    EXPECT_EQ(waves[w][1], std::min<int>(13 + static_cast<int>(w), 20)) << "wave " << w + 1;
    EXPECT_EQ(waves[w][2], std::max<int>(94 - static_cast<int>(w), 80)) << "wave " << w + 1;
    EXPECT_EQ(waves[w][3], levels[w] < 5) << "wave " << w + 1;
  }
}

TEST(CannonExplosion, CountsToOneHundredThirtyAndWaitsForBombs) {
  const struct {
    const char* what;
    int bombLandsAt;  // explosion count in whose frame the last bomb lands (0: none)
    int endsAt;
  } cases[] = {{"no bomb in flight", 0, 130}, {"a bomb still falling", 150, 150}};
  for (const auto& c : cases) {
    Scenario run;
    run.StartGameAtOnce();
    int hitFrame = 0, endFrame = 0;
    std::set<int> images;
    run.before = [&] {
      GameState& s = run.S();
      s.bombThreshold = 100;
      if (run.Frame() == 10) {
        // A bomb whose right probe meets the cannon's top pixel in this frame.
        s.bombX[1] = static_cast<int16_t>(s.cannonX + 5);
        s.bombY[1] = static_cast<int16_t>(s.cannonY - 6);
        s.bombKind[1] = 0;
        s.bombActive[1] = true;
        s.bombsActive = 1;
      }
      if (hitFrame != 0) {
        // Keep a bomb in flight, far from anything, until its landing frame.
        const bool falling = run.Frame() - hitFrame + 1 < c.bombLandsAt;
        s.bombActive[5] = falling;
        s.bombX[5] = 200;
        s.bombY[5] = 60;
        s.bombKind[5] = 0;
        s.bombsActive = static_cast<int16_t>(falling ? 1 : 0);
      }
    };
    run.after = [&] {
      GameState& s = run.S();
      if (hitFrame == 0 && s.cannonExploding) {
        hitFrame = run.Frame();
        EXPECT_EQ(s.cannonExplosionFrame, 1) << "counted in the frame of the hit";
      }
      if (hitFrame != 0 && s.cannonExploding) {
        images.insert(run.hm.PixelAt(s.cannonX + 7, 186));
      }
      if (hitFrame != 0 && endFrame == 0 && !s.cannonExploding) {
        endFrame = run.Frame();
        EXPECT_EQ(s.lives, 2);
        EXPECT_EQ(s.cannonX, 50);
        Scenario::Stop();
      }
    };
    run.Run(20000);
    ASSERT_EQ(hitFrame, 10) << c.what;
    EXPECT_EQ(endFrame - hitFrame + 1, c.endsAt) << c.what;
  }
}

// When the explosion ends, the row shows exactly the cannons left, whatever it showed before:
// an invasion that cut the lives short leaves icons of cannons that are gone.
TEST(CannonExplosion, WhenItEndsTheIconsShowTheCannonsLeft) {
  const struct {
    const char* what;
    int16_t livesBefore;  // counting the exploding cannon
    int16_t iconsShown;
  } cases[] = {
      {"the exploding cannon's icon already hidden", 3, 2},
      {"an extra cannon came during the explosion", 4, 3},
      {"an invasion cut the lives short, then an extra cannon came", 2, 3},
  };
  for (const auto& c : cases) {
    WaveRig g;
    GameState& s = g.game.state;
    for (int16_t n = 1; n <= 6; ++n) g.game.DrawLifeIcon(n, n <= c.iconsShown);
    s.lives = c.livesBefore;
    s.cannonExploding = true;
    s.cannonExplosionFrame = 129;
    s.bombsActive = 0;
    g.game.StepCannonExplosion();
    ASSERT_FALSE(s.cannonExploding) << c.what;
    ASSERT_EQ(s.lives, c.livesBefore - 1) << c.what;
    // Icon n stands at column 160 + 22.5 (n - 1), an exact half rounded to even.
    const int columns[] = {160, 182, 205, 228, 250, 272};
    for (int n = 1; n <= 6; ++n) {
      EXPECT_EQ(g.Pixel(columns[n - 1] + 7, 12) == 255, n <= s.lives) << c.what << ": icon " << n;
    }
  }
}

TEST(Ufo, LaunchedWithTenLeftNeverWithNine) {
  for (int16_t left : {int16_t{10}, int16_t{9}}) {
    StartedGame g;
    GameState& s = g.game.state;
    s.ufoTimer = 1750;
    s.invadersLeft = left;
    g.game.LaunchUfo();
    EXPECT_EQ(s.ufoActive, left == 10) << left;
  }
  StartedGame g;
  g.game.state.ufoTimer = 1751;
  g.game.state.invadersLeft = 55;
  g.game.LaunchUfo();
  EXPECT_FALSE(g.game.state.ufoActive) << "the test is for equality";
}

TEST(Ufo, FirstLaunchInTheWaves1751stFrameAndFirstMoveAtOnce) {
  Scenario run;
  run.StartGameAtOnce();
  int launched = 0;
  run.before = [&] {
    run.S().bombThreshold = 100;
    run.S().cannonExploding = false;
  };
  run.after = [&] {
    if (launched == 0 && run.S().ufoActive) {
      launched = run.Frame();
      EXPECT_TRUE(run.S().ufoX == 33 || run.S().ufoX == 271);
      EXPECT_EQ(run.S().ufoCount, 1);
      Scenario::Stop();
    }
  };
  run.Run(10000);
  EXPECT_EQ(launched, 1751);
}

// Runs `step` until `running` goes false (at most 1000 times) and collects the ship voice's
// pitches, one per key-on: the F-number from registers 0xA3 and 0xB3.
template <typename Step, typename Running>
int StepAndCollectPitches(StartedGame& g, Step step, Running running, std::vector<int>& pitches) {
  int frames = 0;
  while (running() && frames < 1000) {
    const size_t before = g.hm.FmLog().size();
    step();
    ++frames;
    const auto& log = g.hm.FmLog();
    for (size_t i = before; i + 1 < log.size(); ++i) {
      if (log[i].reg == 0xA3) pitches.push_back(log[i].value | (log[i + 1].value & 3) << 8);
    }
  }
  return frames;
}

TEST(Ufo, FlightTakesFourHundredEightyFramesWithTheSirenCycle) {
  StartedGame g;
  GameState& s = g.game.state;
  s.ufoTimer = 1750;
  s.invadersLeft = 55;
  g.game.random.SetState(25);  // the next draw is below 0.5: the ship starts on the right
  g.game.LaunchUfo();
  ASSERT_EQ(s.ufoX, 272);
  std::vector<int> pitches;
  const int frames = StepAndCollectPitches(
      g, [&] { g.game.MoveUfo(); }, [&] { return s.ufoActive; }, pitches);
  EXPECT_EQ(frames, 481) << "leaves with its 241st move, 480 frames after the launch frame";
  EXPECT_EQ(s.ufoX, 31);
  EXPECT_EQ(s.ufoTimer, 0);
  ASSERT_GE(pitches.size(), 7u);
  EXPECT_EQ(std::vector<int>(pitches.begin(), pitches.begin() + 7),
            (std::vector<int>{499, 484, 469, 454, 439, 514, 499}));
  EXPECT_EQ(g.hm.FmLog().back().reg, 0xB3);
  EXPECT_EQ(g.hm.FmLog().back().value, 0);
}

TEST(Ufo, ThreeHundredPointsForTheRightShot) {
  const struct {
    int16_t shotsFired, ufoCount;
    bool three;
  } cases[] = {{23, 1, true},  {15, 1, false}, {15, 2, true},
               {23, 2, false}, {15, 3, true},  {22, 1, false}};
  for (const auto& c : cases) {
    StartedGame g;
    GameState& s = g.game.state;
    s.ufoActive = true;
    s.ufoX = 150;
    s.shotsFired = c.shotsFired;
    s.ufoCount = c.ufoCount;
    s.shotActive = true;
    g.game.HitUfo();
    if (c.three) {
      EXPECT_EQ(s.ufoPoints, 300);
    } else {
      EXPECT_TRUE(s.ufoPoints == 50 || s.ufoPoints == 100 || s.ufoPoints == 150) << s.ufoPoints;
    }
    EXPECT_EQ(s.score, s.ufoPoints);
    EXPECT_EQ(s.shotsFired, 0);
    EXPECT_FALSE(s.shotActive);
    EXPECT_TRUE(s.ufoExploding);
    EXPECT_EQ(s.ufoExplosionTimer, 120);
    // The points text starts at the ship's x.
    bool text = false;
    for (int y = 28; y < 36; ++y) text = text || g.Pixel(150, y) == 250 || g.Pixel(151, y) == 250;
    EXPECT_TRUE(text);
  }
}

TEST(Ufo, PointsDisplayRunsItsToneAndErasesItsBox) {
  StartedGame g;
  GameState& s = g.game.state;
  s.ufoX = 100;
  s.shotsFired = 23;
  s.ufoCount = 1;
  s.ufoActive = true;
  g.game.HitUfo();
  g.game.screen.FillBox(95, 25, 130, 40, 7);
  std::vector<int> tones;
  const int frames = StepAndCollectPitches(
      g, [&] { g.game.StepUfoExplosion(); }, [&] { return s.ufoExploding; }, tones);
  EXPECT_EQ(frames, 120);
  ASSERT_EQ(tones.size(), 119u);
  EXPECT_EQ(tones[0], 436);
  EXPECT_EQ(tones[19], 512);
  EXPECT_EQ(tones[20], 432);
  for (int y = 28; y <= 37; ++y) {
    for (int x = 100; x <= 124; ++x) ASSERT_EQ(g.Pixel(x, y), 245);
  }
  EXPECT_EQ(g.Pixel(125, 28), 7);
  EXPECT_EQ(g.Pixel(99, 28), 7);
  EXPECT_EQ(g.Pixel(100, 38), 7);
}

// A ship still flying when its wave ends is taken away with the wave: erased, its siren keyed
// off, no longer in flight, rather than standing frozen into the next wave.
TEST(Ufo, AShipStillFlyingWhenTheWaveEndsIsErasedAndSilenced) {
  for (const bool flying : {true, false}) {
    StartedGame g;
    GameState& s = g.game.state;
    const GameConfig& c = g.game.config;
    s.level = 1;
    s.ufoX = 120;
    s.ufoActive = flying;
    g.game.screen.PutImage(s.ufoX, c.ufoY, g.game.images.ufoImage, 0);
    const size_t before = g.hm.FmLog().size();
    g.game.EndWave();
    EXPECT_FALSE(s.ufoActive) << flying;
    bool erased = true;
    for (int y = c.ufoY; y < c.ufoY + c.ufoH; ++y) {
      for (int x = s.ufoX; x < s.ufoX + c.ufoW; ++x) erased &= g.Pixel(x, y) == c.colBackground;
    }
    EXPECT_EQ(erased, flying) << "a ship that was not flying is left to whatever drew there";
    const auto& log = g.hm.FmLog();
    const bool keyedOff =
        std::any_of(log.begin() + static_cast<std::ptrdiff_t>(before), log.end(),
                    [&](const auto& w) { return w.reg == 0xB0 + c.voiceUfo - 1 && w.value == 0; });
    EXPECT_EQ(keyedOff, flying) << flying;
  }
}

}  // namespace
}  // namespace rowfall
