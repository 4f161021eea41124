// The sound start-up and the march player.
#pragma once

#include "display/data_list.h"
#include "game/config.h"
#include "game/state.h"
#include "sound/fm.h"

namespace rowfall {

// Reads the four march notes, resets the chip, loads voices 1 to 5 and sets their levels.
void InitSound(Fm& fm, DataReader& data, GameConfig& config);

// The march's countdown, note phases and gaps; runs every frame.
void StepMarchSound(Fm& fm, const GameConfig& config, GameState& state);

}  // namespace rowfall
