// The scores file on disk: a writer killed at any moment leaves the old table or the new one,
// never less; two writers at once lose no entry; a table that cannot be read is never written
// over.
#include "scores/score_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace rowfall::scores {
namespace {

// A folder of its own for each test, empty.
std::string FreshFolder(const std::string& name) {
  const std::string folder =
      ::testing::TempDir() + "scores_" + std::to_string(::getpid()) + "_" + name;
  std::filesystem::remove_all(folder);
  EXPECT_EQ(::mkdir(folder.c_str(), 0755), 0);
  return folder;
}

// The file alone: every line of it stands (what stands is the table's trust's to say, tested
// with it).
const Vetting kEveryLine = [](const std::vector<ScoreEntry>& entries, std::vector<std::string>*) {
  return entries;
};

// The k-th entry of a writer: its score rises with k, its recording is its own.
ScoreEntry Nth(int writer, int k) {
  char name[64];
  std::snprintf(name, sizeof name, "2026-12-%02d-%02d-%02d-%02d.sim", 1 + writer, k / 3600 % 24,
                k / 60 % 60, k % 60);
  char when[64];
  std::snprintf(when, sizeof when, "2026-12-%02d %02d:%02d:%02d", 1 + writer, k / 3600 % 24,
                k / 60 % 60, k % 60);
  return ScoreEntry{10 * k + writer, 1, 0, when, k, name};
}

// Enters entries from `first` on, one save each, for ever or up to `last`.
[[noreturn]] void Writer(ScoreStore store, int writer, int first, int last) {
  for (int k = first; last == 0 || k <= last; ++k) {
    std::vector<ScoreEntry> table;
    std::vector<std::string> warnings;
    std::string error;
    if (!store.Enter(Nth(writer, k), kEveryLine, &table, &warnings, &error) || !warnings.empty())
      _exit(1);
  }
  _exit(0);
}

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ScoreFile, AWriterKilledAtAnyMomentLeavesTheOldTableOrTheNew) {
  const std::string folder = FreshFolder("killed");
  const ScoreStore store(folder + "/rowfall/scores", folder + "/games");
  std::mt19937 random(21);
  int highest = 0;  // the last entry known to be in the table
  // Kills land at random moments within this long after the start; where a round ends with no
  // save finished (a slow or busy machine), later rounds allow twice as long, so that the
  // moments still spread over whole saves.
  unsigned maxDelayUs = 4000;
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) Writer(store, 0, highest + 1, 0);
    ::usleep(static_cast<useconds_t>(random() % maxDelayUs));
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed on its own: " << status;
    const LoadedTable table = LoadTable(store.tablePath());
    if (highest == 0 && !table.exists) {  // killed before its first save
      maxDelayUs = std::min(2 * maxDelayUs, 256000u);
      continue;
    }
    ASSERT_TRUE(table.exists);
    ASSERT_EQ(table.warnings, std::vector<std::string>{});
    // A whole table: the ten last entries written, the best first.
    ASSERT_FALSE(table.entries.empty());
    const int last = (table.entries.front().score) / 10;
    ASSERT_GE(last, highest) << "the table lost an entry it had";
    if (last == highest) maxDelayUs = std::min(2 * maxDelayUs, 256000u);
    const int count = std::min(last, 10);
    ASSERT_EQ(table.entries.size(), static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
      EXPECT_EQ(table.entries[static_cast<size_t>(i)], Nth(0, last - i));
    highest = last;
  }
  EXPECT_GT(highest, 0) << "no save ever finished";
  // What a killed writer left half-written goes with the next save.
  std::vector<ScoreEntry> table;
  std::vector<std::string> warnings;
  std::string error;
  ASSERT_TRUE(ScoreStore(store).Enter(Nth(0, highest + 1), kEveryLine, &table, &warnings, &error))
      << error;
  std::vector<std::string> files = FilesIn(folder + "/rowfall");
  EXPECT_EQ(files, (std::vector<std::string>{"scores", "scores.lock"}));
}

TEST(ScoreFile, TwoWritersAtOnceLoseNoEntry) {
  const std::string folder = FreshFolder("two");
  const ScoreStore store(folder + "/scores", folder + "/games");
  constexpr int kEach = 12;
  pid_t children[2];
  for (int writer = 0; writer < 2; ++writer) {
    children[writer] = ::fork();
    ASSERT_GE(children[writer], 0);
    if (children[writer] == 0) Writer(store, writer, 1, kEach);
  }
  for (const pid_t child : children) {
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  }
  // The best ten of both: scores 10k + writer, so the writers' last five each, interleaved.
  const LoadedTable table = LoadTable(store.tablePath());
  ASSERT_EQ(table.entries.size(), kBestKept);
  for (size_t i = 0; i < kBestKept; ++i) {
    const int k = kEach - static_cast<int>(i / 2), writer = 1 - static_cast<int>(i % 2);
    EXPECT_EQ(table.entries[i], Nth(writer, k)) << i;
  }
}

TEST(ScoreFile, ATableThatCannotBeReadIsNeverWrittenOver) {
  const std::string folder = FreshFolder("unreadable");
  ScoreStore store(folder + "/scores", folder + "/games");
  // A folder where the table should be: nothing can read it as a file, and nothing replaces it.
  ASSERT_EQ(::mkdir(store.tablePath().c_str(), 0755), 0);
  std::vector<ScoreEntry> table;
  std::vector<std::string> warnings;
  std::string error;
  EXPECT_FALSE(store.Enter(Nth(0, 1), kEveryLine, &table, &warnings, &error));
  EXPECT_NE(error.find("cannot read " + store.tablePath()), std::string::npos) << error;
  struct stat info {};
  EXPECT_TRUE(::stat(store.tablePath().c_str(), &info) == 0 && S_ISDIR(info.st_mode));
  // Nor is it made again from the games: it is there.
  EXPECT_TRUE(store.RebuildIfMissing(
      [](const std::string&, std::string*) -> std::optional<ScoreEntry> {
        ADD_FAILURE() << "proved a game for a table that is there";
        return std::nullopt;
      },
      &warnings, &error));
}

}  // namespace
}  // namespace rowfall::scores
