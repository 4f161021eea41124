// The mystery ship: launched when its timer has counted 1750 frames, crossing the top one
// pixel every second frame with a falling siren, and shown as its points after a hit.
#include <cmath>
#include <string>

#include "game/game.h"
#include "machine/numbers.h"

namespace rowfall {
namespace {

constexpr int16_t kUfoLaunchFrames = 1750;
constexpr int16_t kSirenTop = 514;
constexpr int16_t kSirenBottom = 432;

}  // namespace

void Game::LaunchUfo() {
  GameState& s = state;
  // An equality test: a count that passes 1750 with too few invaders left brings no ship
  // until the 16-bit count comes round again.
  if (s.ufoActive || s.ufoExploding || s.ufoTimer != kUfoLaunchFrames || s.invadersLeft <= 9) {
    return;
  }
  const int16_t left = config.playLeft;
  const auto right = static_cast<int16_t>(config.playLeft + config.playWidth - config.ufoW);
  if (NextRandom() > 0.5f) {
    s.ufoX = left;
    s.ufoDX = 1;
  } else {
    s.ufoX = right;
    s.ufoDX = -1;
  }
  s.ufoSirenPitch = kSirenTop;
  s.ufoMoveCountdown = 1;
  s.ufoActive = true;
  s.ufoCount = Wrap16(s.ufoCount + 1);
}

void Game::MoveUfo() {
  GameState& s = state;
  const GameConfig& c = config;
  if (--s.ufoMoveCountdown != 0) return;
  EraseBox(s.ufoX, c.ufoY, c.ufoW, c.ufoH);
  s.ufoX = static_cast<int16_t>(s.ufoX + s.ufoDX);
  if (s.ufoX > c.playLeft + c.playWidth - c.ufoW || s.ufoX < c.playLeft) {
    fm.NoteOff(c.voiceUfo);
    s.ufoActive = false;
    s.ufoTimer = 0;
    return;
  }
  screen.PutImage(s.ufoX, c.ufoY, images.ufoImage, 0);
  s.ufoSirenPitch = static_cast<int16_t>(s.ufoSirenPitch - 15);
  if (s.ufoSirenPitch < kSirenBottom) s.ufoSirenPitch = kSirenTop;
  fm.NoteOn(c.voiceUfo, 5, s.ufoSirenPitch);
  s.ufoMoveCountdown = 2;
}

void Game::HitUfo() {
  GameState& s = state;
  const GameConfig& c = config;
  EraseBox(s.ufoX, c.ufoY, c.ufoW, c.ufoH);
  // The first ship of a wave pays 300 to the 23rd shot of the wave; a later one to the 15th
  // shot since the last ship was hit.
  if ((s.shotsFired == 23 && s.ufoCount == 1) || (s.shotsFired == 15 && s.ufoCount >= 2)) {
    s.ufoPoints = 300;
  } else {
    s.ufoPoints =
        static_cast<int16_t>(50 * static_cast<int>(std::floor(3 * Single(NextRandom()) + 1)));
  }
  DrawText(static_cast<int16_t>(s.ufoX - c.playLeft), c.ufoY, std::to_string(s.ufoPoints));
  AddScore(s.ufoPoints);
  s.ufoActive = false;
  s.ufoExploding = true;
  s.ufoExplosionTimer = 120;
  s.ufoSirenPitch = kSirenBottom;
  s.shotActive = false;
  s.shotsFired = 0;
}

void Game::StepUfoExplosion() {
  GameState& s = state;
  const GameConfig& c = config;
  --s.ufoExplosionTimer;
  if (s.ufoExplosionTimer == 0) {
    // One box for every points text, "50" or "150".
    EraseBox(s.ufoX, c.ufoY, 25, 10);
    fm.NoteOff(c.voiceUfo);
    s.ufoTimer = 0;
    s.ufoExploding = false;
    return;
  }
  s.ufoSirenPitch = static_cast<int16_t>(s.ufoSirenPitch + 4);
  if (s.ufoSirenPitch > kSirenTop) s.ufoSirenPitch = kSirenBottom;
  fm.NoteOn(c.voiceUfo, 4, s.ufoSirenPitch);
}

}  // namespace rowfall
