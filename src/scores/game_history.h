// Every game played, kept: a recorder of its own writes the run into this sink, and each game
// gets a file of its own in the games folder, holding that game alone: a start line with what
// the games before it left (the random numbers, the last score, the raster meter, a ship's
// points still showing, the chip's pitches), the key that started it and its own lines. When
// a game ends its file is finished, replayed on the headless machine, and its score entered
// in the table if the replay proves it.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "machine/machine.h"
#include "replay/recorder.h"
#include "scores/proof.h"
#include "scores/score_file.h"
#include "scores/table_trust.h"

namespace rowfall::scores {

class GameHistory final : public replay::RecordingSink, public RunObserver {
 public:
  // What the history needs of the world: the local date and time as a game file names it
  // ("2026-12-21-14-05-09") and a steady count of seconds.
  struct Clocks {
    std::function<std::string()> dateTime;
    std::function<double()> seconds;
  };
  // `trust` judges the table's lines at each entry (one of the history's own when null), so
  // that a line found wanting is told once however often the table is read.
  GameHistory(ScoreStore& store, Clocks clocks, TableTrust* trust = nullptr);

  // The game whose state ends each game's entry; set before the program runs.
  void Watch(const Game& game) { game_ = &game; }

  // Told every line on the way: the sink of a recorder.
  bool Write(std::string_view text, std::string_view provisionalEnd, std::string* error) override;

  void OnGameStarted() override;
  void OnGameEnded() override;

  // Told each thing worth a line on standard error: a recording that does not prove its
  // score, a file that cannot be written.
  std::function<void(const std::string&)> say;
  // Told the table after each entry.
  std::function<void(const std::vector<ScoreEntry>&)> onTable;
  // Told each game whose file is finished and whose replay proves its score: the file's name in
  // the games folder, its text and what the proof found; whether or not the table can take it
  // now.
  std::function<void(const std::string& name, const std::string& recording, const ProvedGame&)>
      onProved;

 private:
  void Say(const std::string& message) const {
    if (say) say(message);
  }
  // The game's file cannot be written: said, and the file removed.
  void Drop(const std::string& error);

  ScoreStore& store_;
  Clocks clocks_;
  std::unique_ptr<TableTrust> ownTrust_;
  TableTrust* trust_ = nullptr;
  const Game* game_ = nullptr;
  // The run from the start of the last game kept (from the program's start before the first),
  // as written for good: what the next game's start line is found from.
  std::string run_;
  // The game being played: its file, while it can be written.
  std::string name_;
  std::unique_ptr<replay::RecordingFile> file_;
  double startSeconds_ = 0;
  bool playing_ = false;
};

// The table's entry of the game file `name`, from its proof.
ScoreEntry EntryOf(const std::string& name, const ProvedGame& proved);

// Enters a proved game's entry: the table as it stands is judged by `trust` first, outside the
// lock, and only the lines that stand are written again.
bool EnterProved(ScoreStore& store, TableTrust& trust, const ScoreEntry& entry,
                 std::vector<ScoreEntry>* written, std::vector<std::string>* warnings,
                 std::string* error);

// Enters the games marked as not entered when they ended (ScoreStore::MarkUnentered), each
// proved again; a game that still cannot be entered keeps its mark for the next start.
void EnterUnentered(ScoreStore& store, TableTrust& trust, std::vector<std::string>* warnings);

// The local date and time now, as a game file names it, and a steady clock in seconds.
GameHistory::Clocks SystemClocks();

}  // namespace rowfall::scores
