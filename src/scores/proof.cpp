#include "scores/proof.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "files/whole_file.h"
#include "replay/files.h"
#include "replay/recorder.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "scores/score_table.h"

namespace rowfall::scores {
namespace {

// Written by PlayTimeNote() and searched for by NotedPlayTime(), so both change together; files
// already written carry this text.
constexpr std::string_view kPlayTimeNote = "# played for ";

// Needs no null check, as unique_ptr calls it only for a pointer that is set.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::optional<int> NotedPlayTime(std::string_view text) {
  const size_t at = text.rfind(kPlayTimeNote);
  if (at == std::string_view::npos || (at > 0 && text[at - 1] != '\n')) return std::nullopt;
  std::string_view rest = text.substr(at + kPlayTimeNote.size());
  rest = rest.substr(0, rest.find_first_of(" \n"));
  // Read as a table's line would be; with a score, since a line that scored nothing is none.
  const std::string line =
      "1 1 0 2000-01-01 00:00:00 " + std::string(rest) + " 2000-01-01-00-00-00.sim";
  const ParsedTable parsed = ParseTable(line, "");
  if (parsed.entries.empty()) return std::nullopt;
  return parsed.entries.front().playSeconds;
}

const replay::Expectation* FindExpectation(const replay::Action& action, std::string_view name) {
  for (const replay::Expectation& e : action.expect) {
    if (e.item.variable != nullptr && e.item.variable->name == name) return &e;
  }
  return nullptr;
}

// The recording parsed whole. A last line cut short is refused in the words the players use:
// what is left of it may mean another line, and the proof plays nothing in place of a line.
bool ParseRecording(std::string_view text, replay::Script* script, std::string* reason) {
  std::string whole(text);
  if (const int cut = replay::DropCutLine(&whole)) {
    *reason = "line " + std::to_string(cut) + ": " + replay::kCutLineWords;
    return false;
  }
  try {
    *script = replay::ParseScript(whole);
  } catch (const replay::ScriptError& e) {
    *reason = "line " + std::to_string(e.line) + ": " + e.what();
    return false;
  }
  return true;
}

// A recording of the window holds keys, held keys, checkpoints and stops, placed by the
// program's events; anything else (a dump, a refresh number) is not one.
bool KeysAndCheckpointsOnly(const replay::Script& script, std::string* reason) {
  if (!script.atRefresh.empty()) {
    *reason = "it places lines by refresh numbers, which no recording of the window does";
    return false;
  }
  for (const replay::FrameLine& line : script.atFrame) {
    using Kind = replay::ActionKind;
    const Kind kind = line.action.kind;
    if (kind != Kind::Hold && kind != Kind::Key && kind != Kind::Expect && kind != Kind::Stop) {
      *reason = "line " + std::to_string(line.line) + " does more than keys and checkpoints";
      return false;
    }
  }
  return true;
}

// The score the recording claims: its checkpoint at the game's end, where its last line
// stops. Notes the game and the waves its checkpoints say were cleared.
std::optional<int> ClaimedScore(const replay::Script& script, ProvedGame* proved,
                                std::string* reason) {
  if (script.atFrame.empty() || script.atFrame.back().action.kind != replay::ActionKind::Stop ||
      script.atFrame.back().at.phase != replay::FramePosition::Phase::End) {
    *reason = "it does not end at a game's end";
    return std::nullopt;
  }
  const replay::FrameLine& stop = script.atFrame.back();
  proved->game = stop.at.game;
  const replay::Expectation* claimed = nullptr;
  for (const replay::FrameLine& line : script.atFrame) {
    if (line.action.kind != replay::ActionKind::Expect || line.at.game != proved->game) continue;
    if (line.at == stop.at) claimed = FindExpectation(line.action, "score");
    const replay::Expectation* left = FindExpectation(line.action, "invadersLeft");
    if (line.at.IsFramePass() && left != nullptr && left->value == 0) ++proved->wavesCleared;
  }
  if (claimed == nullptr) {
    *reason = "it has no checkpoint of the score at the game's end";
    return std::nullopt;
  }
  return claimed->value;
}

// Replays the recording on the headless machine: every checkpoint must hold and the run must
// stop at its last line, with every line reached. Notes the score and level it ends with.
bool ReplayToTheGamesEnd(const replay::Script& script, uint64_t maxRefreshes, ProvedGame* proved,
                         std::string* reason) {
  std::unique_ptr<std::FILE, FileCloser> nowhere(std::fopen("/dev/null", "w"));
  if (nowhere == nullptr) {
    *reason = "cannot open /dev/null";
    return false;
  }
  replay::RunOutputs outputs;
  outputs.dumps = nowhere.get();
  replay::SimRun run(script, outputs, maxRefreshes);
  replay::RunResult result;
  try {
    result = run.Run();
  } catch (const replay::RunFailure& e) {
    *reason = e.what();
    return false;
  }
  if (result.end == replay::RunEnd::CheckpointFailed) {
    *reason = "line " + std::to_string(result.failedLine) + ": " + result.failure;
    return false;
  }
  if (result.end == replay::RunEnd::Bound) {
    *reason = "its replay runs past " + std::to_string(maxRefreshes) +
              " refreshes without reaching the game's end";
    return false;
  }
  if (result.end != replay::RunEnd::Stopped || result.stopLine != script.atFrame.back().line ||
      !result.unreachedLines.empty()) {
    *reason = "its replay does not reach the game's end";
    return false;
  }
  proved->score = run.game().state.score;
  proved->level = run.game().state.level;
  proved->refreshes = result.last.refresh;
  return true;
}

}  // namespace

std::string PlayTimeNote(int seconds) {
  return std::string(kPlayTimeNote) + PlayTimeText(seconds) + " (minutes:seconds)\n";
}

std::optional<ProvedGame> ProveRecording(std::string_view text, std::string* reason) {
  return ProveRecording(text, kMaxProofRefreshes, reason);
}

std::optional<ProvedGame> ProveRecording(std::string_view text, uint64_t maxRefreshes,
                                         std::string* reason) {
  replay::Script script;
  if (!ParseRecording(text, &script, reason) || !KeysAndCheckpointsOnly(script, reason)) {
    return std::nullopt;
  }
  ProvedGame proved;
  const std::optional<int> claimed = ClaimedScore(script, &proved, reason);
  if (!claimed || !ReplayToTheGamesEnd(script, maxRefreshes, &proved, reason)) return std::nullopt;
  if (proved.score != *claimed) {
    *reason =
        "its replay scores " + std::to_string(proved.score) + ", not " + std::to_string(*claimed);
    return std::nullopt;
  }
  proved.playSeconds = NotedPlayTime(text);
  return proved;
}

std::optional<ProvedGame> ProveRecordingFile(const std::string& path, std::string* reason) {
  // Only a regular file is read, and never waited for: a pipe in a recording's place (nobody
  // writes it) is refused at once.
  std::string text;
  switch (files::ReadRegularFile(path, replay::kLargestScript, &text, reason)) {
    case files::FileRead::kRead:
      return ProveRecording(text, reason);
    case files::FileRead::kMissing:
      *reason = "cannot read it: " + std::string(std::strerror(ENOENT));
      return std::nullopt;
    case files::FileRead::kNotRegular:
    case files::FileRead::kUnreadable:
      *reason = "cannot read it: " + *reason;
      return std::nullopt;
    case files::FileRead::kTooLarge:
      *reason = "it is larger than any recording";
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace rowfall::scores
