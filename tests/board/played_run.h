// Runs played on the headless machine from a chosen clock and recorded as the window records
// them, for the game of the day's tests: its clock is only known once the board gives it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "machine/keyboard_bits.h"
#include "replay/recorder.h"

namespace rowfall::board::testing {

// Two games from `clock`, each a step out from behind the shield of `stepOut` frames and a
// shot every `shotEvery` frames for a while, then standing still until it is over; Escape
// then ends the program. The recording of the whole run.
inline std::string PlayedRunOnce(const ClockReading& clock, int shotEvery, int stepOut) {
  HeadlessMachine hm(clock);
  replay::RecordingText text;
  replay::Recorder recorder(text, "test");
  std::string error;
  EXPECT_TRUE(recorder.Begin(&error)) << error;
  recorder.Wrap(hm, hm, hm);
  Machine machine{hm, recorder, recorder, hm, &recorder};
  auto game = std::make_unique<Game>(machine);
  recorder.Watch(*game);
  hm.maxRefreshes = 400'000;
  hm.onRefreshBegin = [&](uint64_t refresh) {
    const RunProgress& p = game->Progress();
    if (p.game == 0) {
      if (refresh % 50 == 0) hm.TypeChar(p.gamesStarted < 2 ? 13 : kEscapeCode);
      return;
    }
    const int f = p.wave == 1 ? p.frame : 1000;
    hm.Hold(f >= 1 && f <= stepOut                                    ? kAlt
            : f > stepOut && f < 300 && f % shotEvery < shotEvery / 3 ? kShiftRight
                                                                      : 0);
  };
  try {
    game->RunProgram();
  } catch (const PowerCut&) {
    ADD_FAILURE() << "the program did not leave";
  }
  recorder.Finish();
  return text.Whole();
}

// As PlayedRunOnce, stepping out further until the first game scores: the day's clock comes
// from a secret each new database makes, so a run that scores nothing can come from any
// clock, and a game that scored nothing cannot claim a name.
inline std::string PlayedRun(const ClockReading& clock, int shotEvery = 30) {
  std::string run;
  for (int stepOut = 20; stepOut <= 60; stepOut += 8) {
    run = PlayedRunOnce(clock, shotEvery, stepOut);
    const size_t end = run.find("at game 1 end expect score=");
    if (end != std::string::npos && run.compare(end + 27, 2, "0 ") != 0) return run;
  }
  ADD_FAILURE() << "no run from " << clock.hours << ":" << clock.minutes << " scored";
  return run;
}

// The run's recording up to game `game`'s end, stopping there: what a board proves as that
// game of the run.
inline std::string UpToGameEnd(const std::string& run, int game) {
  const size_t end = run.find("at game " + std::to_string(game) + " end expect");
  EXPECT_NE(end, std::string::npos) << "game " << game << " never ended";
  return run.substr(0, run.find('\n', end) + 1) + "at game " + std::to_string(game) + " end stop\n";
}

}  // namespace rowfall::board::testing
