// One pass per display refresh: wait for the retrace, run the game's steps in their fixed
// order, each under its own guard, read one key and count the frame. Each step sees what the
// earlier steps of the same frame changed and nothing of the later ones.
#include "game/game.h"
#include "machine/numbers.h"

namespace rowfall {

void Game::RunFrameLoop() {
  GameState& s = state;
  for (;;) {
    if (s.waveCleared || s.gameOver || s.quitRequested) return;
    ++progress_.frame;
    Notify(&RunObserver::BeforeFramePass);
    screen.WaitRetrace();
    // The raster meter: the margins glow dull red while the frame's work runs.
    if (s.rasterMeter) screen.SetPaletteEntry(0, 32, 16, 16);

    if (s.invaderExplosionTimer == 0 && !s.cannonExploding && !s.waveClearing) StepFormation();
    StepMarchSound();
    if (!s.cannonExploding && !s.waveClearing) DropBomb();
    MoveBombs();
    if (!s.ufoActive && !s.ufoExploding) LaunchUfo();
    if (s.ufoActive) MoveUfo();
    if (s.ufoExploding) StepUfoExplosion();
    if (!s.cannonExploding) MoveCannon();
    if (s.shotActive) MoveShot();
    if (s.cannonExploding) StepCannonExplosion();
    if (s.invaderExplosionTimer != 0) StepInvaderExplosion();
    if (s.waveClearing) StepWaveClearing();

    if (s.rasterMeter) screen.SetPaletteEntry(0, 0, 0, 0);
    PollFrameKeys();
    s.ufoTimer = Wrap16(s.ufoTimer + 1);
    Notify(&RunObserver::AfterFramePass);
  }
}

void Game::StepWaveClearing() {
  GameState& s = state;
  s.waveClearFrames = Wrap16(s.waveClearFrames + 1);
  // The wave ends at least 200 frames after clearing began, and only once every bomb has
  // landed, the cannon explosion is over and the shot has ended.
  if (s.waveClearFrames > 200 && s.bombsActive == 0 && !s.cannonExploding && !s.shotActive) {
    EraseCannon();
    s.waveClearing = false;
    s.waveCleared = true;
  }
}

void Game::PollFrameKeys() {
  // One key per frame; keys typed faster wait in the queue for the following frames.
  const Key key = PollKey();
  if (key.IsChar(kEscapeCode)) state.quitRequested = true;
  if (key.IsChar(kEqualsCode)) state.rasterMeter = !state.rasterMeter;
}

}  // namespace rowfall
