#include "game/game.h"

#include "machine/time_of_day.h"

namespace rowfall {

Game::Game(Machine& machine) : screen(machine.display), fm(machine.fm), machine_(machine) {}

float Game::TimeOfDay() {
  return rowfall::TimeOfDay(machine_.clock);
}

void Game::Notify(void (RunObserver::*event)()) {
  if (machine_.observer != nullptr) (machine_.observer->*event)();
}

}  // namespace rowfall
