// A score proved by its recording: the recording of a game, replayed on the headless machine,
// must end at that game's end with every checkpoint holding, and the score it reaches there
// is the one the recording claims.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rowfall::scores {

struct ProvedGame {
  int game = 0;  // which game of the recorded run
  int score = 0;
  int level = 1;
  int wavesCleared = 0;
  std::optional<int> playSeconds;  // as the recording notes it, when it does
};

// Nothing, and why in *reason, when the recording does not prove a game's score: it is not a
// recording of keys and checkpoints only, it does not end at a game's end, a checkpoint fails,
// the game's end has no checkpoint of its score, or it never gets there.
std::optional<ProvedGame> ProveRecording(std::string_view text, std::string* reason);
std::optional<ProvedGame> ProveRecordingFile(const std::string& path, std::string* reason);

// The line a finished game's recording ends with, after its stop: how long the game lasted.
std::string PlayTimeNote(int seconds);

}  // namespace rowfall::scores
