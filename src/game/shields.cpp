// The shields: only pixels of the shield colour on the surface, put whole at a wave's start
// and worn away by random 35-pixel splatters read from two tables filled at start-up.
#include "game/game.h"
#include "machine/numbers.h"

namespace rowfall {

void Game::BuildErosionTables() {
  // The draws alternate x, y, x, y; the rounding makes the extreme offsets half as likely.
  for (size_t i = 0; i < 256; ++i) {
    config.erosionDX[i] = RoundToInt16(Single(NextRandom()) * 4);
    config.erosionDY[i] = RoundToInt16(Single(NextRandom()) * 6);
  }
}

int16_t Game::ShieldColumn(int i) const {
  // Spaced over the cannon's travel with the single-precision 0.9, which is a little below
  // 0.9: 15 x 0.9 comes to 13.4999996, so the first shield stands at 63, not 64.
  const GameConfig& c = config;
  const long double inset = c.cannonW * Single(0.9f);
  const int32_t span =
      RoundNearestEven(c.cannonMaxX + (c.cannonW - inset) - (c.cannonMinX + inset));
  const int32_t spacing = RoundNearestEven((span - 4 * c.shieldW) / Single(3.0f) + c.shieldW);
  return RoundToInt16(c.cannonMinX + inset + static_cast<long double>(spacing) * i);
}

void Game::DrawShields(bool show) {
  const GameConfig& c = config;
  for (int i = 0; i < 4; ++i) {
    const int16_t x = ShieldColumn(i);
    if (show) {
      screen.PutImage(x, c.shieldTop, images.shieldImage, 0);
    } else {
      EraseBox(x, c.shieldTop, c.shieldW, c.shieldH);
    }
  }
}

void Game::ErodeShield(int16_t x, int16_t y) {
  const int c = state.erosionCursor;
  // The y offset is read one entry further on than the x offset.
  for (int k = 1; k <= 35; ++k) {
    screen.SetPixel(static_cast<int16_t>(x - 2 + config.erosionDX[static_cast<size_t>(k + c)]),
                    static_cast<int16_t>(y - 4 + config.erosionDY[static_cast<size_t>(k + c + 1)]),
                    config.colBackground);
  }
  state.erosionCursor = static_cast<int16_t>(c + 20);
  if (state.erosionCursor > 219) state.erosionCursor = 0;
}

}  // namespace rowfall
