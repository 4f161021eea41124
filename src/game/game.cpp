/*
 * Ties the game to one machine and gives its rules shared helpers for time, erasing and observer
 * events.
 */
#include "game/game.h"

#include "machine/time_of_day.h"

namespace rowfall {

Game::Game(Machine& machine) : screen(machine.display), fm(machine.fm), machine_(machine) {}

float Game::TimeOfDay() {
  return rowfall::TimeOfDay(machine_.clock);
}

void Game::EraseBox(int16_t x, int16_t y, int16_t w, int16_t h) {
  // Both corners are inclusive, hence the - 1: width 12 at x 20 ends at column 31.
  screen.FillBox(x, y, static_cast<int16_t>(x + w - 1), static_cast<int16_t>(y + h - 1),
                 config.colBackground);
}

void Game::Notify(void (RunObserver::*event)()) {
  if (machine_.observer != nullptr) (machine_.observer->*event)();
}

}  // namespace rowfall
