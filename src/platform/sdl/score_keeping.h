// The window's side of the best scores: where the table and the games are, the table made
// again from the games when it is missing, --scores's text and --replay-best's recording.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scores/score_file.h"
#include "scores/table_trust.h"

namespace rowfall {

// The store at $XDG_DATA_HOME/rowfall/scores and $XDG_STATE_HOME/rowfall/games (by the XDG
// rules, under ~/.local/share and ~/.local/state by default), from the variables' values (null
// when unset); nullopt when they lead nowhere.
std::optional<scores::ScoreStore> ScoreStoreFor(const char* xdgDataHome, const char* xdgStateHome,
                                                const char* home);
// The same from the environment; nullopt and why when it names no place for them.
std::optional<scores::ScoreStore> OpenScoreStore(std::string* error);

// The table, made again from the games' recordings first when it is missing (each proved by
// its replay), and with the games that could not be entered when they ended entered now
// (`enter`); only the lines that `trust` lets stand. Each warning (a damaged line, a line
// whose recording is missing or proves nothing) is told to `warn`.
std::vector<scores::ScoreEntry> LoadBestScores(scores::ScoreStore& store, scores::TableTrust& trust,
                                               bool enter,
                                               const std::function<void(const std::string&)>& warn);

// What --scores prints: the table, each entry with its recording's path.
std::string ScoresText(const scores::ScoreStore& store,
                       const std::vector<scores::ScoreEntry>& table);

// The recording of the table's `place`-th entry (from 1); nullopt and why when there is none.
std::optional<std::string> BestRecordingPath(const scores::ScoreStore& store,
                                             const std::vector<scores::ScoreEntry>& table,
                                             int place, std::string* error);

}  // namespace rowfall
