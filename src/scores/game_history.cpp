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

GameHistory::GameHistory(ScoreStore& store, Clocks clocks, TableTrust* trust)
    : store_(store), clocks_(std::move(clocks)) {
  if (trust == nullptr) ownTrust_ = std::make_unique<TableTrust>(store_);
  trust_ = trust != nullptr ? trust : ownTrust_.get();
}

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
  const std::string text = run_ + "at " +
                           replay::DescribePosition(replay::FramePosition::GameEnd(game)) +
                           " stop\n" + PlayTimeNote(played);
  std::string error;
  if (!files::ReplaceFile(path, text, 0644, &error)) {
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
  if (onProved) onProved(name_, text, *proved);
  // What the table says of the game is what its proof found.
  ScoreEntry entry = EntryOf(name_, *proved);
  entry.playSeconds = played;
  std::vector<ScoreEntry> table;
  std::vector<std::string> warnings;
  const bool entered = EnterProved(store_, *trust_, entry, &table, &warnings, &error);
  for (const std::string& warning : warnings) Say(warning);
  if (!entered) {
    std::string why;
    Say("cannot enter the score " + std::to_string(score) + " now: " + error +
        (store_.MarkUnentered(name_, &why) ? "; the game is kept and entered at the next start"
                                           : "; " + why));
    return;
  }
  if (onTable) onTable(table);
}

ScoreEntry EntryOf(const std::string& name, const ProvedGame& proved) {
  ScoreEntry entry;
  entry.score = proved.score;
  entry.level = proved.level;
  entry.wavesCleared = proved.wavesCleared;
  entry.when = WhenFromFileName(name);
  entry.playSeconds = proved.playSeconds.value_or(0);
  entry.recording = name;
  return entry;
}

bool EnterProved(ScoreStore& store, TableTrust& trust, const ScoreEntry& entry,
                 std::vector<ScoreEntry>* written, std::vector<std::string>* warnings,
                 std::string* error) {
  // The table's lines are proved before the lock is taken; under it, only a line that another
  // program entered meanwhile is proved.
  trust.Standing(LoadTable(store.tablePath()).entries, warnings);
  return store.Enter(entry, trust.AsVetting(), written, warnings, error);
}

void EnterUnentered(ScoreStore& store, TableTrust& trust, std::vector<std::string>* warnings) {
  for (const std::string& name : store.Unentered()) {
    std::string reason;
    const std::optional<ProvedGame> proved = ProveRecordingFile(store.GamePath(name), &reason);
    if (!proved) {
      warnings->push_back(store.GamePath(name) + " is not entered: " + reason);
      store.Entered(name);
      continue;
    }
    std::string error;
    if (EnterProved(store, trust, EntryOf(name, *proved), nullptr, warnings, &error)) {
      store.Entered(name);
    } else {
      warnings->push_back("cannot enter the score " + std::to_string(proved->score) + " of " +
                          store.GamePath(name) + " yet: " + error);
    }
  }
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
        // The clock's zero point means nothing; only the difference of two readings does. Setting
        // the system's time during a game does not change its length.
        return duration<double>(steady_clock::now().time_since_epoch()).count();
      }};
}

}  // namespace rowfall::scores
