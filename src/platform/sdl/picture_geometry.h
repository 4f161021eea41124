// The window's own sizes; where the picture goes inside it is the look's (look/geometry.h).
#pragma once

#include "look/geometry.h"

namespace rowfall {

// The size the window opens at: the largest whole multiple of 320 x 240 that fits in nine
// tenths of the usable desktop, and at least 320 x 240.
PixelSize InitialWindowSize(PixelSize usableDesktop);

}  // namespace rowfall
