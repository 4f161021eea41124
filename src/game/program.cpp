// The program's outer shape: start-up, the attract loop, games and their waves, the typed
// game-over text, the exit, and the one wait outside the frame loop.
#include <string_view>

#include "display/palette.h"
#include "display/sprites.h"
#include "game/game.h"
#include "machine/numbers.h"
#include "sound/voices.h"

namespace rowfall {

void Game::RunProgram() {
  StartUp();
  RunAttractLoop();
  ShutDown();
}

void Game::StartUp() {
  // The shift-state byte needs no preparation on this machine.
  random.SeedRandom(TimeOfDay());
  screen.SetGraphicsMode();
  SetGameConfig(config);
  SetFixedColours(screen, config);
  CreateImageSets(images);
  // No other random number may be drawn between the seed and the erosion tables.
  BuildErosionTables();
  config.voiceMarch = 1;
  config.voiceShot = 2;
  config.voiceInvaderHit = 3;
  config.voiceUfo = 4;
  config.voiceCannonHit = 5;
  InitSound(fm, data, config);
  BuildSprites(screen, images, data, config);
  state.rasterMeter = false;
  state.score = 0;
}

void Game::RunAttractLoop() {
  for (;;) {
    if (state.quitRequested) return;
    Notify(&RunObserver::OnAttractLoop);
    screen.ClearPlayfield(config.playLeft, config.playWidth, config.colBackground);
    // Keys typed during the last game, or during start-up, must not start the next one.
    FlushKeys();
    DrawText(0, 0, "SCORE");
    DrawScore();
    // "GAME OVER" is on the surface for two refreshes of every three; one key is read per
    // cycle, just after the text has been erased.
    Key key = Key::None();
    while (key.IsNone()) {
      screen.WaitRetrace();
      DrawText(88, 90, "GAME OVER");
      screen.WaitRetrace();
      screen.WaitRetrace();
      DrawText(88, 90, "         ");
      Notify(&RunObserver::BeforeAttractPoll);
      key = PollKey();
      state.quitRequested = key.IsChar(kEscapeCode);
    }
    if (!state.quitRequested) {
      StartNewGame();
      while (!state.gameOver && !state.quitRequested) {
        StartWave();
        RunFrameLoop();
        if (state.gameOver) TypeGameOver();
        if (state.waveCleared) EndWave();
      }
      Notify(&RunObserver::OnGameEnded);
    }
    progress_.game = progress_.wave = progress_.frame = 0;
  }
}

void Game::StartNewGame() {
  progress_.game = ++progress_.gamesStarted;
  progress_.wave = progress_.frame = 0;
  Notify(&RunObserver::OnGameStarted);

  state.score = 0;
  state.lives = 3;
  state.level = 1;
  state.erosionCursor = RoundToInt16(Single(NextRandom()) * 200);
  state.bombLimit = 12;
  state.bombThreshold = 95;
  state.gameOver = false;
  screen.ClearPlayfield(config.playLeft, config.playWidth, config.colBackground);
  DrawText(0, 0, "SCORE");
  DrawScore();
  DrawText(128, 0, "LIVES");
  for (int16_t i = 1; i <= state.lives; ++i) DrawLifeIcon(i, true);
}

void Game::StartWave() {
  ++progress_.wave;
  progress_.frame = 0;
  Notify(&RunObserver::OnWaveStarted);

  DrawGroundLine();
  if (state.level < 5) DrawShields(true);
  if (state.bombLimit < 20) ++state.bombLimit;
  if (state.bombThreshold > 80) --state.bombThreshold;
  state.cannonX = config.cannonMinX;
  state.cannonY = static_cast<int16_t>(199 - 2 * config.cannonH);
  state.fireReady = false;
  state.ufoActive = false;
  LayOutFormation();
  state.bombsActive = 0;
  for (int i = 1; i <= state.bombLimit; ++i) state.bombActive[static_cast<size_t>(i)] = false;
  state.waveClearing = false;
  Pause(0.6f);
  state.ufoTimer = 0;
  state.shotsFired = 0;
  state.ufoCount = 0;
}

void Game::TypeGameOver() {
  constexpr std::string_view t = "GAME OVER";
  for (size_t i = 1; i <= t.size(); ++i) {
    DrawText(static_cast<int16_t>(80 + 8 * static_cast<int>(i)), 36, t.substr(i - 1, 1));
    Pause(0.15f);
  }
  Pause(3.0f);
}

void Game::EndWave() {
  // A ship still flying when its wave ends would stand frozen on the screen, still worth
  // points, with its siren held into the next wave: take it away.
  if (state.ufoActive) {
    EraseBox(state.ufoX, config.ufoY, config.ufoW, config.ufoH);
    fm.NoteOff(config.voiceUfo);
    state.ufoActive = false;
  }
  DrawGroundLine();
  DrawShields(false);
  Pause(0.9f);
  ++state.level;
  if (state.level > 6) state.level = 6;
  state.waveCleared = false;
}

void Game::ShutDown() {
  for (int16_t voice = 1; voice <= 5; ++voice) fm.NoteOff(voice);
  fm.ResetFm();
}

void Game::FlushKeys() {
  while (!PollKey().IsNone()) {
  }
}

void Game::Pause(float seconds) {
  // A busy wait on the clock that takes one key per pass, so at least one key is taken even
  // when a quit is already requested.
  Notify(&RunObserver::OnPause);
  const double start = TimeOfDay();
  const double end = start + static_cast<double>(seconds);
  for (;;) {
    if (PollKey().IsChar(kEscapeCode)) state.quitRequested = true;
    double now = TimeOfDay();
    // The clock falls back to 0 at midnight; a pause across it still lasts its length.
    if (now < start) now += 86400.0;
    if (now > end || state.quitRequested) break;
  }
  Notify(&RunObserver::AfterPause);
}

}  // namespace rowfall
