/*
 * Formats a best-first table into overlay text: the first entry supplies the hint, which an empty
 * table leaves unset, and places are numbered in the order given.
 */
#include "platform/sdl/score_board.h"

#include <cstdio>

namespace rowfall {

ScoreBoard ScoreBoardFor(const std::vector<scores::ScoreEntry>& table) {
  ScoreBoard board;
  if (!table.empty()) board.best = "BEST " + std::to_string(table.front().score);
  int place = 0;
  for (const scores::ScoreEntry& entry : table) {
    char line[64];
    // "2026-12-21 14:05:09" to the minute.
    std::snprintf(line, sizeof line, "%2d.%7d  LEVEL %d  %.16s", ++place, entry.score, entry.level,
                  entry.when.c_str());
    board.lines.push_back(line);
  }
  return board;
}

}  // namespace rowfall
