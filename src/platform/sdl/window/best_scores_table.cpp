/*
 * Numbers the entries in the order given and takes the first as the best, so the list must come
 * sorted; an empty one leaves both parts empty.
 */
#include "platform/sdl/window/best_scores_table.h"

#include <cstdio>

namespace rowfall {

BestScoresTable BestScoresTableFor(const std::vector<scores::ScoreEntry>& entries) {
  BestScoresTable table;
  if (!entries.empty()) table.best = "BEST " + std::to_string(entries.front().score);
  int place = 0;
  for (const scores::ScoreEntry& entry : entries) {
    // Fixed widths for place and score keep the columns aligned; snprintf cuts the line at 63
    // characters.
    char line[64];
    // "2026-12-21 14:05:09" to the minute.
    std::snprintf(line, sizeof line, "%2d.%7d  LEVEL %d  %.16s", ++place, entry.score, entry.level,
                  entry.when.c_str());
    table.lines.push_back(line);
  }
  return table;
}

}  // namespace rowfall
