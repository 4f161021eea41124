// Invader bombs: dropped from the slot the march moved last when nothing of the formation
// stands below it, falling one or two pixels a frame, and ended by the ground, a shield or
// the cannon, as found by reading the two pixels under their outer columns.
#include "game/game.h"
#include "machine/numbers.h"

namespace rowfall {

void Game::DropBomb() {
  GameState& s = state;
  // The chance is drawn every time, also when every bomb slot is already in flight.
  const float r = NextRandom();
  if (!(s.bombLimit > s.bombsActive && Single(r) * 100 > s.bombThreshold)) return;
  for (int j = s.marchCursor - 11; j >= 1; j -= 11) {
    if (s.invaderAlive[static_cast<size_t>(j)]) return;
  }
  size_t j = 1;
  while (j < kBombSlots && s.bombActive[j]) ++j;
  const auto cursor = static_cast<size_t>(s.marchCursor);
  s.bombX[j] = static_cast<int16_t>(s.invaderX[cursor] + 5);
  s.bombY[j] = static_cast<int16_t>(s.invaderY[cursor] + 8);
  s.bombActive[j] = true;
  s.bombKind[j] = Single(NextRandom()) * 100 > 85 ? 1 : 0;
  ++s.bombsActive;
}

void Game::MoveBombs() {
  GameState& s = state;
  const GameConfig& c = config;
  const int16_t limit = s.bombLimit;
  for (size_t i = 1; i <= static_cast<size_t>(limit); ++i) {
    if (!s.bombActive[i]) continue;
    int16_t& x = s.bombX[i];
    int16_t& y = s.bombY[i];
    EraseBox(x, y, bombW, c.bombH);
    y = static_cast<int16_t>(y + (s.bombKind[i] == 0 ? 1 : 2));
    // The middle column is not probed.
    const int16_t left = screen.ReadPixel(x, static_cast<int16_t>(y + 5));
    const int16_t right =
        screen.ReadPixel(static_cast<int16_t>(x + 2), static_cast<int16_t>(y + 5));
    const auto end = [&] {
      s.bombActive[i] = false;
      --s.bombsActive;
    };
    if (y > 194) {
      end();
    } else if (left == c.colShield || right == c.colShield) {
      ErodeShield(x, static_cast<int16_t>(y + 7));
      end();
    } else if (left == c.colCannon || right == c.colCannon) {
      end();
      DrawLifeIcon(s.lives, false);
      EraseCannon();
      fm.NoteOff(c.voiceMarch);
      s.cannonExploding = true;
      s.cannonExplosionFrame = 0;
    } else {
      screen.PutImage(x, y, images.bombImages, s.bombKind[i]);
    }
  }
}

}  // namespace rowfall
