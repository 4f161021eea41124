/*
 * Fills an Environment from getenv; the pointers are the C library's own and not copies, so a
 * later setenv or putenv can leave them stale.
 */
#include "platform/sdl/config/environment.h"

#include <cstdlib>

namespace rowfall {

Environment ReadEnvironment() {
  Environment e;
  e.home = std::getenv("HOME");
  e.xdgConfigHome = std::getenv("XDG_CONFIG_HOME");
  e.xdgPicturesDir = std::getenv("XDG_PICTURES_DIR");
  e.xdgStateHome = std::getenv("XDG_STATE_HOME");
  e.sdlVideoDriver = std::getenv("SDL_VIDEODRIVER");
  e.timingLog = std::getenv("ROWFALL_TIMING_LOG");
  e.presenter = std::getenv("ROWFALL_PRESENTER");
  return e;
}

}  // namespace rowfall
