// The best scores in the overlay's words: "BEST 2530" for the attract screen's hint and one
// line an entry for the table H shows, with its date and level.
#pragma once

#include <vector>

#include "platform/sdl/window/overlay.h"
#include "scores/score_table.h"

namespace rowfall {

BestScoresTable BestScoresTableFor(const std::vector<scores::ScoreEntry>& entries);

}  // namespace rowfall
