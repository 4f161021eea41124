// The window's icon: an invader over the cannon, drawn from a text pattern like the game's
// own sprites.
#pragma once

#include <SDL_surface.h>

namespace rowfall {

// A new 32 x 32 surface with the icon, or nullptr if SDL cannot make one; the caller frees it.
SDL_Surface* CreateWindowIcon();

}  // namespace rowfall
