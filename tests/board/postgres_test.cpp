// The board over a real PostgreSQL 15, started once for this program in a temporary folder
// and reached on a Unix socket only: the API's answers, two servers over one database racing
// for one name, servers migrating one fresh database at once, a newer schema refused, a
// password refused on the command line, and the database stopped and started under the board.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <nlohmann/json.hpp>
#include <thread>

#include "admin_cases.h"
#include "board_fixture.h"
#include "played_run.h"
#include "replay/script.h"
#include "scores/game_id.h"

namespace rowfall::board::testing {
namespace {

using nlohmann::json;

std::string g_folder;  // the server's socket folder and its data
std::string g_as;      // how its commands are run: as nobody when the tests run as root

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

std::string Pg(const std::string& tool) {
  return g_as + ROWFALL_PG_BINDIR "/" + tool;
}

class PostgresServer : public ::testing::Environment {
 public:
  void SetUp() override {
    char pattern[] = "/tmp/rowfall-board-pg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    g_folder = pattern;
    if (geteuid() == 0) {
      // PostgreSQL will not run as root.
      ASSERT_EQ(chown(g_folder.c_str(), 65534, 65534), 0);
      g_as = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ASSERT_EQ(Shell(Pg("initdb") + " -D " + g_folder + "/data -A trust -U board --no-sync " +
                    "-E UTF8 >" + g_folder + "/initdb.log 2>&1"),
              0)
        << "initdb failed: see " << g_folder << "/initdb.log";
    Start();
  }
  void TearDown() override {
    Shell(Pg("pg_ctl") + " -D " + g_folder + "/data -m immediate stop >/dev/null 2>&1");
    std::filesystem::remove_all(g_folder);
  }
  static void Start() {
    ASSERT_EQ(Shell(Pg("pg_ctl") + " -D " + g_folder + "/data -w -l " + g_folder +
                    "/server.log -o \"-k " + g_folder +
                    " -c listen_addresses='' -c fsync=off\" start >/dev/null"),
              0);
  }
  static void Stop() {
    ASSERT_EQ(Shell(Pg("pg_ctl") + " -D " + g_folder + "/data -w -m fast stop >/dev/null"), 0);
  }
};

std::string Url(const std::string& database) {
  return "postgresql:///" + database + "?host=" + g_folder + "&user=board";
}

// A database of its own for each test.
std::string FreshDatabase(const std::string& name) {
  PGconn* pg = PQconnectdb(Url("postgres").c_str());
  EXPECT_EQ(PQstatus(pg), CONNECTION_OK) << PQerrorMessage(pg);
  PQsetNoticeProcessor(
      pg, [](void*, const char*) {}, nullptr);
  PQclear(PQexec(pg, ("DROP DATABASE IF EXISTS " + name).c_str()));
  PGresult* r = PQexec(pg, ("CREATE DATABASE " + name).c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(pg);
  PQclear(r);
  PQfinish(pg);
  return Url(name);
}

void Sql(const std::string& url, const std::string& sql) {
  PGconn* pg = PQconnectdb(url.c_str());
  PGresult* r = PQexec(pg, sql.c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(pg);
  PQclear(r);
  PQfinish(pg);
}

TEST(BoardPostgres, AnswersAsOverSqliteAndKeepsTheRulesThatProvedEachGame) {
  TestBoard b("pg_api", {}, {}, OpenStore(FreshDatabase("api")));
  const std::string game = KeptGame("whole_game.sim");
  const Answer first = b.Post(game, "Ace", kKeyA);
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(json::parse(first.body)["rules"], scores::kProofRulesVersion);
  EXPECT_EQ(b.Post(game, "Ace", kKeyA).status, 200);
  EXPECT_EQ(b.Post(KeptGame("level3_ship.sim"), "ACE", kKeyB).status, 403);
  ASSERT_EQ(b.Post(KeptGame("level3_ship.sim"), "Bee", kKeyB).status, 201);
  const json table = json::parse(b.Get("/api/scores").body);
  ASSERT_EQ(table["scores"].size(), 2u);
  EXPECT_EQ(table["scores"][0]["name"], "Bee");
  EXPECT_EQ(table["scores"][1]["rank"], 2);
  // The recording comes back byte for byte, whatever bytes its comments hold.
  const std::string odd = game + "# caf\xc3\xa9 \xff\xfe\n";
  ASSERT_EQ(b.Post(odd, "Ace", kKeyA).status, 201);
  EXPECT_EQ(b.Get("/api/games/" + scores::GameId(odd)).body, odd);
}

TEST(BoardPostgres, TwoServersOverOneDatabaseHaveOneWinnerOfAClaimRace) {
  const std::string url = FreshDatabase("race");
  TestBoard one("pg_race1", {}, ProofPool::Options{{}, 2, 64, {}}, OpenStore(url));
  TestBoard two("pg_race2", {}, ProofPool::Options{{}, 2, 64, {}}, OpenStore(url));
  for (int round = 0; round < 5; ++round) {
    const std::string name = "Racer" + std::to_string(round);
    Answer a, b;
    std::thread ta(
        [&] { a = one.Post(KeptGame("whole_game.sim") + "# " + name + "\n", name, kKeyA); });
    std::thread tb(
        [&] { b = two.Post(KeptGame("level3_ship.sim") + "# " + name + "\n", name, kKeyB); });
    ta.join();
    tb.join();
    EXPECT_EQ((a.status == 201) + (b.status == 201), 1) << a.body << b.body;
    EXPECT_EQ((a.status == 403) + (b.status == 403), 1) << a.body << b.body;
  }
  EXPECT_EQ(json::parse(one.Get("/api/scores").body)["total"], 5);
  EXPECT_EQ(json::parse(two.Get("/api/scores").body)["total"], 5);
}

TEST(BoardPostgres, ServersStartingTogetherMakeTheSchemaOnceAndANewerOneIsRefused) {
  const std::string url = FreshDatabase("schema");
  std::vector<std::thread> servers;
  std::atomic<int> opened = 0;
  for (int i = 0; i < 6; ++i) {
    servers.emplace_back([&] {
      try {
        OpenStore(url);
        ++opened;
      } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
      }
    });
  }
  for (std::thread& t : servers) t.join();
  EXPECT_EQ(opened, 6);
  Sql(url, "UPDATE board_meta SET value = '" + std::to_string(kSchemaVersion + 1) +
               "' WHERE key = 'schema'");
  try {
    OpenStore(url);
    ADD_FAILURE() << "a newer schema was taken";
  } catch (const StoreRefused& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this server's"), std::string::npos)
        << e.what();
  }
}

TEST(BoardPostgres, EveryServerOverOneDatabaseGivesOneGameOfTheDayAndOneTableOfIt) {
  const std::string url = FreshDatabase("daily");
  std::vector<std::thread> servers;
  std::vector<std::string> secrets(4);
  for (size_t i = 0; i < secrets.size(); ++i) {
    servers.emplace_back([&, i] { secrets[i] = OpenStore(url)->DailySecret(); });
  }
  for (std::thread& t : servers) t.join();
  EXPECT_EQ(secrets[0].size(), 64u);
  for (const std::string& secret : secrets) EXPECT_EQ(secret, secrets[0]);

  TestBoard one("pg_daily1", {}, {}, OpenStore(url));
  TestBoard two("pg_daily2", {}, {}, OpenStore(url));
  const json daily = json::parse(one.Get("/api/daily").body);
  EXPECT_EQ(json::parse(two.Get("/api/daily").body), daily);
  const std::string run =
      PlayedRun(replay::ParseScript("clock " + daily["clock"].get<std::string>() + "\n").clock);
  const Answer first = one.Post(UpToGameEnd(run, 1), "Ace", kKeyA);
  ASSERT_EQ(first.status, 201) << first.body;
  EXPECT_EQ(json::parse(first.body)["daily"]["entered"], true) << first.body;
  const Answer second = two.Post(UpToGameEnd(run, 2), "Ace", kKeyA);
  ASSERT_EQ(second.status, 201) << second.body;
  EXPECT_EQ(json::parse(second.body)["daily"]["entered"], false) << second.body;
  const json table = json::parse(two.Get("/api/daily/scores").body);
  ASSERT_EQ(table["total"], 1) << table;
  EXPECT_EQ(table["scores"][0]["id"], json::parse(first.body)["id"]);
  EXPECT_EQ(table["clock"], daily["clock"]);

  // A server started again, and the next day.
  TestBoard again("pg_daily3", {}, {}, OpenStore(url));
  EXPECT_EQ(json::parse(again.Get("/api/daily").body), daily);
  again.now += 86400;
  const json next = json::parse(again.Get("/api/daily").body);
  EXPECT_EQ(next["date"], "2027-01-02");
  EXPECT_NE(next["clock"], daily["clock"]);
  EXPECT_EQ(json::parse(again.Get("/api/daily/scores?date=2027-01-01").body), table);
}

TEST(BoardPostgres, ADatabaseOfTheFirstSchemaIsBroughtUpToDate) {
  const std::string url = FreshDatabase("migrate");
  {
    TestBoard b("pg_migrate", {}, {}, OpenStore(url));
    ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA).status, 201);
  }
  // What a server of schema 1 left: no secret and no day's tables.
  Sql(url,
      "DROP TABLE daily_games; DELETE FROM board_meta WHERE key = 'daily-secret'; UPDATE "
      "board_meta SET value = '1' WHERE key = 'schema'");
  TestBoard b("pg_migrate_again", {}, {}, OpenStore(url));
  EXPECT_EQ(b.store->DailySecret().size(), 64u);
  EXPECT_EQ(json::parse(b.Get("/api/scores").body)["total"], 1);
  const std::string clock = json::parse(b.Get("/api/daily").body)["clock"];
  const Answer a = b.Post(
      UpToGameEnd(PlayedRun(replay::ParseScript("clock " + clock + "\n").clock), 1), "Ace", kKeyA);
  ASSERT_EQ(a.status, 201) << a.body;
  EXPECT_EQ(json::parse(a.body)["daily"]["entered"], true) << a.body;
}

TEST(BoardPostgres, APasswordIsNeverTakenFromTheUrl) {
  for (const std::string url :
       {"postgresql://board:secret@localhost/board", "postgresql:///board?password=secret"}) {
    try {
      OpenStore(url);
      ADD_FAILURE() << url;
    } catch (const StoreRefused& e) {
      EXPECT_NE(std::string(e.what()).find("PGPASSWORD"), std::string::npos) << e.what();
      EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    }
  }
}

TEST(BoardPostgres, TheDatabaseStoppedUnderTheBoardIs503UntilItIsBack) {
  TestBoard b("pg_restart", {}, {}, OpenStore(FreshDatabase("restart")));
  ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA).status, 201);
  PostgresServer::Stop();
  const Answer down = b.Post(KeptGame("level3_ship.sim"), "Ace", kKeyA);
  EXPECT_EQ(down.status, 503) << down.body;
  EXPECT_EQ(b.Get("/health").status, 503);
  EXPECT_EQ(b.Get("/api/scores").status, 503);
  PostgresServer::Start();
  EXPECT_EQ(b.Get("/health").status, 200);
  EXPECT_EQ(b.Post(KeptGame("level3_ship.sim"), "Ace", kKeyA).status, 201);
  EXPECT_EQ(json::parse(b.Get("/api/scores?all=1").body)["total"], 2);
}

