// The keeper's commands over SQLite: the table of cases, a release and its next claim, a
// deleted game gone from the table; and the program itself, over the default database, beside
// a server's write.
#include <sqlite3.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "admin_cases.h"

namespace rowfall::board::testing {
namespace {

// The name goes into the folder's name, so tests with different names work on separate databases.
std::string SqliteUrl(const std::string& name) {
  return "sqlite:" + FreshFolder("admin_" + name) + "/board.sqlite";
}

class SqliteAdmin : public ::testing::TestWithParam<AdminCase> {};

TEST_P(SqliteAdmin, DoesWhatItSaysAndNothingElse) {
  RunAdminCase(GetParam(), SqliteUrl(GetParam().label));
}

// A case's label serves as the test's name as well as its folder's, so labels must be unique and
// hold only letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Each, SqliteAdmin, ::testing::ValuesIn(AdminCases()),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(BoardAdmin, ListsEveryGameBestFirstOverSqlite) {
  CheckEveryGameListed(SqliteUrl("every_game"));
}

TEST(BoardAdmin, AReleasedNameGoesToTheNextGameThatScoresOverSqlite) {
  CheckReleaseThenClaim(SqliteUrl("release_claim"));
}

TEST(BoardAdmin, ADeletedGameLeavesTheTableOverSqlite) {
  CheckDeletedGameGone(SqliteUrl("deleted"));
}

struct Ran {
  // The exit code, or -1 if the program did not exit by itself, for example when a signal killed
  // it.
  int status;
  std::string out;  // standard output and standard error, in order
};

// The line is run by a shell: `environment` stands before the program as assignments for that one
// command, and `args` is split at spaces, so a path passed in it must hold none.
Ran Program(const std::string& environment, const std::string& args) {
  const std::string command =
      environment + " " + ROWFALL_BOARD_PROGRAM + " admin " + args + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  // pclose waits for the program to end and gives a wait status, not an exit code, hence the
  // macros below.
  const int status = pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

TEST(BoardAdminProgram, WorksOnTheDefaultDatabaseAndNeverMakesOne) {
  const std::string data = FreshFolder("admin_default");
  const std::string env = "XDG_DATA_HOME=" + data;
  // There is no database yet, so the command must fail and name the path it looked at. The check
  // after it shows that not even the folder was made on the way.
  const Ran none = Program(env, "names");
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "rowfall-board admin: no board's database at \"" + data +
                          "/rowfall-board/board.sqlite\"\n");
  EXPECT_FALSE(std::filesystem::exists(data + "/rowfall-board"));
  std::filesystem::create_directories(data + "/rowfall-board");
  FillBoard(*OpenStore(data + "/rowfall-board/board.sqlite"));
  const Ran names = Program(env, "names");
  EXPECT_EQ(names.status, 0) << names.out;
  EXPECT_NE(names.out.find("Bee\t1\t5000\theld\n"), std::string::npos) << names.out;
  const Ran unknown = Program(env, "delete-name Nobody");
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "rowfall-board admin: no name \"Nobody\" on this board\n");
}

TEST(BoardAdminProgram, HelpSaysHowToBackTheBoardUp) {
  const Ran help = Program("", "--help");
  EXPECT_EQ(help.status, 0);
  for (const char* said : {".backup", "VACUUM INTO", "pg_dump", "delete-game ID", "release NAME"}) {
    EXPECT_NE(help.out.find(said), std::string::npos) << said;
  }
}

// A server's write in progress (SQLite allows one writer at a time) makes the keeper's command
// wait its turn, not fail: the database is shared with running servers.
TEST(BoardAdminProgram, WaitsForAServersWriteToEnd) {
  const std::string folder = FreshFolder("admin_busy");
  const std::string path = folder + "/board.sqlite";
  FillBoard(*OpenStore(path));
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  // IMMEDIATE takes the write lock at once, where a plain BEGIN would put it off until the first
  // write. The lock is thus held before the program starts.
  ASSERT_EQ(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread writer([db] {
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  });
  const auto start = std::chrono::steady_clock::now();
  const Ran released = Program("", "--database " + path + " release Ace");
  const auto waited = std::chrono::steady_clock::now() - start;
  // The thread still uses the connection for its COMMIT, so it must end before the connection is
  // closed.
  writer.join();
  sqlite3_close(db);
  EXPECT_EQ(released.status, 0) << released.out;
  // The writer's 700 ms may begin a little before `start` is read, so 100 ms are allowed for that.
  // A command that ignored the lock or gave up at once would return far sooner.
  EXPECT_GE(waited, std::chrono::milliseconds(600));
  // Released as "Ace" and found as "ace": the store looks names up folded, and a released name
  // keeps its record.
  EXPECT_TRUE(OpenStore(path)->FindName("ace")->released);
}

}  // namespace
}  // namespace rowfall::board::testing
