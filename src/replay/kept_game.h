// A kept game: one game of a longer run in a recording of its own, which begins with a start
// line holding what the games before it left, so that it replays, is shown and is proved from
// its own start, and its size does not depend on the games before it. Older kept games hold
// the whole run up to their game's end; they are made into the game's own recording as they
// are read.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "replay/game_start.h"
#include "replay/script.h"
#include "replay/script_file.h"

namespace rowfall::replay {

// Runs the script on the headless machine up to the start of game `game`: what the run has
// left for it there. Nothing, and why, when the run never gets there.
std::optional<GameStart> RunToGameStart(const Script& script, int game, std::string* reason);

// The recording `text` cut to game `game` alone: its first line (the recorder's), its clock
// line, a start line, the key that started the game (at the attract loop's first poll, so that
// the game starts at once), the lines of the game and after it, and the comments after its
// last line. Nothing, and why, when the recording does not parse or never reaches that game.
std::optional<std::string> KeptGameText(std::string_view text, int game, std::string* reason);

// The game a recording of the whole run before it ends with, as kept games were kept before
// they began with a start line: a recording without a start line whose last line stops at a
// game's end. 0 for any other script.
int WholeRunGame(const Script& script);

// A kept game loaded whole-run is made into the game's own recording, in place; anything else
// is left as it is. False, and why, when it cannot be made (its run never reaches the game).
bool FromTheGamesStart(LoadedScript* loaded, std::string* reason);

}  // namespace rowfall::replay
