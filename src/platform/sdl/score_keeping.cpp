/*
 * Finds the store's folders, loads the table of best scores and turns it into text or a
 * recording's path. LoadBestScores returns only the entries that pass the trust check, and places
 * are counted from 1 in the order of the list given, so ScoresText and BestRecordingPath agree on
 * a place only when given the same list.
 */
#include "platform/sdl/score_keeping.h"

#include <cstdio>
#include <cstdlib>

#include "platform/sdl/config/xdg_folders.h"
#include "scores/game_history.h"
#include "scores/proof.h"

namespace rowfall {

std::optional<scores::ScoreStore> ScoreStoreFor(const char* xdgDataHome, const char* xdgStateHome,
                                                const char* home) {
  const std::optional<std::string> data = XdgBaseFolder(xdgDataHome, home, ".local/share");
  const std::optional<std::string> state = XdgBaseFolder(xdgStateHome, home, ".local/state");
  // One folder alone is not enough, for the store needs both the table's and the games'.
  if (!data || !state) return std::nullopt;
  return scores::ScoreStore(*data + "/rowfall/scores", *state + "/rowfall/games");
}

std::optional<scores::ScoreStore> OpenScoreStore(std::string* error) {
  std::optional<scores::ScoreStore> store = ScoreStoreFor(
      std::getenv("XDG_DATA_HOME"), std::getenv("XDG_STATE_HOME"), std::getenv("HOME"));
  if (!store) *error = "neither XDG_DATA_HOME and XDG_STATE_HOME nor HOME name a folder for them";
  return store;
}

std::vector<scores::ScoreEntry> LoadBestScores(
    scores::ScoreStore& store, scores::TableTrust& trust, bool enter,
    const std::function<void(const std::string&)>& warn) {
  std::vector<std::string> warnings;
  std::string error;
  if (enter) {
    const auto prove = [&store](const std::string& name,
                                std::string* reason) -> std::optional<scores::ScoreEntry> {
      const std::optional<scores::ProvedGame> proved =
          scores::ProveRecordingFile(store.GamePath(name), reason);
      if (!proved) return std::nullopt;
      return scores::EntryOf(name, *proved);
    };
    // Rebuilding and entering both come before LoadTable, so that the table read below includes
    // what they wrote. A failed rebuild is only a warning, and loading goes on.
    if (!store.RebuildIfMissing(prove, &warnings, &error)) {
      warnings.push_back("cannot make the table of best scores again: " + error);
    }
    scores::EnterUnentered(store, trust, &warnings);
  }
  scores::LoadedTable table = scores::LoadTable(store.tablePath());
  warnings.insert(warnings.end(), table.warnings.begin(), table.warnings.end());
  const std::vector<scores::ScoreEntry> standing = trust.Standing(table.entries, &warnings);
  // Warnings are gathered first and told in the order of the steps, those of the trust check last.
  for (const std::string& warning : warnings) warn(warning);
  return standing;
}

std::string ScoresText(const scores::ScoreStore& store,
                       const std::vector<scores::ScoreEntry>& table) {
  if (table.empty()) return "No scores yet (" + store.tablePath() + ").\n";
  std::string text = "The best scores (" + store.tablePath() + "):\n";
  int place = 0;
  for (const scores::ScoreEntry& e : table) {
    char line[128];
    // A line longer than 127 characters is cut by snprintf; the path is added outside the buffer,
    // so it is never cut.
    std::snprintf(line, sizeof line, "%2d. %7d  level %d  %d wave%s cleared  %s  %s played  ",
                  ++place, e.score, e.level, e.wavesCleared, e.wavesCleared == 1 ? "" : "s",
                  e.when.c_str(), scores::PlayTimeText(e.playSeconds).c_str());
    text += line + store.GamePath(e.recording) + "\n";
  }
  return text;
}

std::optional<std::string> BestRecordingPath(const scores::ScoreStore& store,
                                             const std::vector<scores::ScoreEntry>& table,
                                             int place, std::string* error) {
  // Place 0 would pass the size test alone and then wrap round as an index, so it is refused
  // first. With 3 entries, places 1 to 3 become indices 0 to 2, and an empty table refuses every
  // place.
  if (place < 1 || static_cast<size_t>(place) > table.size()) {
    *error = table.empty() ? "the table of best scores is empty"
                           : "the table of best scores has " + std::to_string(table.size()) +
                                 " entr" + (table.size() == 1 ? "y" : "ies");
    return std::nullopt;
  }
  return store.GamePath(table[static_cast<size_t>(place) - 1].recording);
}

}  // namespace rowfall