class PostgresAdmin : public ::testing::TestWithParam<AdminCase> {};

TEST_P(PostgresAdmin, DoesWhatItSaysAndNothingElse) {
  RunAdminCase(GetParam(), FreshDatabase(std::string("admin_") + GetParam().label));
}

INSTANTIATE_TEST_SUITE_P(Each, PostgresAdmin, ::testing::ValuesIn(AdminCases()),
                         [](const auto& param) { return std::string(param.param.label); });

TEST(BoardPostgres, TheKeeperListsEveryGameBestFirst) {
  CheckEveryGameListed(FreshDatabase("admin_every_game"));
}

TEST(BoardPostgres, AReleasedNameGoesToTheNextGameThatScores) {
  CheckReleaseThenClaim(FreshDatabase("admin_release"));
}

TEST(BoardPostgres, ADeletedGameLeavesTheTable) {
  CheckDeletedGameGone(FreshDatabase("admin_deleted"));
}

// A rename and a claim of the new name at once, from two servers: the unique index lets one
// of them have it.
TEST(BoardPostgres, ARenameOntoANameClaimedMeanwhileIsRefused) {
  const std::string url = FreshDatabase("admin_rename_race");
  const std::unique_ptr<Store> keeper = OpenStore(url);
  const std::unique_ptr<Store> server = OpenStore(url);
  for (int round = 0; round < 10; ++round) {
    const std::string from = "From" + std::to_string(round);
    const std::string to = "To" + std::to_string(round);
    ASSERT_EQ(
        keeper->AddGame(
            SyntheticGame(std::string(63, 'a') + std::to_string(round), from, 100, 1, kKeyA), 100),
        Added::Added);
    Renamed renamed = Renamed::NoSuchName;
    Added claimed = Added::Duplicate;
    std::thread a([&] { renamed = keeper->RenameName(FoldName(from), to); });
    std::thread b([&] {
      claimed = server->AddGame(
          SyntheticGame(std::string(63, 'b') + std::to_string(round), to, 200, 2, kKeyB), 100);
    });
    a.join();
    b.join();
    EXPECT_EQ((renamed == Renamed::Renamed) + (claimed == Added::Added), 1)
        << static_cast<int>(renamed) << " " << static_cast<int>(claimed);
    EXPECT_EQ(keeper->GamesOf(FoldName(to)).size(), 1u);
  }
}

}  // namespace
}  // namespace rowfall::board::testing

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new rowfall::board::testing::PostgresServer);
  return RUN_ALL_TESTS();
}
