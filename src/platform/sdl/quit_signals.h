// Interrupt and termination requests from outside (Ctrl+C in a terminal, a session logging
// out) end the game the way the player would: as an Escape, so the game's own exit silences
// the sound chip before the program ends.
#pragma once

namespace rowfall {

// Installs handlers for SIGINT and SIGTERM that only note the request.
void InstallQuitSignalHandlers();

// True once if a signal has come since the last call.
bool TakeQuitSignal();

}  // namespace rowfall
