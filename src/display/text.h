// Glyph text: a fixed-pitch row of 8-pixel cells, x counted from the play area's left edge.
#pragma once

#include <string_view>

#include "data/config.h"
#include "display/image.h"
#include "display/screen.h"

namespace rowfall {

// Each cell erases its first six columns and puts the character's glyph; a blank, and any
// character without a glyph, leaves the cell erased.
void DrawText(Screen& screen, const ImageSets& images, const GameConfig& config, int16_t x,
              int16_t y, std::string_view text);

}  // namespace rowfall
