// Games played on the headless machine into the history, for the tests of the kept games and
// of the table: the fixture both share.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "headless/headless_machine.h"
#include "machine/keyboard_bits.h"
#include "machine/run_observers.h"
#include "replay/recorder.h"
#include "scores/game_history.h"
#include "test_files.h"

namespace rowfall::scores {

inline std::string FreshFolder(const std::string& name) {
  return test_support::FreshFolder("history", name);
}

inline std::string Read(const std::string& path) {
  return test_support::ReadText(path);
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
}

struct Played {
  std::vector<int> scores;                      // each game's, as the game had it at its end
  std::vector<std::vector<ScoreEntry>> tables;  // the table after each game
  std::vector<std::string> said;
  // Each game the history told proved: its file's name and text, and the score proved.
  struct Proved {
    std::string name, text;
    int score = 0;
  };
  std::vector<Proved> proved;
};

// Two games on the headless machine, each a step out from behind the shield and a shot every
// 30 frames: the first then stands still until it is over, Escape ends the second (and the
// program) in its frame 150. The history's clock gives both games one second.
inline Played PlayTwoGames(ScoreStore& store) {
  HeadlessMachine hm(ClockReading{6, 15, 58, 0});
  double seconds = 0;
  GameHistory history(store, GameHistory::Clocks{[] { return std::string("2026-12-21-14-05-09"); },
                                                 [&seconds] { return seconds += 40; }});
  replay::Recorder recorder(history, "test");
  std::string error;
  EXPECT_TRUE(recorder.Begin(&error)) << error;
  recorder.Wrap(hm, hm, hm);
  // The history hears each event after its recorder, as in the window.
  RunObservers events{&recorder, &history};
  Machine machine{hm, recorder, recorder, hm, &events};
  auto game = std::make_unique<Game>(machine);
  recorder.Watch(*game);
  history.Watch(*game);
  Played played;
  history.say = [&](const std::string& line) { played.said.push_back(line); };
  history.onTable = [&](const std::vector<ScoreEntry>& table) {
    played.scores.push_back(game->state.score);
    played.tables.push_back(table);
  };
  history.onProved = [&](const std::string& name, const std::string& text, const ProvedGame& p) {
    played.proved.push_back({name, text, p.score});
  };
  hm.maxRefreshes = 200'000;
  hm.onRefreshBegin = [&](uint64_t refresh) {
    const RunProgress& p = game->Progress();
    if (p.game == 0) {
      if (refresh % 50 == 0 && p.gamesStarted < 2) hm.TypeChar(13);
      return;
    }
    const int f = p.wave == 1 ? p.frame : 1000;
    hm.Hold(f >= 1 && f <= 20 ? kAlt : f > 20 && f < 300 && f % 30 < 10 ? kShiftRight : 0);
    if (p.game == 2 && f == 150) hm.TypeChar(kEscapeCode);
  };
  try {
    game->RunProgram();
  } catch (const PowerCut&) {
    ADD_FAILURE() << "the program did not leave";
  }
  recorder.Finish();
  return played;
}

}  // namespace rowfall::scores
