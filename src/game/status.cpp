// The score with its single extra cannon at 1000, the four-digit score display, the life
// icons and the ground line.
#include <cstdlib>
#include <string>

#include "display/text.h"
#include "game/game.h"
#include "machine/numbers.h"

namespace rowfall {
namespace {

// Icons from the eighth on would start at column 318 or beyond, off the surface.
constexpr int16_t kLastLifeIcon = 7;

}  // namespace

void Game::AddScore(int16_t points) {
  GameState& s = state;
  s.score = Wrap16(s.score + points);
  // Compared with the new score: true when the score crossed 1000 with this addition, and
  // again after each wrap of the 16-bit score.
  if (s.score >= 1000 && s.score < points + 1000) {
    ++s.lives;
    // While the cannon explodes its own icon is already hidden and its life not yet taken:
    // the new cannon's icon goes where the row's last icon belongs.
    DrawLifeIcon(s.cannonExploding ? static_cast<int16_t>(s.lives - 1) : s.lives, true);
  }
  DrawScore();
}

void Game::DrawScore() {
  const std::string digits = "000" + std::to_string(std::abs(static_cast<int>(state.score)));
  DrawText(0, 9, std::string_view(digits).substr(digits.size() - 4));
}

void Game::DrawLifeIcon(int16_t n, bool show) {
  if (n < 1 || n > kLastLifeIcon) return;
  const GameConfig& c = config;
  const float column = static_cast<float>(c.playLeft + 128) +
                       static_cast<float>(n - 1) * static_cast<float>(c.cannonW) * 1.5f;
  const int16_t x = RoundToInt16(column);
  if (show) {
    screen.PutImage(x, 12, images.cannonImage, 0);
  } else {
    // One column and one row more than the icon.
    EraseBox(x, 12, static_cast<int16_t>(c.cannonW + 1), static_cast<int16_t>(c.cannonH + 1));
  }
}

void Game::DrawGroundLine() {
  const GameConfig& c = config;
  screen.DrawLine(c.playLeft, 199, static_cast<int16_t>(c.playLeft + c.playWidth - 1), 199,
                  c.colGround);
}

void Game::DrawText(int16_t x, int16_t y, std::string_view text) {
  rowfall::DrawText(screen, images, config, x, y, text);
}

}  // namespace rowfall
