// Every game kept and each score proved: two games played on the headless machine through the
// recorder into the history, each ending in a file of its own that replays to its score and
// in the table; recordings edited to claim what was not played prove nothing; and a missing
// table is made again from the recordings that prove their scores.
#include "scores/game_history.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "case_name.h"
#include "headless/headless_machine.h"
#include "machine/keyboard_bits.h"
#include "machine/run_observers.h"
#include "played_games.h"
#include "replay/recorder.h"
#include "scores/proof.h"

namespace rowfall::scores {
namespace {

TEST(GameHistory, EachGameEndsInAFileOfItsOwnThatProvesItsScore) {
  const std::string folder = FreshFolder("two_games");
  ScoreStore store(folder + "/data/scores", folder + "/state/games");
  const Played played = PlayTwoGames(store);
  EXPECT_EQ(played.said, std::vector<std::string>{});
  ASSERT_EQ(played.scores.size(), 2u);
  EXPECT_GT(played.scores[0], 0) << "the first game hit nothing: a poor fixture";
  // Both began in one second: the second file is numbered.
  const std::vector<std::string> files = {"2026-12-21-14-05-09.sim", "2026-12-21-14-05-09-2.sim"};
  EXPECT_EQ(store.GameFiles(), (std::vector<std::string>{files[1], files[0]}));
  for (size_t i = 0; i < 2; ++i) {
    std::string reason;
    const std::optional<ProvedGame> proved = ProveRecordingFile(store.GamePath(files[i]), &reason);
    ASSERT_TRUE(proved) << files[i] << ": " << reason;
    EXPECT_EQ(proved->game, static_cast<int>(i) + 1);
    EXPECT_EQ(proved->score, played.scores[i]);
    EXPECT_EQ(proved->playSeconds, 40);
    // Told as proved with the very text of its file, which is what a board is sent.
    ASSERT_EQ(played.proved.size(), 2u);
    EXPECT_EQ(played.proved[i].name, files[i]);
    EXPECT_EQ(played.proved[i].text, Read(store.GamePath(files[i])));
    EXPECT_EQ(played.proved[i].score, played.scores[i]);
  }
  // The table after each game, as it stands on disk at the end.
  ASSERT_EQ(played.tables.size(), 2u);
  EXPECT_EQ(played.tables[0].size(), 1u);
  const LoadedTable table = LoadTable(store.tablePath());
  EXPECT_EQ(table.warnings, std::vector<std::string>{});
  EXPECT_EQ(table.entries, played.tables[1]);
  ASSERT_EQ(table.entries.size(), 2u);
  for (const ScoreEntry& entry : table.entries) {
    const size_t i = entry.recording == files[0] ? 0 : 1;
    EXPECT_EQ(entry.recording, files[i]);
    EXPECT_EQ(entry.score, played.scores[i]);
    EXPECT_EQ(entry.level, 1);
    EXPECT_EQ(entry.wavesCleared, 0);
    EXPECT_EQ(entry.when, "2026-12-21 14:05:09");
    EXPECT_EQ(entry.playSeconds, 40);
  }
}

// The disk fills up under the games (here: the process may write files only this large, and
// the signal that would end it is ignored, as the programs ignore it): a game that cannot be
// written is not kept, said once, and leaves no file, not even a part, in the games folder;
// one that could be written is kept and entered as ever.
TEST(GameHistory, AGameThatCannotBeWrittenLeavesNoFile) {
  struct rlimit old {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  // The first write of each game fails; the first game, the longer, grows past the limit and
  // the second, which holds its own game only, fits.
  for (const auto& [limit, kept] : {std::pair<rlim_t, size_t>{100, 0}, {1000, 1}}) {
    const std::string folder = FreshFolder("full_" + std::to_string(limit));
    ScoreStore store(folder + "/scores", folder + "/games");
    struct rlimit small = old;
    small.rlim_cur = limit;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const Played played = PlayTwoGames(store);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_EQ(played.said.size(), 2 - kept) << limit << ": " << testing::PrintToString(played.said);
    for (const std::string& line : played.said) {
      EXPECT_NE(line.find("File too large; this game is not kept"), std::string::npos) << line;
    }
    ASSERT_EQ(played.tables.size(), kept) << limit;
    // A game not kept is not told as proved: there is nothing of it to send anywhere.
    EXPECT_EQ(played.proved.size(), kept) << limit;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder + "/games")) {
      left.push_back(entry.path().filename());
    }
    std::vector<std::string> entered;
    if (kept > 0) entered.push_back(played.tables.back().front().recording);
    EXPECT_EQ(left, entered) << limit;
  }
  std::signal(SIGXFSZ, oldHandler);
}

// A recording of the first game's file, edited.
struct EditCase {
  const char* name;
  std::string (*edit)(std::string text, int score);
  const char* why;  // a part of the reason
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

class EditedRecordings : public testing::TestWithParam<EditCase> {
 protected:
  static void SetUpTestSuite() {
    folder_ = FreshFolder("edited");
    ScoreStore store(folder_ + "/scores", folder_ + "/games");
    const Played played = PlayTwoGames(store);
    score_ = played.scores.at(0);
    original_ = Read(store.GamePath("2026-12-21-14-05-09.sim"));
  }
  static std::string folder_, original_;
  static int score_;
};
std::string EditedRecordings::folder_, EditedRecordings::original_;
int EditedRecordings::score_ = 0;

TEST_P(EditedRecordings, ProveNothing) {
  std::string reason;
  ASSERT_TRUE(ProveRecording(original_, &reason)) << reason;
  const std::string edited = GetParam().edit(original_, score_);
  ASSERT_NE(edited, original_);
  EXPECT_FALSE(ProveRecording(edited, &reason));
  EXPECT_NE(reason.find(GetParam().why), std::string::npos) << reason;
}

INSTANTIATE_TEST_SUITE_P(
    Edits, EditedRecordings,
    testing::Values(
        // Another score claimed at every checkpoint: the replay does not get there.
        EditCase{"ClaimsMore",
                 [](std::string text, int score) {
                   return Replace(text, "score=" + std::to_string(score) + " ",
                                  "score=" + std::to_string(score + 1000) + " ");
                 },
                 "score"},
        // The checkpoints' hashes and scores left alone, the keys changed: the cannon is
        // elsewhere, so the picture is another.
        EditCase{"OtherKeys",
                 [](std::string text, int) { return Replace(text, "hold 0x08", "hold 0x04"); },
                 "hash"},
        EditCase{"NoCheckpointAtTheEnd",
                 [](std::string text, int) {
                   const size_t at = text.find("at game 1 end expect");
                   return text.erase(at, text.find('\n', at) + 1 - at);
                 },
                 "no checkpoint of the score"},
        EditCase{"CutBeforeTheEnd",
                 [](std::string text, int) { return text.substr(0, text.find("at game 1 end")); },
                 "does not end at a game's end"},
        // A recording never writes files; one that would is not run at all.
        EditCase{"WritesAFile",
                 [](std::string text, int) {
                   return Replace(text, "at game 1 end stop",
                                  "at game 1 end dump screen /tmp/rowfall-written.png\n"
                                  "at game 1 end stop");
                 },
                 "does more than keys and checkpoints"},
        EditCase{"ByRefresh",
                 [](std::string text, int) {
                   return text.insert(text.find("\nat ") + 1, "at refresh 5 hold 0x00\n");
                 },
                 "refresh numbers"},
        // Cut inside its last line, as a full disk or a killed copy leaves it: refused in the
        // words the players use, whatever the rest of that line would have read as.
        EditCase{"CutInsideALine",
                 [](std::string text, int) {
                   return text.substr(0, text.find("at game 1 end stop") + 12);
                 },
                 "the recording's last line is cut short (no newline at its end)"},
        // A held key placed where the game never was (a frame its wave never reached): the replay
        // reaches the game's end, yet not every line the recording holds.
        EditCase{"ALineNeverReached",
                 [](std::string text, int) {
                   return text.insert(text.find("at game 1 end expect"),
                                      "at game 1 wave 1 frame 999999 hold 0x00\n");
                 },
                 "does not reach the game's end"},
        EditCase{"NotAScript",
                 [](std::string text, int) {
                   return Replace(text, "at game 1 end stop", "at game 1 end fly");
                 },
                 "line "}),
    CaseName{});

TEST(GameHistory, AMissingTableIsMadeAgainFromTheRecordingsThatProveTheirScores) {
  const std::string folder = FreshFolder("rebuilt");
  ScoreStore store(folder + "/scores", folder + "/games");
  const Played played = PlayTwoGames(store);
  ASSERT_EQ(played.scores.size(), 2u);
  const std::vector<ScoreEntry> before = LoadTable(store.tablePath()).entries;
  ASSERT_EQ(before.size(), 2u);
  // A third recording, a copy of the second edited to claim more, and a damaged table line.
  const int second = played.scores[1];
  const std::string claimed = Replace(Read(store.GamePath("2026-12-21-14-05-09-2.sim")),
                                      "score=" + std::to_string(second) + " ",
                                      "score=" + std::to_string(second + 5000) + " ");
  WriteFile(store.GamePath("2026-12-22-10-00-00.sim"), claimed);
  ASSERT_EQ(::unlink(store.tablePath().c_str()), 0);
  std::vector<std::string> warnings;
  std::string error;
  const Prover prove = [&](const std::string& name,
                           std::string* reason) -> std::optional<ScoreEntry> {
    const std::optional<ProvedGame> proved = ProveRecordingFile(store.GamePath(name), reason);
    if (!proved) return std::nullopt;
    return ScoreEntry{proved->score,
                      proved->level,
                      proved->wavesCleared,
                      WhenFromFileName(name),
                      proved->playSeconds.value_or(0),
                      name};
  };
  ASSERT_TRUE(store.RebuildIfMissing(prove, &warnings, &error)) << error;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].rfind(store.GamePath("2026-12-22-10-00-00.sim") + " is not entered: ", 0),
            0u)
      << warnings[0];
  EXPECT_EQ(LoadTable(store.tablePath()).entries, before);
  // Once it is there, it is left as it is.
  warnings.clear();
  ASSERT_TRUE(store.RebuildIfMissing(
      [](const std::string&, std::string*) -> std::optional<ScoreEntry> { return std::nullopt; },
      &warnings, &error));
  EXPECT_EQ(warnings, std::vector<std::string>{});
  EXPECT_EQ(LoadTable(store.tablePath()).entries, before);
}

}  // namespace
}  // namespace rowfall::scores
