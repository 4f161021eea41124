// A score proved by its recording: the recording of a game, replayed on the headless machine,
// must end at that game's end with every checkpoint holding, and the score it reaches there
// is the one the recording claims.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace rowfall::scores {

// A recording of hours of play replays within a few seconds; one that runs on past this many
// refreshes (an edited one that never reaches its end) proves nothing. 4 000 000 refreshes are
// 15 h 51 min of the machine's time: the attract screen, the pauses and the games of one run.
inline constexpr uint64_t kMaxProofRefreshes = 4'000'000;

// The version of the rules a proof replays under, raised with every change to the game that
// would end a recording differently; a board keeps it with each game it enters.
inline constexpr int kProofRulesVersion = 1;

struct ProvedGame {
  int game = 0;  // which game of the recorded run
  int score = 0;
  int level = 1;
  int wavesCleared = 0;
  uint64_t refreshes = 0;          // the refreshes the replay ran up to the game's end
  std::optional<int> playSeconds;  // as the recording notes it, when it does
};

// Nothing, and why in *reason, when the recording does not prove a game's score: it is not a
// recording of keys and checkpoints only, it does not end at a game's end, a checkpoint fails,
// the game's end has no checkpoint of its score, or it never gets there.
std::optional<ProvedGame> ProveRecording(std::string_view text, std::string* reason);
// The same with a bound of its own on the refreshes the replay may run (0: none), past which
// it proves nothing; ProveRecording's is kMaxProofRefreshes.
std::optional<ProvedGame> ProveRecording(std::string_view text, uint64_t maxRefreshes,
                                         std::string* reason);
std::optional<ProvedGame> ProveRecordingFile(const std::string& path, std::string* reason);

// The line a finished game's recording ends with, after its stop: how long the game lasted.
std::string PlayTimeNote(int seconds);

}  // namespace rowfall::scores
