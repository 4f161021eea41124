// The colour plan: eleven fixed object colours at the top of the palette, a white and a green
// entry for each of the 55 invaders, and entry 0 for the margins.
#pragma once

#include "data/config.h"
#include "display/screen.h"

namespace rowfall {

// Entries 255 down to 245, one write each.
void SetFixedColours(Screen& screen, const GameConfig& config);

// The two entries of formation slot s: 2s - 1 white, 2s green.
void SetInvaderColours(Screen& screen, int16_t slot);

}  // namespace rowfall
