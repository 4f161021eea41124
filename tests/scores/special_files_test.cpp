// Special files where the scores' files belong: a pipe among the games, as the table or as its
// lock is never waited on, one warning each; another program that holds the table's lock too
// long costs the finished game its entry now, not the game: it is kept and entered at the next
// start.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "played_games.h"
#include "scores/game_history.h"
#include "scores/proof.h"
#include "scores/table_trust.h"

namespace rowfall::scores {
namespace {

// Runs `check` in a child process that a hang would leave waiting: it must end, and pass,
// within a few seconds. A failing check says why on standard error.
void EndsAndHolds(const std::function<bool()>& check) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);
    _exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status))
      << "ended by signal " << WTERMSIG(status) << (WTERMSIG(status) == SIGALRM ? ": it hung" : "");
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

bool Says(const std::vector<std::string>& lines, const std::string& part) {
  for (const std::string& line : lines) {
    if (line.find(part) != std::string::npos) return true;
  }
  std::fprintf(stderr, "none of %s says \"%s\"\n", testing::PrintToString(lines).c_str(),
               part.c_str());
  return false;
}

TEST(SpecialFiles, APipeAmongTheGamesIsNeverWaitedFor) {
  const std::string folder = FreshFolder("pipe_game");
  ScoreStore store(folder + "/scores", folder + "/games");
  const Played played = PlayTwoGames(store);
  ASSERT_EQ(played.tables.size(), 2u);
  const std::string pipe = "2026-12-25-10-00-00.sim";
  ASSERT_EQ(::mkfifo(store.GamePath(pipe).c_str(), 0644), 0);
  EndsAndHolds([&] {
    // The table made again from the games, the pipe among them.
    ::unlink(store.tablePath().c_str());
    std::vector<std::string> warnings;
    std::string error;
    const Prover prove = [&](const std::string& name, std::string* reason) {
      std::optional<ScoreEntry> entry;
      if (auto proved = ProveRecordingFile(store.GamePath(name), reason)) {
        entry = EntryOf(name, *proved);
      }
      return entry;
    };
    if (!store.RebuildIfMissing(prove, &warnings, &error)) return false;
    if (warnings.size() != 1 ||
        !Says(warnings, store.GamePath(pipe) +
                            " is not entered: cannot read it: it is a pipe, not a regular file")) {
      return false;
    }
    // A line of the table that names it.
    std::vector<ScoreEntry> entries = LoadTable(store.tablePath()).entries;
    if (entries.size() != 2) return false;
    ScoreEntry fake = entries.front();
    fake.recording = pipe;
    fake.score += 100;
    entries.insert(entries.begin(), fake);
    WriteFile(store.tablePath(), FormatTable(entries));
    TableTrust trust(store);
    warnings.clear();
    if (trust.Standing(LoadTable(store.tablePath()).entries, &warnings).size() != 2) return false;
    return warnings.size() == 1 && Says(warnings, "its recording " + store.GamePath(pipe) +
                                                      " is none: it is a pipe, not a regular file");
  });
}

TEST(SpecialFiles, APipeAsTheTableOrItsLockIsOneWarningAndTheGameIsEnteredLater) {
  for (const std::string which : {"scores", "scores.lock"}) {
    const std::string folder = FreshFolder("pipe_" + which);
    ScoreStore store(folder + "/scores", folder + "/games");
    ASSERT_EQ(::mkfifo((folder + "/" + which).c_str(), 0644), 0);
    EndsAndHolds([&] {
      const Played played = PlayTwoGames(store);
      // Each game says once that it is not entered now, and is kept.
      if (played.said.size() != 2 || !played.tables.empty() ||
          !Says(played.said, "; the game is kept and entered at the next start") ||
          !Says(played.said, which == "scores" ? "it is a pipe, not a regular file"
                                               : "it is not a regular file")) {
        return false;
      }
      if (store.Unentered().size() != 2) return false;
      // At the next start, with the pipe gone, both are entered.
      ::unlink((folder + "/" + which).c_str());
      TableTrust trust(store);
      std::vector<std::string> warnings;
      EnterUnentered(store, trust, &warnings);
      return warnings.empty() && store.Unentered().empty() &&
             LoadTable(store.tablePath()).entries.size() == 2;
    });
  }
}

TEST(SpecialFiles, ALockHeldTooLongCostsTheEntryNowAndNotTheGame) {
  const std::string folder = FreshFolder("lock_held");
  ScoreStore store(folder + "/scores", folder + "/games");
  // Another program takes the lock and keeps it.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    const int fd = ::open((store.tablePath() + ".lock").c_str(), O_RDWR | O_CREAT, 0644);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) _exit(1);
    char byte = 1;
    if (::write(ready[1], &byte, 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  EndsAndHolds([&] {
    const auto start = std::chrono::steady_clock::now();
    const Played played = PlayTwoGames(store);
    const double waited =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // About a second at each game's end, never without end (a bound, not a measurement).
    if (waited < 1.8 || waited > 8) return false;
    return played.said.size() == 2 && played.tables.empty() &&
           Says(played.said, "cannot lock " + store.tablePath() +
                                 ".lock: another program has held it for 1 s; the game is kept "
                                 "and entered at the next start") &&
           store.Unentered().size() == 2;
  });
  ::kill(holder, SIGTERM);
  ::waitpid(holder, nullptr, 0);
  ::close(ready[0]);
  ::close(ready[1]);
  // The next start, with the lock free: both games entered, their marks gone.
  ASSERT_EQ(store.Unentered().size(), 2u);
  TableTrust trust(store);
  std::vector<std::string> warnings;
  EnterUnentered(store, trust, &warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{});
  EXPECT_EQ(store.Unentered(), std::vector<std::string>{});
  EXPECT_EQ(LoadTable(store.tablePath()).entries.size(), 2u);
  EXPECT_EQ(store.GameFiles().size(), 2u);
}

}  // namespace
}  // namespace rowfall::scores
