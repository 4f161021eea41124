// The window's own sizes; where the picture goes inside it is the look's (look/geometry.h).
#pragma once

#include "look/geometry.h"

namespace rowfall {

// The size the window opens at: the largest whole multiple of 320 x 240 that fits in nine
// tenths of the usable desktop, and at least 320 x 240.
PixelSize InitialWindowSize(PixelSize usableDesktop);

// The window's size inside the usable desktop: the size asked for where it fits. A whole
// multiple of 320 x 240 that does not becomes the largest multiple that does, and any other
// size is cut to the desktop in each direction it passes; never below 320 x 240. An unknown
// desktop (0 x 0) takes any size.
PixelSize FitWindowToDesktop(PixelSize asked, PixelSize usableDesktop);

}  // namespace rowfall
