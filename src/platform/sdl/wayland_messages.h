// Keeps the Wayland client library's messages off stderr while SDL looks for a display. On a
// machine with no display at all SDL tries Wayland last, and the library would print its own
// "XDG_RUNTIME_DIR is invalid" before the game says, in its one line, that there is no display.
#pragma once

namespace rowfall {

// From now until LetWaylandMessagesThrough, the Wayland client library (when present) prints
// nothing. Call before SDL's video starts.
void HoldBackWaylandMessages();
// The library's messages reach stderr again, as they would without the game's handler.
void LetWaylandMessagesThrough();

}  // namespace rowfall
