// The cannon and its shot: the fire latch, the two probes and what each colour means, the
// invader explosion, the tempo table and the points by row.
#include <gtest/gtest.h>

#include <algorithm>

#include "scenario.h"

namespace rowfall {
namespace {

using testing::Scenario;
using testing::StartedGame;

// Plays the first wave with no bombs, holding `mask(frame)`, and records the frames in which a
// shot was fired.
std::vector<int> FiringFrames(std::function<uint8_t(int)> mask, int frames,
                              std::function<void(Scenario&)> tweak = nullptr) {
  Scenario run;
  run.StartGameAtOnce();
  std::vector<int> fired;
  int16_t shots = 0;
  run.before = [&] {
    run.S().bombThreshold = 100;
    run.hm.Hold(mask(run.Frame()));
    if (tweak) tweak(run);
  };
  run.after = [&] {
    if (run.S().shotsFired != shots) fired.push_back(run.Frame());
    shots = run.S().shotsFired;
    if (run.Frame() == frames) Scenario::Stop();
  };
  run.Run();
  return fired;
}

TEST(FireLatch, HeldFireFiresOnceAndOnlyAfterBeingSeenUp) {
  // Held from the start of the wave: nothing until released and pressed again.
  EXPECT_TRUE(FiringFrames([](int) { return uint8_t{1}; }, 300).empty());
  // Up in frame 1, held from frame 2 on: one shot, in frame 2.
  EXPECT_EQ(FiringFrames([](int f) { return static_cast<uint8_t>(f >= 2 ? 1 : 0); }, 300),
            std::vector<int>{2});
  // Released and pressed again after the shot has ended: a second shot.
  const auto pattern = [](int f) {
    return static_cast<uint8_t>((f >= 2 && f < 100) || f >= 120 ? 1 : 0);
  };
  EXPECT_EQ(FiringFrames(pattern, 300), (std::vector<int>{2, 120}));
  // Left-Shift, Ctrl and Alt never fire.
  EXPECT_TRUE(
      FiringFrames([](int f) { return static_cast<uint8_t>(f % 2 ? 0x0E : 0); }, 300).empty());
}

TEST(FireLatch, PressDuringAnInvaderExplosionDoesNothing) {
  // An invader explosion runs from frame 10 to 40 (kept going by the test); fire is pressed in
  // frame 20 and held, then released in frame 60 and pressed in frame 61.
  const auto tweak = [](Scenario& run) {
    if (run.Frame() >= 10 && run.Frame() < 40) run.S().invaderExplosionTimer = 15;
  };
  const auto mask = [](int f) {
    return static_cast<uint8_t>((f >= 20 && f < 60) || f >= 61 ? 1 : 0);
  };
  EXPECT_EQ(FiringFrames(mask, 120, tweak), std::vector<int>{61});
}

TEST(Cannon, MovesAPixelAFrameWithinItsLimits) {
  const struct {
    uint8_t mask;
    int16_t start, after;
  } cases[] = {{4, 50, 50}, {8, 50, 51}, {12, 50, 51}, {12, 100, 100}, {8, 255, 255}, {4, 100, 99}};
  for (const auto& c : cases) {
    StartedGame g;
    g.hm.Hold(c.mask);
    g.game.state.cannonX = c.start;
    g.game.state.cannonY = 183;
    g.game.MoveCannon();
    EXPECT_EQ(g.game.state.cannonX, c.after) << int(c.mask) << " from " << c.start;
  }
}

// A shot that has just been fired from a cannon at x = 100, and an invader image put so that
// the probes see it.
struct ShotRig : StartedGame {
  ShotRig() {
    GameState& s = game.state;
    game.state.level = 1;
    s.cannonX = 100;
    s.cannonY = 183;
    game.LayOutFormation();
    s.shotActive = true;
    s.shotX = 107;
    s.shotY = 120;
  }
  // Puts slot's upper-band image with its top-left at (x, y).
  void PutInvader(int slot, int16_t x, int16_t y) {
    game.state.invaderX[static_cast<size_t>(slot)] = x;
    game.state.invaderY[static_cast<size_t>(slot)] = y;
    game.screen.PutImage(x, y, game.images.invaderImages, 4 * (slot - 1));
  }
};

TEST(Shot, AnInvaderUnderTheLowerProbeAloneIsDestroyed) {
  ShotRig rig;
  GameState& s = rig.game.state;
  // After the move the probes read rows 117 (upper) and 119 (lower): only row 119 is the
  // invader's, in its own colour.
  rig.game.screen.FillBox(107, 119, 107, 119, 2 * 30 - 1);
  s.invaderX[30] = 98;
  s.invaderY[30] = 112;
  rig.game.MoveShot();
  EXPECT_FALSE(s.invaderAlive[30]);
  EXPECT_EQ(s.invadersLeft, 54);
  EXPECT_FALSE(s.shotActive);
  EXPECT_EQ(s.invaderExplosionTimer, 15);
  EXPECT_EQ(s.score, 20);  // a middle row
  // Where the invader stood is now the upper band's explosion, pixel for pixel.
  const Image& explosion = rig.game.images.invaderExplosionImages.Slot(0);
  ASSERT_EQ(explosion.w, 12);
  ASSERT_EQ(explosion.h, 8);
  ASSERT_NE(std::count(explosion.pixels.begin(), explosion.pixels.end(), 249), 0);
  for (int y = 0; y < explosion.h; ++y) {
    for (int x = 0; x < explosion.w; ++x) {
      EXPECT_EQ(rig.Pixel(98 + x, 112 + y), explosion.At(x, y)) << "at " << x << "," << y;
    }
  }
}

TEST(Shot, PointsByRowAndTempoByInvadersLeft) {
  const struct {
    int slot;
    int16_t leftBefore;
    int16_t points, tempo;
  } cases[] = {{1, 55, 10, 12},  {22, 13, 10, 12}, {23, 12, 20, 11}, {44, 11, 20, 11},
               {45, 10, 30, 10}, {55, 8, 30, 9},   {50, 6, 30, 8},   {50, 2, 30, 6}};
  for (const auto& c : cases) {
    ShotRig rig;
    GameState& s = rig.game.state;
    s.invadersLeft = c.leftBefore;
    rig.PutInvader(c.slot, 100, 110);
    // Find a column of the sprite with a pixel on row 117 or 119.
    for (int16_t x = 100; x < 112; ++x) {
      if (rig.Pixel(x, 117) != 245) {
        s.shotX = x;
        break;
      }
    }
    rig.game.MoveShot();
    EXPECT_EQ(s.score, c.points) << c.slot;
    EXPECT_EQ(s.marchTempo, c.tempo) << c.slot << " with " << c.leftBefore << " left";
  }
}

TEST(Shot, ReadsTheShieldOnlyThroughItsUpperProbe) {
  // A worn shield column: solid from row 100 to 140 but for a hole at row 117, where the shot's
  // top arrives. The lower probe's shield pixel does not stop it: the shot is drawn over the
  // shield, and its next erase bores those pixels out before the upper probe meets the shield.
  ShotRig rig;
  GameState& s = rig.game.state;
  rig.game.screen.FillBox(107, 100, 107, 140, 251);
  rig.game.screen.SetPixel(107, 117, 245);
  rig.game.MoveShot();
  EXPECT_TRUE(s.shotActive);
  for (int y = 117; y <= 120; ++y) EXPECT_EQ(rig.Pixel(107, y), 254) << y;
  EXPECT_EQ(s.erosionCursor, 0);
  rig.game.MoveShot();  // top at 114: the upper probe meets the shield
  EXPECT_FALSE(s.shotActive);
  EXPECT_EQ(s.erosionCursor, 20);
  for (int y = 117; y <= 120; ++y) EXPECT_EQ(rig.Pixel(107, y), 245) << "bored out at " << y;
}

TEST(Shot, EndsAboveTheShipRowAndSoundsForNineFrames) {
  ShotRig rig;
  GameState& s = rig.game.state;
  s.shotY = 180;
  s.shotSoundOn = true;
  s.shotSoundFrames = 10;
  std::vector<int> tops;
  size_t keyOns = 0, keyOffAt = 0;
  int frame = 0;
  while (s.shotActive) {
    const size_t before = rig.hm.FmLog().size();
    rig.game.MoveShot();
    ++frame;
    for (size_t i = before; i < rig.hm.FmLog().size(); ++i) {
      const auto& w = rig.hm.FmLog()[i];
      if (w.reg == 0xB1 && w.value != 0) ++keyOns;
      if (w.reg == 0xB1 && w.value == 0) keyOffAt = static_cast<size_t>(frame);
      if (w.reg == 0xB1 && w.value != 0) {
        EXPECT_EQ(w.value & 0x1C, 5 * 4);
      }
    }
    if (s.shotActive) tops.push_back(s.shotY);
  }
  EXPECT_EQ(tops.front(), 177);
  EXPECT_EQ(tops.back(), 30);
  EXPECT_EQ(s.shotY, 27);
  EXPECT_EQ(keyOns, 9u);
  EXPECT_EQ(keyOffAt, 10u);
}

}  // namespace
}  // namespace rowfall
