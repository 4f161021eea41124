// The recording of one game of a kept whole-run file alone, on standard output: the game's own
// recording as the window keeps it now, for bench/replay/replay_best_bench.sh.
//
//   rowfall-kept-game FILE GAME
#include <cstdio>
#include <cstdlib>
#include <string>

#include "replay/files.h"
#include "replay/kept_game.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: rowfall-kept-game FILE GAME\n");
    return 2;
  }
  std::string text, reason;
  std::optional<rowfall::replay::FileId> id;
  if (rowfall::replay::ReadScript(argv[1], &text, &id, &reason) !=
      rowfall::replay::ScriptRead::kRead) {
    std::fprintf(stderr, "rowfall-kept-game: cannot read %s: %s\n", argv[1], reason.c_str());
    return 1;
  }
  const std::optional<std::string> kept =
      rowfall::replay::KeptGameText(text, std::atoi(argv[2]), &reason);
  if (!kept) {
    std::fprintf(stderr, "rowfall-kept-game: %s: %s\n", argv[1], reason.c_str());
    return 1;
  }
  std::fputs(kept->c_str(), stdout);
  return 0;
}
