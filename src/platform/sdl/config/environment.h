// Every environment variable the window reads, read in one place. Each reading takes the
// values as they are then (null for a variable that is unset), so that a change between two
// readings counts.
#pragma once

namespace rowfall {

struct Environment {
  const char* home = nullptr;            // HOME
  const char* xdgConfigHome = nullptr;   // XDG_CONFIG_HOME: the settings file, user-dirs.dirs
  const char* xdgPicturesDir = nullptr;  // XDG_PICTURES_DIR: where screenshots go
  const char* xdgStateHome = nullptr;    // XDG_STATE_HOME: the window's last size and place
  const char* sdlVideoDriver = nullptr;  // SDL_VIDEODRIVER: a display driver asked for by name
  const char* timingLog = nullptr;       // ROWFALL_TIMING_LOG=FILE: the benchmarks' timing log
  const char* presenter = nullptr;       // ROWFALL_PRESENTER=sdl-renderer: SDL's renderer draws
};

Environment ReadEnvironment();

}  // namespace rowfall
