/*
 * Cuts a recording of several games down to its last one. The script is run headless until that
 * game starts, and what the run has left there becomes a start line. New text is then put together
 * from the old header, the clock line, that start line, the starting key and the old lines that
 * belong to the game or come after it. The result is parsed again before it replaces the loaded
 * script and its text, so a failure at any step leaves both as they were.
 */
#include "replay/kept_game.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "replay/recorder.h"
#include "replay/runner.h"

namespace rowfall::replay {
namespace {

// A run of more than some 40 hours of play is no session a kept game comes from.
constexpr uint64_t kMaxRefreshes = 10'000'000;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Entry n - 1 is line n of the text, and empty lines keep their place, so a script's line numbers
// index it directly. A final newline adds no empty entry. The views point into `text`, which must
// outlive them.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    lines.push_back(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
  }
  return lines;
}

// The line of the attract loop before game `game` whose key started it: the last key there.
const FrameLine* StartingKey(const Script& script, int game) {
  const FrameLine* key = nullptr;
  for (const FrameLine& line : script.atFrame) {
    if (line.at.phase == FramePosition::Phase::Attract && line.at.game == game &&
        line.at.poll > 0 && line.action.kind == ActionKind::Key) {
      key = &line;
    }
  }
  return key;
}

// A line of the game or after it; the attract loop before the game is the start line's.
bool OfTheGameOrAfter(const FramePosition& at, int game) {
  // For game 3, the attract loop numbered 3 is dropped and the one numbered 4 is kept, since an
  // attract loop bears the number of the game it leads to.
  return at.phase == FramePosition::Phase::Attract ? at.game > game : at.game >= game;
}

}  // namespace

std::optional<GameStart> RunToGameStart(const Script& script, int game, std::string* reason) {
  std::unique_ptr<std::FILE, FileCloser> nowhere(std::fopen("/dev/null", "w"));
  if (nowhere == nullptr) {
    *reason = "cannot open /dev/null";
    return std::nullopt;
  }
  // Whatever the script dumps on the way is thrown away. `nowhere` is declared before the run, so
  // it is closed only after the run is gone.
  RunOutputs outputs;
  outputs.dumps = nowhere.get();
  auto run = std::make_unique<SimRun>(script, outputs, kMaxRefreshes);
  std::array<uint8_t, 5> fNumberLow{};
  std::optional<GameStart> start;
  // Keeps the last value written to each register: 0xA2 lands in entry 2, and 0xA5 is already out
  // of range.
  run->onFmWrite = [&fNumberLow](const HeadlessMachine::FmRecord& r) {
    if (r.reg >= 0xA0 && r.reg < 0xA0 + fNumberLow.size()) fNumberLow[r.reg - 0xA0] = r.value;
  };
  // Earlier games pass by. At the wanted one the values are stored before the throw, as nothing
  // after it runs.
  run->onGameStarted = [&] {
    if (run->Progress().game != game) return;
    start = ReadGameStart(game, run->game(), run->machine().ClockTicks(), fNumberLow);
    throw PowerCut{};
  };
  RunResult result;
  try {
    result = run->Run();
  } catch (const RunFailure& e) {
    *reason = e.what();
    return std::nullopt;
  }
  if (start) return start;
  if (result.end == RunEnd::CheckpointFailed) {
    *reason = "line " + std::to_string(result.failedLine) + ": " + result.failure;
  } else {
    *reason = "its run never reaches the start of game " + std::to_string(game);
  }
  return std::nullopt;
}

std::optional<std::string> KeptGameText(std::string_view text, int game, std::string* reason) {
  Script script;
  try {
    script = ParseScript(text);
  } catch (const ScriptError& e) {
    *reason = "line " + std::to_string(e.line) + ": " + e.what();
    return std::nullopt;
  }
  // Only lines placed by frame are copied below, so lines placed by refresh would be lost.
  if (!script.atRefresh.empty()) {
    *reason = "it places lines by refresh numbers, which no recording of the window does";
    return std::nullopt;
  }
  const FrameLine* key = StartingKey(script, game);
  const std::string keyName = key != nullptr ? KeyName(key->action.key) : std::string();
  if (keyName.empty()) {
    *reason = "no line types the key that starts game " + std::to_string(game);
    return std::nullopt;
  }
  const std::optional<GameStart> start = RunToGameStart(script, game, reason);
  if (!start) return std::nullopt;

  const std::vector<std::string_view> lines = Lines(text);
  std::string kept;
  if (!RecordedVersion(text).empty()) kept.append(lines.front()).append("\n");
  kept += ClockLine(script.clock);
  kept += GameStartLine(*start);
  kept += "at " + DescribePosition(FramePosition::Attract(game, 1)) + " key " + keyName + "\n";
  int written = 0;
  for (const FrameLine& line : script.atFrame) {
    if (line.line <= written || !OfTheGameOrAfter(line.at, game)) continue;
    kept.append(lines[static_cast<size_t>(line.line - 1)]).append("\n");
    written = line.line;
  }
  // The comments after the last line: how long the game was played.
  const int last = script.atFrame.empty() ? 0 : script.atFrame.back().line;
  for (size_t i = static_cast<size_t>(std::max(last, written)); i < lines.size(); ++i) {
    if (lines[i].starts_with('#')) kept.append(lines[i]).append("\n");
  }
  return kept;
}

int WholeRunGame(const Script& script) {
  if (script.start || script.atFrame.empty()) return 0;
  const FrameLine& last = script.atFrame.back();
  if (last.action.kind != ActionKind::Stop || last.at.phase != FramePosition::Phase::End) return 0;
  return last.at.game;
}

bool FromTheGamesStart(LoadedScript* loaded, std::string* reason) {
  const int game = WholeRunGame(loaded->script);
  if (game == 0) return true;
  std::optional<std::string> kept = KeptGameText(loaded->text, game, reason);
  if (!kept) return false;
  try {
    loaded->script = ParseScript(*kept);
  } catch (const ScriptError& e) {
    *reason = "line " + std::to_string(e.line) + " of the game's own recording: " + e.what();
    return false;
  }
  loaded->text = std::move(*kept);
  return true;
}

}  // namespace rowfall::replay
