// The window's icon: the desktop icon's art (window_icon_art.h, made with the desktop icons by
// tools/make-icon/regenerate.sh), at the size window managers ask for most.
#pragma once

#include <SDL_surface.h>

namespace rowfall {

inline constexpr int kWindowIconPixels = 32;

// A new kWindowIconPixels square surface with the icon, or nullptr if SDL cannot make one;
// the caller frees it.
SDL_Surface* CreateWindowIcon();

}  // namespace rowfall
