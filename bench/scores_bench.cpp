// What a table of ten best scores costs to trust each time it is read, two ways, beside the
// reading of its ten recordings alone (the reference, in the same run):
//
//   build/release/bench/rowfall_bench --benchmark_filter='Table'
//
// BM_TableProvedWhenRead replays every line's recording on the headless machine, as the game
// does (scores/table_trust.h). BM_TableDigestsChecked is the other way a table could be kept:
// each proved recording's digest written beside its line and only a recording whose digest
// differs proved again; when nothing changed, a read costs the ten files' SHA-256.
// BM_TableFilesRead reads the ten files and nothing more. The ten recordings are the two
// games of docs/recordings/ (89 s to game over, and 7 min to level 3), five of each.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "replay/files.h"
#include "scores/game_history.h"
#include "scores/game_id.h"
#include "scores/proof.h"
#include "scores/table_trust.h"

namespace rowfall::scores {
namespace {

// A recording of docs/recordings/ as the games folder keeps it: up to its first game's end.
std::string KeptGame(const std::string& name) {
  std::ifstream in(std::string(ROWFALL_SOURCE_DIR) + "/docs/recordings/" + name);
  std::stringstream text;
  text << in.rdbuf();
  std::string recording = text.str();
  const size_t end = recording.find("at game 1 end expect");
  return recording.substr(0, recording.find('\n', end) + 1) + "at game 1 end stop\n";
}

struct TenGames {
  TenGames() {
    folder = std::filesystem::temp_directory_path() /
             ("rowfall_scores_bench_" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/games");
    store.emplace(folder + "/scores", folder + "/games");
    const std::string games[] = {KeptGame("whole_game.sim"), KeptGame("level3_ship.sim")};
    for (int i = 0; i < 10; ++i) {
      const std::string name = GameFileName("2026-12-21-14-05-" + std::to_string(10 + i), 1);
      std::ofstream(store->GamePath(name)) << games[i % 2];
      std::string reason;
      const std::optional<ProvedGame> proved = ProveRecordingFile(store->GamePath(name), &reason);
      if (!proved) throw std::runtime_error(name + ": " + reason);
      entries.push_back(EntryOf(name, *proved));
    }
  }
  ~TenGames() { std::filesystem::remove_all(folder); }
  std::string folder;
  std::optional<ScoreStore> store;
  std::vector<ScoreEntry> entries;
};

TenGames& Games() {
  static TenGames games;
  return games;
}

void BM_TableProvedWhenRead(benchmark::State& state) {
  TenGames& games = Games();
  for (auto _ : state) {
    TableTrust trust(*games.store);
    std::vector<std::string> warnings;
    benchmark::DoNotOptimize(trust.Standing(games.entries, &warnings));
  }
}
BENCHMARK(BM_TableProvedWhenRead)->Unit(benchmark::kMillisecond);

void BM_TableDigestsChecked(benchmark::State& state) {
  TenGames& games = Games();
  for (auto _ : state) {
    for (const ScoreEntry& entry : games.entries) {
      std::string text, reason;
      files::ReadRegularFile(games.store->GamePath(entry.recording), replay::kLargestScript, &text,
                             &reason);
      benchmark::DoNotOptimize(GameId(text));
    }
  }
}
BENCHMARK(BM_TableDigestsChecked)->Unit(benchmark::kMillisecond);

void BM_TableFilesRead(benchmark::State& state) {
  TenGames& games = Games();
  for (auto _ : state) {
    for (const ScoreEntry& entry : games.entries) {
      std::string text, reason;
      files::ReadRegularFile(games.store->GamePath(entry.recording), replay::kLargestScript, &text,
                             &reason);
      benchmark::DoNotOptimize(text);
    }
  }
}
BENCHMARK(BM_TableFilesRead)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rowfall::scores
