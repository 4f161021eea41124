// Turns the text patterns of the data list into images, once at start-up, by drawing each in
// the top-left corner of the visible surface, recolouring it by reading the surface back, and
// capturing it.
#pragma once

#include "data/config.h"
#include "data/data_list.h"
#include "display/image.h"
#include "display/screen.h"

namespace rowfall {

// Reads the 281 pattern items that follow the march notes. Leaves palette entries 1 to 110 set
// and the whole surface in the background colour.
void BuildSprites(Screen& screen, ImageSets& images, DataReader& data, const GameConfig& config);

// The first formation slot of each invader kind, and one past the last.
inline constexpr int16_t kKindFirstSlot[3] = {1, 23, 45};
inline constexpr int16_t kKindEndSlot[3] = {23, 45, 56};

}  // namespace rowfall
