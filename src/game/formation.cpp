// The formation: 55 invaders that march one per frame, reverse and descend at the sides, and
// end the game when they reach the cannon's row.
#include "game/game.h"

namespace rowfall {

void Game::LayOutFormation() {
  GameState& s = state;
  for (int row = 0; row <= 4; ++row) {
    for (int column = 0; column <= 10; ++column) {
      const auto slot = static_cast<size_t>(1 + 11 * row + column);
      s.invaderX[slot] = static_cast<int16_t>(16 * column + config.cannonMinX + config.cannonW);
      s.invaderY[slot] =
          static_cast<int16_t>(s.cannonY - 14 * (6 - s.level) - 14 * row - config.invaderH - 2);
      s.invaderAlive[slot] = true;
    }
  }
  s.invadersLeft = 55;
  s.marchCursor = 0;
  s.animFrame = 0;
  s.marchDX = 2;
  s.marchState = MarchState::Marching;
  s.marchNoteIndex = 0;
  s.marchTempo = 12;
  s.marchCountdown = 1;
  s.marchNoteSounding = true;
}

void Game::StepFormation() {
  GameState& s = state;
  const GameConfig& c = config;
  // The cursor's wrap begins a new pass: a new animation frame, and the march state moves on
  // from an edge touch to a descent, and from a descent to the reversed march.
  const auto advance = [&s] {
    ++s.marchCursor;
    if (s.marchCursor != 56) return;
    s.marchCursor = 1;
    s.animFrame = static_cast<int16_t>(1 - s.animFrame);
    if (s.marchState == MarchState::EdgeReached) {
      s.marchState = MarchState::Descending;
    } else if (s.marchState == MarchState::Descending) {
      s.marchState = MarchState::Marching;
      s.marchDX = static_cast<int16_t>(-s.marchDX);
    }
  };
  advance();
  // At least one invader is alive whenever the march steps: every kill freezes it, and the
  // last kill starts the wave's clearing before the march could run again. The bound only
  // keeps a broken caller from hanging the program.
  for (int skipped = 0; !s.invaderAlive[static_cast<size_t>(s.marchCursor)]; ++skipped) {
    if (skipped == kFormationSlots) return;
    advance();
  }

  const auto slot = static_cast<size_t>(s.marchCursor);
  int16_t& x = s.invaderX[slot];
  int16_t& y = s.invaderY[slot];
  EraseBox(x, y, c.invaderW, c.invaderH);
  if (s.marchState == MarchState::Descending) {
    y = static_cast<int16_t>(y + c.descentStep);
    if (y > s.cannonY - c.invaderH) {
      // The formation has reached the cannon's row: this explosion takes the last life.
      s.lives = 1;
      EraseCannon();
      s.cannonExploding = true;
      s.cannonExplosionFrame = 0;
    }
  } else {
    x = static_cast<int16_t>(x + s.marchDX);
    if (x <= c.cannonMinX - c.invaderW || x >= c.cannonW + c.cannonMaxX)
      s.marchState = MarchState::EdgeReached;
  }

  // Upper band all white, boundary band split at the sprite's fifth row, lower band all green.
  const int image = 4 * (s.marchCursor - 1) + 2 * s.animFrame;
  if (y < c.shieldTop - c.invaderH) {
    screen.PutImage(x, y, images.invaderImages, image);
  } else if (y < c.shieldTop) {
    screen.PutImage(x, y, images.invaderImages, image + 1);
  } else {
    screen.PutImage(x, y, images.invaderLowImages, image);
  }
}

}  // namespace rowfall
