// The table of best scores trusts only what a recording proves: lines edited by hand, lines
// whose recording is missing, and two lines of one game are not listed, each with one warning,
// and are left out at the next save, while no recording is removed for them; a recording that
// cannot be read, or a games folder that is not there, leaves the table standing, unproved.
#include "scores/table_trust.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "played_games.h"
#include "scores/game_history.h"

namespace rowfall::scores {
namespace {

// Two games played once for the suite; each test gets its own copy of the folders.
class TableTrustTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    played_ = new std::string(FreshFolder("trust_played"));
    ScoreStore store(*played_ + "/scores", *played_ + "/games");
    const Played played = PlayTwoGames(store);
    ASSERT_EQ(played.tables.size(), 2u);
    table_ = new std::vector<ScoreEntry>(played.tables.back());
    ASSERT_EQ(table_->size(), 2u);
  }
  static void TearDownTestSuite() {
    std::filesystem::remove_all(*played_);
    delete played_;
    delete table_;
  }
  void SetUp() override {
    folder_ = FreshFolder(testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::copy(*played_, folder_, std::filesystem::copy_options::recursive);
    store_.emplace(folder_ + "/scores", folder_ + "/games");
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // The table's file with `lines` added to it as a hand would.
  void AddLines(const std::vector<ScoreEntry>& lines) {
    std::vector<ScoreEntry> all = LoadTable(store_->tablePath()).entries;
    all.insert(all.end(), lines.begin(), lines.end());
    WriteFile(store_->tablePath(), FormatTable(all));
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_ + "/games")) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  static std::string* played_;
  static std::vector<ScoreEntry>* table_;
  std::string folder_;
  std::optional<ScoreStore> store_;
};
std::string* TableTrustTest::played_ = nullptr;
std::vector<ScoreEntry>* TableTrustTest::table_ = nullptr;

ScoreEntry With(ScoreEntry entry, int score, int level, int waves, const std::string& name) {
  entry.score = score;
  entry.level = level;
  entry.wavesCleared = waves;
  entry.recording = name;
  entry.when = WhenFromFileName(name);
  return entry;
}

bool Has(const std::vector<std::string>& lines, const std::string& part) {
  return std::any_of(lines.begin(), lines.end(),
                     [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

TEST_F(TableTrustTest, LinesThatTheirRecordingsDoNotProveAreNotListedAndDroppedAtTheNextSave) {
  const ScoreEntry& best = table_->front();
  const std::string copy = "2026-12-23-09-00-00.sim";
  std::filesystem::copy(store_->GamePath(best.recording), store_->GamePath(copy));
  AddLines({
      // A score raised by hand, on a real game's recording.
      With(best, 9'999'999, best.level, best.wavesCleared, "2026-12-20-10-00-00.sim"),
      // A line that names no file.
      With(best, 5'000'000, 1, 0, "2026-12-22-10-00-00.sim"),
      // The level and the waves raised, the score left.
      With(best, best.score + 1, best.level + 2, 4, copy),
  });
  // The first fake names a copy of the best game too.
  std::filesystem::copy(store_->GamePath(best.recording),
                        store_->GamePath("2026-12-20-10-00-00.sim"));
  const std::vector<std::string> before = Files();

  TableTrust trust(*store_);
  std::vector<std::string> warnings;
  EXPECT_EQ(trust.Standing(LoadTable(store_->tablePath()).entries, &warnings), *table_);
  ASSERT_EQ(warnings.size(), 3u) << testing::PrintToString(warnings);
  EXPECT_TRUE(Has(warnings,
                  "the score 9999999 of 2026-12-20 10:00:00 is not listed: its "
                  "recording " +
                      store_->GamePath("2026-12-20-10-00-00.sim") + " proves the score " +
                      std::to_string(best.score) + " at level"));
  EXPECT_TRUE(Has(warnings,
                  "the score 5000000 of 2026-12-22 10:00:00 is not listed: its "
                  "recording " +
                      store_->GamePath("2026-12-22-10-00-00.sim") + " is missing"));
  EXPECT_TRUE(Has(warnings, "the score " + std::to_string(best.score + 1) +
                                " of 2026-12-23 09:00:00 is not listed: its recording " +
                                store_->GamePath(copy) + " proves the score " +
                                std::to_string(best.score) + " at level " +
                                std::to_string(best.level)));
  // Read again (the window at a game's end): said once.
  warnings.clear();
  EXPECT_EQ(trust.Standing(LoadTable(store_->tablePath()).entries, &warnings), *table_);
  EXPECT_EQ(warnings, std::vector<std::string>{});

  // The next save leaves them out; no recording went for them.
  ScoreEntry next = table_->back();
  next.recording = table_->back().recording;
  std::vector<ScoreEntry> written;
  std::string error;
  ASSERT_TRUE(EnterProved(*store_, trust, next, &written, &warnings, &error)) << error;
  EXPECT_EQ(LoadTable(store_->tablePath()).entries, *table_);
  EXPECT_EQ(Files(), before);
}

TEST_F(TableTrustTest, TwoLinesOfOneGameListTheBetterOnly) {
  // The second game's recording copied under another name, its line copied to match: the same
  // game twice, and each line proves itself.
  const ScoreEntry& second = table_->at(1);
  const std::string copy = "2026-12-24-09-00-00.sim";
  // A copy with CR LF line ends and blanks at the ends of its lines is the same game.
  std::string text = Read(store_->GamePath(second.recording));
  std::string crlf;
  for (const char c : text) crlf += c == '\n' ? std::string("  \r\n") : std::string(1, c);
  WriteFile(store_->GamePath(copy), crlf);
  AddLines({With(second, second.score, second.level, second.wavesCleared, copy)});
  TableTrust trust(*store_);
  std::vector<std::string> warnings;
  EXPECT_EQ(trust.Standing(LoadTable(store_->tablePath()).entries, &warnings), *table_);
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
  EXPECT_TRUE(Has(warnings, "is the same game as " + store_->GamePath(second.recording)))
      << warnings[0];
}

TEST_F(TableTrustTest, ARecordingThatCannotBeReadKeepsItsLineUnproved) {
  // Reading the process's own memory from its start fails with an I/O error.
  const std::string& name = table_->front().recording;
  ASSERT_EQ(::unlink(store_->GamePath(name).c_str()), 0);
  ASSERT_EQ(::symlink("/proc/self/mem", store_->GamePath(name).c_str()), 0);
  TableTrust trust(*store_);
  std::vector<std::string> warnings;
  EXPECT_EQ(trust.Standing(LoadTable(store_->tablePath()).entries, &warnings), *table_);
  ASSERT_EQ(warnings.size(), 1u) << testing::PrintToString(warnings);
  EXPECT_TRUE(Has(warnings, "is listed unproved: cannot read its recording " +
                                store_->GamePath(name) + ": Input/output error"))
      << warnings[0];
  // Written again at the next save, and the file left where it is.
  std::string error;
  ASSERT_TRUE(EnterProved(*store_, trust, table_->back(), nullptr, &warnings, &error)) << error;
  EXPECT_EQ(LoadTable(store_->tablePath()).entries, *table_);
  EXPECT_TRUE(std::filesystem::is_symlink(store_->GamePath(name)));
}

TEST_F(TableTrustTest, AGamesFolderWithNoGamesLeavesTheTableStandingUnproved) {
  // Not mounted: the folder gone, or an empty one in its place.
  for (const bool empty : {false, true}) {
    std::filesystem::remove_all(store_->gamesFolder());
    if (empty) std::filesystem::create_directory(store_->gamesFolder());
    TableTrust trust(*store_);
    std::vector<std::string> warnings;
    EXPECT_EQ(trust.Standing(LoadTable(store_->tablePath()).entries, &warnings), *table_);
    EXPECT_EQ(warnings, std::vector<std::string>{"the games folder " + store_->gamesFolder() +
                                                 " holds none of the table's recordings (is it "
                                                 "mounted?): its 2 scores stand unproved"});
  }
}

}  // namespace
}  // namespace rowfall::scores
