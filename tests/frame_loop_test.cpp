// The frame loop: its order, its guards, the raster meter, the key poll, the frame counter and
// the wave-clearing delay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenario.h"

namespace rowfall {
namespace {

// Stands in for every game step, recording the order in which the loop calls them.
class RecordingGame : public Game {
 public:
  using Game::Game;
  void StepFormation() override { calls.push_back("Formation"); }
  void StepMarchSound() override { calls.push_back("March"); }
  void DropBomb() override { calls.push_back("Drop"); }
  void MoveBombs() override { calls.push_back("Bombs"); }
  void LaunchUfo() override { calls.push_back("Launch"); }
  void MoveUfo() override { calls.push_back("Ufo"); }
  void StepUfoExplosion() override { calls.push_back("UfoExplosion"); }
  void MoveCannon() override { calls.push_back("Cannon"); }
  void MoveShot() override { calls.push_back("Shot"); }
  void StepCannonExplosion() override { calls.push_back("CannonExplosion"); }
  void StepInvaderExplosion() override { calls.push_back("InvaderExplosion"); }
  std::vector<std::string> calls;
};

class OnePass : public RunObserver {
 public:
  void AfterFramePass() override {
    if (++passes == stopAfter) throw PowerCut{};
  }
  int passes = 0;
  int stopAfter = 1;
};

struct LoopRig {
  LoopRig() : machine(hm.AsMachine(&observer)), game(machine) { game.StartUp(); }
  std::vector<std::string> RunPasses(int n) {
    game.calls.clear();
    observer.passes = 0;
    observer.stopAfter = n;
    try {
      game.RunFrameLoop();
    } catch (const PowerCut&) {
    }
    return game.calls;
  }
  HeadlessMachine hm;
  OnePass observer;
  Machine machine;
  RecordingGame game;
};

using Calls = std::vector<std::string>;

TEST(FrameLoop, RunsEveryStepInOrderUnderItsGuard) {
  const struct {
    const char* what;
    void (*set)(GameState&);
    Calls expected;
  } cases[] = {
      {"a quiet frame",
       [](GameState&) {},
       {"Formation", "March", "Drop", "Bombs", "Launch", "Cannon"}},
      {"everything running",
       [](GameState& s) {
         s.ufoActive = true;
         s.ufoExploding = true;
         s.shotActive = true;
         s.invaderExplosionTimer = 5;
       },
       {"March", "Drop", "Bombs", "Ufo", "UfoExplosion", "Cannon", "Shot", "InvaderExplosion"}},
      {"cannon exploding",
       [](GameState& s) { s.cannonExploding = true; },
       {"March", "Bombs", "Launch", "CannonExplosion"}},
      {"wave clearing",
       [](GameState& s) { s.waveClearing = true; },
       {"March", "Bombs", "Launch", "Cannon"}},
  };
  for (const auto& c : cases) {
    LoopRig rig;
    c.set(rig.game.state);
    EXPECT_EQ(rig.RunPasses(1), c.expected) << c.what;
  }
}

TEST(FrameLoop, ReturnsBeforeAnyPassWhenAFlagIsAlreadySet) {
  for (auto set :
       {+[](GameState& s) { s.waveCleared = true; }, +[](GameState& s) { s.gameOver = true; },
        +[](GameState& s) { s.quitRequested = true; }}) {
    LoopRig rig;
    set(rig.game.state);
    EXPECT_TRUE(rig.RunPasses(1).empty());
    EXPECT_EQ(rig.hm.RetraceWaits(), 0u);
  }
}

TEST(FrameLoop, CountsEveryFrameInSixteenBits) {
  LoopRig rig;
  rig.RunPasses(3);
  EXPECT_EQ(rig.game.state.ufoTimer, 3);
  rig.game.state.ufoTimer = 32767;
  rig.RunPasses(1);
  EXPECT_EQ(rig.game.state.ufoTimer, -32768);
  EXPECT_EQ(rig.hm.RetraceWaits(), 4u);
}

TEST(FrameLoop, KeyPollTakesOneKeyAFrame) {
  LoopRig rig;
  rig.hm.TypeChar('=');
  rig.hm.TypeChar('=');
  rig.hm.Type(Key::Extended(72));
  rig.hm.TypeChar(kEscapeCode);
  rig.RunPasses(1);
  EXPECT_TRUE(rig.game.state.rasterMeter);
  EXPECT_EQ(rig.hm.KeysQueued(), 3u);
  // The meter lit entry 0 only from the frame after the key; this frame's end left it black.
  EXPECT_EQ(rig.hm.Palette()[0], (HeadlessMachine::Rgb{0, 0, 0}));
  const uint64_t writesBefore = rig.hm.PaletteWrites();
  rig.RunPasses(1);
  EXPECT_FALSE(rig.game.state.rasterMeter);
  EXPECT_EQ(rig.hm.PaletteWrites(), writesBefore + 2);  // red at the start, black at the end
  EXPECT_EQ(rig.hm.Palette()[0], (HeadlessMachine::Rgb{0, 0, 0}));
  rig.RunPasses(1);  // a scan-code key is taken whole and ignored
  EXPECT_FALSE(rig.game.state.quitRequested);
  EXPECT_FALSE(rig.game.state.rasterMeter);
  // Escape ends the loop after the rest of its frame, the counter included.
  const int16_t timer = rig.game.state.ufoTimer;
  rig.RunPasses(100);
  EXPECT_TRUE(rig.game.state.quitRequested);
  EXPECT_EQ(rig.game.state.ufoTimer, timer + 1);
  EXPECT_EQ(rig.observer.passes, 1);
}

// Looks at entry 0 from inside the frame: the cannon step runs in the middle of the work.
class PeekingGame : public RecordingGame {
 public:
  PeekingGame(Machine& m, HeadlessMachine& h) : RecordingGame(m), hm(h) {}
  void MoveCannon() override { seen = hm.Palette()[0]; }
  HeadlessMachine& hm;
  HeadlessMachine::Rgb seen{};
};

TEST(FrameLoop, RasterMeterLightsEntryZeroDuringTheFramesWork) {
  HeadlessMachine hm;
  OnePass observer;
  Machine m = hm.AsMachine(&observer);
  PeekingGame game(m, hm);
  game.StartUp();
  game.state.rasterMeter = true;
  EXPECT_THROW(game.RunFrameLoop(), PowerCut);
  EXPECT_EQ(game.seen, (HeadlessMachine::Rgb{32, 16, 16}));
  EXPECT_EQ(hm.Palette()[0], (HeadlessMachine::Rgb{0, 0, 0}));
}

TEST(WaveClearing, EndsTwoHundredFramesLaterOnceNothingIsInTheWay) {
  const struct {
    const char* what;
    int bombUntil;    // a bomb in flight lands in this clearing frame
    int expectedEnd;  // the clearing frame in which the wave ends
  } cases[] = {{"nothing in the way", 0, 201}, {"a bomb landing in clearing frame 230", 230, 230}};
  for (const auto& c : cases) {
    LoopRig rig;
    GameState& s = rig.game.state;
    s.waveClearing = true;
    s.waveClearFrames = 0;
    s.cannonX = 100;
    s.cannonY = 183;
    rig.game.screen.FillBox(100, 183, 114, 190, 255);
    int frames = 0;
    while (!s.waveCleared && frames < 1000) {
      s.bombsActive = frames + 1 < c.bombUntil ? 1 : 0;
      rig.RunPasses(1);
      ++frames;
    }
    EXPECT_EQ(frames, c.expectedEnd) << c.what;
    EXPECT_EQ(s.waveClearFrames, c.expectedEnd) << c.what;
    EXPECT_FALSE(s.waveClearing);
    EXPECT_EQ(rig.hm.PixelAt(107, 186), 245) << "the cannon is erased";
    EXPECT_TRUE(rig.RunPasses(1).empty()) << "the loop returns at its next test";
  }
}

}  // namespace
}  // namespace rowfall
