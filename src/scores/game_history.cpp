#include "scores/game_history.h"

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <ctime>

#include "files/whole_file.h"
#include "replay/files.h"
#include "replay/kept_game.h"
#include "replay/messages.h"
#include "scores/proof.h"

namespace rowfall::scores {

GameHistory::GameHistory(ScoreStore& store, Clocks clocks)
    : store_(store), clocks_(std::move(clocks)) {}

bool GameHistory::Write(std::string_view text, std::string_view provisionalEnd,
                        std::string* /*error*/) {
  run_.append(text);
  if (file_ != nullptr) {
    std::string error;
    if (!file_->Write(text, provisionalEnd, &error)) Drop(error);
  }
  // The history's failures are its own: the run's recording goes on for the next game.
  return true;
}

void GameHistory::OnGameStarted() {
  playing_ = true;
  wavesCleared_ = 0;
  startSeconds_ = clocks_.seconds();
  file_.reset();
  std::string error;
  // The game's own recording: what the games before it left, in a start line, then the key
  // that started it. The run before it is played again for that, from the last game's start.
  std::optional<std::string> kept =
      game_ != nullptr ? replay::KeptGameText(run_, game_->Progress().game, &error) : std::nullopt;
  if (!kept) {
    Say("cannot keep the game: " + error);
    return;
  }
  const std::optional<std::string> name = store_.CreateGameFile(clocks_.dateTime(), &error);
  if (!name) {
    Say("cannot keep the game: " + error);
    return;
  }
  name_ = *name;
  run_ = std::move(*kept);
  file_ = replay::RecordingFile::Create(store_.GamePath(name_), &error);
  if (file_ == nullptr || !file_->Commit(&error) || !file_->Write(run_, "", &error)) Drop(error);
}

void GameHistory::Drop(const std::string& error) {
  Say("cannot write the game's recording " + store_.GamePath(name_) + ": " + error +
      "; this game is not kept");
  file_.reset();
  // A game that is not kept leaves nothing behind: a part of it would be warned about at every
  // rebuild of the table, and proves nothing.
  ::unlink(store_.GamePath(name_).c_str());
}

void GameHistory::AfterFramePass() {
  if (game_ != nullptr && game_->state.waveCleared) ++wavesCleared_;
}

void GameHistory::OnGameEnded() {
  if (!playing_ || game_ == nullptr) return;
  playing_ = false;
  if (file_ == nullptr) return;
  file_.reset();
  const int game = game_->Progress().game;
  const int played =
      static_cast<int>(std::lround(std::max(0.0, clocks_.seconds() - startSeconds_)));
  // The game's file ends where the game did, and says how long it lasted.
  const std::string path = store_.GamePath(name_);
  std::string error;
  if (!files::ReplaceFile(path,
                          run_ + "at " +
                              replay::DescribePosition(replay::FramePosition::GameEnd(game)) +
                              " stop\n" + PlayTimeNote(played),
                          0644, &error)) {
    Drop(error);
    return;
  }
  std::string reason;
  const std::optional<ProvedGame> proved = ProveRecordingFile(path, &reason);
  const int score = game_->state.score;
  if (!proved || proved->score != score) {
    if (proved) reason = "its replay scores " + std::to_string(proved->score);
    Say("the score " + std::to_string(score) + " is not entered: the recording " + path +
        " does not prove it (" + reason + ")");
    return;
  }
  ScoreEntry entry;
  entry.score = score;
  entry.level = game_->state.level;
  entry.wavesCleared = wavesCleared_;
  entry.when = WhenFromFileName(name_);
  entry.playSeconds = played;
  entry.recording = name_;
  std::vector<ScoreEntry> table;
  std::vector<std::string> warnings;
  const bool entered = store_.Enter(entry, &table, &warnings, &error);
  for (const std::string& warning : warnings) Say(warning);
  if (!entered) {
    Say("cannot enter the score " + std::to_string(score) + ": " + error);
    return;
  }
  if (onTable) onTable(table);
}

GameHistory::Clocks SystemClocks() {
  return GameHistory::Clocks{
      [] {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        char text[32];
        std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &local);
        return std::string(text);
      },
      [] {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
      }};
}

}  // namespace rowfall::scores
