// The sound start-up: the instrument and levels of the five voices.
#pragma once

#include "data/config.h"
#include "data/data_list.h"
#include "sound/fm.h"

namespace rowfall {

// Reads the four march notes, resets the chip, loads voices 1 to 5 and sets their levels.
void InitSound(Fm& fm, DataReader& data, GameConfig& config);

}  // namespace rowfall
