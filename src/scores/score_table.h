// src/scores/ (libraries rowfall_scores and rowfall_scores_proof): the best scores, each proved
// by replaying its game's recording. The table and its file include files/ alone; the proof
// and the keeping of every game include replay/ (and through it the core); the window includes
// them.
//
// The table of best scores: its entries, the text a person reads in the scores file, and what
// is kept when a game ends (the ten best, and of the games' recordings the ten best and the
// last twenty). Plain text in, plain text out: no files, no SDL, no game, so that a page can
// share the format.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace rowfall::scores {

inline constexpr size_t kBestKept = 10;
inline constexpr size_t kLastGamesKept = 20;

struct ScoreEntry {
  int score = 0;
  int level = 1;          // the level reached
  int wavesCleared = 0;   // waves cleared in the game
  std::string when;       // the game's start, "2026-12-21 14:05:09"
  int playSeconds = 0;    // how long the game lasted
  std::string recording;  // the recording's file name in the games folder
  friend bool operator==(const ScoreEntry&, const ScoreEntry&) = default;
};

// Better first: the higher score; of equal scores the one reached first.
bool Better(const ScoreEntry& a, const ScoreEntry& b);

// The file's text: a comment that says what each column is, then one line an entry.
std::string FormatTable(const std::vector<ScoreEntry>& entries);

struct ParsedTable {
  std::vector<ScoreEntry> entries;  // the best first, at most kBestKept
  // One a line that cannot be used: "FILE:LINE: what is wrong; line ignored".
  std::vector<std::string> warnings;
};

// Reads the text FormatTable writes; blank lines and `#` comments are skipped, a damaged line
// is warned about and the rest kept. `fileName` names the file in the warnings.
ParsedTable ParseTable(std::string_view text, std::string_view fileName);

// `table` with `added` entered: one entry a recording (an added entry replaces the one that
// names the same recording), the best first, at most kBestKept. A game that scored nothing
// never enters, however few the games; nor is such a line of the file listed.
std::vector<ScoreEntry> Merge(std::vector<ScoreEntry> table, const std::vector<ScoreEntry>& added);

// A name the game gives a recording of its own: its start's date and time, and a number after
// it when two games began in the same second: "2026-12-21-14-05-09.sim",
// "2026-12-21-14-05-09-2.sim". Only such a name may stand in the table and be removed.
bool IsGameFileName(std::string_view name);
std::string GameFileName(std::string_view dateTime, int number);
// The date and time as the table writes it, from a game file's name.
std::string WhenFromFileName(std::string_view name);

// Of the game files `names` (in any order; names that are not game files are left alone),
// those to remove: all but the last kLastGamesKept and those that `table` names.
std::vector<std::string> RecordingsToRemove(std::vector<std::string> names,
                                            const std::vector<ScoreEntry>& table);

// "m:ss".
std::string PlayTimeText(int seconds);

}  // namespace rowfall::scores
