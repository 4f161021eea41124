// The game of the day over a real SQLite database: one clock for the whole UTC day, kept
// across a restart and shared by two stores over one file, another the next day (the board's
// clock moved by the test); its table taking the first game of a run from that clock and
// nothing else, each name's best, a run begun before midnight; the HTML page's part.
#include "board/daily.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <nlohmann/json.hpp>
#include <set>

#include "board_fixture.h"
#include "played_run.h"
#include "replay/kept_game.h"
#include "replay/script.h"
#include "scores/game_id.h"
#include "scores/proof.h"

namespace rowfall::board::testing {
namespace {

using nlohmann::json;

// In seconds, like the fixture's `now`, whose zero is midnight UTC at the start of 2027-01-01.
// `b.now = kDay` is therefore the first moment of 2027-01-02.
constexpr double kDay = 86400;

json Body(const Answer& a) {
  return json::parse(a.body);
}

// The clock a recording's run starts from, as /api/daily writes it.
std::string ClockOf(const std::string& recording) {
  return ClockText(replay::ParseScript(recording).clock);
}

// Reads the time through a one-line script, so a clock from the API goes through the same parser
// as the clock line of a recording.
ClockReading Reading(const std::string& text) {
  return replay::ParseScript("clock " + text + "\n").clock;
}

TEST(BoardDaily, HmacSha256AgreesWithTheStandardsVectors) {
  struct Case {
    std::string key, message, mac;
  };
  const Case cases[] = {
      {std::string(20, '\x0b'), "Hi There",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"Jefe", "what do ya want for nothing?",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      // A key longer than SHA-256's block is hashed first.
      {std::string(131, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(scores::HexText(HmacSha256(c.key, c.message)), c.mac) << c.message;
  }
}

TEST(BoardDaily, DatesAreWholeDaysOfTheCalendar) {
  EXPECT_EQ(DayStartUs("2027-01-01"), int64_t{1'798'761'600} * 1'000'000);
  // A leap day, 424 days after the date above: 365 of 2027, 31 of January and 28 of February. The
  // same day in 2027 does not exist and is refused below.
  EXPECT_EQ(DayStartUs("2028-02-29"), int64_t{1'835'395'200} * 1'000'000);
  // Refused are days and months out of range, fields of the wrong width, other separators,
  // trailing letters, dates before 1970 and empty text.
  for (const char* wrong : {"2027-02-29", "2027-13-01", "2027-00-10", "2027-01-00", "2027-1-01",
                            "27-01-01", "2027-01-1x", "2027/01/01", "1969-12-31", ""}) {
    EXPECT_FALSE(DayStartUs(wrong)) << wrong;
  }
  // One microsecond before midnight still belongs to the old day; midnight itself opens the new
  // one.
  EXPECT_EQ(UtcDate(int64_t{1'798'761'600} * 1'000'000 - 1), "2026-12-31");
  EXPECT_EQ(UtcDate(int64_t{1'798'761'600} * 1'000'000), "2027-01-01");
}

TEST(BoardDaily, AProofWorkerTellsWhichGameOfItsRunAGameIsAndTheClockItStartsFrom) {
  // Runs the real program as the worker, so the game's number and the clock are checked after
  // their way back from another process.
  ProofPool pool(ProofPool::Options{{ROWFALL_BOARD_PROGRAM, "--proof-worker"}, 1, 8, {}});
  const std::string run = PlayedRun(ClockReading{23, 59, 59, 99});
  struct Case {
    std::string recording;
    int game, clock;
  };
  // Clocks are counted in hundredths of a second since midnight: 02:38:13.27 is 9,493 seconds and
  // 27 hundredths, or 949,327, and 23:59:59.99 is the last one of the day, 8,639,999. The second
  // case is game 2 of its run but still reports the clock at which the run began.
  const Case cases[] = {{KeptGame("whole_game.sim"), 1, ((2 * 60 + 38) * 60 + 13) * 100 + 27},
                        {UpToGameEnd(run, 2), 2, 8'639'999}};
  for (const Case& c : cases) {
    const ProofResult proved = pool.Submit(c.recording)->get();
    ASSERT_EQ(proved.kind, ProofResult::Kind::Proved) << proved.reason;
    EXPECT_EQ(proved.game.game, c.game);
    EXPECT_EQ(proved.startClock, c.clock);
  }
}

TEST(BoardDaily, TheClockHoldsAllDayAndTheNextDayHasAnother) {
  TestBoard b("daily_clock");
  b.now = 0;  // 2027-01-01 00:00:00 UTC
  const json first = Body(b.Get("/api/daily"));
  EXPECT_EQ(first["date"], "2027-01-01");
  // A time of day as a script's clock line writes it.
  EXPECT_EQ(ClockText(Reading(first["clock"])), first["clock"]) << first;
  EXPECT_EQ(first["secondsLeft"], 86400);
  struct Moment {
    double at;
    const char* date;
    int secondsLeft;
  };
  // Seconds left are rounded up: half a second before midnight still gives 1. At midnight the
  // count starts again at 86400 under the next date, so none of these moments gives 0.
  const Moment moments[] = {{1, "2027-01-01", 86399},
                            {kDay - 0.5, "2027-01-01", 1},
                            {kDay, "2027-01-02", 86400},
                            {kDay + 3600, "2027-01-02", 82800}};
  for (const Moment& m : moments) {
    b.now = m.at;
    const json daily = Body(b.Get("/api/daily"));
    EXPECT_EQ(daily["date"], m.date) << m.at;
    EXPECT_EQ(daily["secondsLeft"], m.secondsLeft) << m.at;
    if (daily["date"] == "2027-01-01") {
      EXPECT_EQ(daily["clock"], first["clock"]) << m.at;
    }
  }
  // Each day its own clock (two days alike would be a 1 in 8 640 000 chance).
  std::set<std::string> clocks;
  // The set drops equal clocks, so five entries mean that all five days differ.
  for (int day = 0; day < 5; ++day) {
    b.now = day * kDay + 100;
    clocks.insert(Body(b.Get("/api/daily"))["clock"].get<std::string>());
  }
  EXPECT_EQ(clocks.size(), 5u);
}

TEST(BoardDaily, TheClockSurvivesARestartAndIsSharedOverOneDatabase) {
  TestBoard b("daily_restart");
  const json before = Body(b.Get("/api/daily"));
  const std::string file = b.folder + "/board.sqlite";
  {
    // Opens the same file while the first board still has it open. Both fixtures start at the same
    // `now`, so the whole answers can be compared, seconds left included.
    TestBoard other("daily_restart_other", {}, {}, OpenSqliteStore(file));
    EXPECT_EQ(Body(other.Get("/api/daily")), before);
  }
  const std::string secret = b.store->DailySecret();
  EXPECT_EQ(secret.size(), 64u);
  // The board keeps a reference to the store, so it must go first. Both are closed before the file
  // is opened again, as in a restart.
  b.board.reset();
  b.store.reset();
  TestBoard restarted("daily_restart_again", {}, {}, OpenSqliteStore(file));
  EXPECT_EQ(Body(restarted.Get("/api/daily")), before);
  // Another board's database has a secret of its own.
  TestBoard elsewhere("daily_elsewhere");
  // The secret is made for each database, so the tests cannot write a day's clock down beforehand;
  // they ask the board for it and play from there.
  EXPECT_NE(elsewhere.store->DailySecret(), secret);
}

// A day's table as the API answers it: each row's name and score.
std::vector<std::pair<std::string, int>> Table(TestBoard& b, const std::string& query = "") {
  const Answer a = b.Get("/api/daily/scores" + query);
  EXPECT_EQ(a.status, 200) << a.body;
  std::vector<std::pair<std::string, int>> rows;
  const json table = Body(a);
  // Keeps the order of the answer, so comparing with a list checks the ranking too. Without a date
  // in `query` the table is today's.
  for (const json& row : table["scores"]) rows.emplace_back(row["name"], row["score"]);
  return rows;
}

TEST(BoardDaily, TheTableTakesTheFirstGameOfARunFromTheDaysClockAndNothingElse) {
  TestBoard b("daily_table");
  const std::string clock = Body(b.Get("/api/daily"))["clock"];
  const std::string run = PlayedRun(Reading(clock));
  ASSERT_EQ(ClockOf(run), clock);
  // The run goes on past its first game. This cuts the recording at the end of game 1, the one
  // game of a run that the day's table takes.
  const std::string first = UpToGameEnd(run, 1);

  const Answer entered = b.Post(first, "Ace", kKeyA);
  ASSERT_EQ(entered.status, 201) << entered.body;
  ASSERT_GT(Body(entered)["score"].get<int>(), 0);
  EXPECT_EQ(Body(entered)["daily"], (json{{"entered", true}, {"date", "2027-01-01"}, {"rank", 1}}));
  // Sent again, the same answer.
  b.now += 60;
  EXPECT_EQ(Body(b.Post(first, "Ace", kKeyA))["daily"], Body(entered)["daily"]);

  // The second game of the same run, whole-run or kept alone, goes on the board but not in the
  // day's table; so does a game whose run starts from another clock.
  std::string reason;
  // Makes a recording of game 2 by itself. It must still tell that it was the second of its run,
  // or cutting out a later game would be a way into the day's table.
  const std::optional<std::string> keptSecond =
      replay::KeptGameText(UpToGameEnd(run, 2), 2, &reason);
  ASSERT_TRUE(keptSecond) << reason;
  struct Refused {
    std::string what, recording, reason;
  };
  // The first case is refused for its clock, the other two for their place in the run, though
  // their run starts from the right clock.
  const Refused refused[] = {
      {"a run from another clock", KeptGame("whole_game.sim"), "its run starts from 02:38:13.27"},
      {"the run's second game", UpToGameEnd(run, 2), "it is game 2 of its run"},
      {"the run's second game alone", *keptSecond, "it is game 2 of its run"},
  };
  for (const Refused& r : refused) {
    const Answer a = b.Post(r.recording, "Bee", kKeyB);
    // Still 201: being left out of the day's table does not keep a game off the board. The summary
    // asked for below must give the same reason, so it can be had after the post as well.
    ASSERT_EQ(a.status, 201) << r.what << ": " << a.body;
    const json daily = Body(a)["daily"];
    EXPECT_EQ(daily["entered"], false) << r.what;
    EXPECT_NE(daily["reason"].get<std::string>().find(r.reason), std::string::npos) << daily;
    EXPECT_EQ(Body(b.Get("/api/games/" + scores::GameId(r.recording) + "/summary"))["daily"], daily)
        << r.what;
  }
  EXPECT_EQ(Table(b),
            (std::vector<std::pair<std::string, int>>{{"Ace", Body(entered)["score"].get<int>()}}));
  // Ace's game and the three that the day's table refused.
  EXPECT_EQ(Body(b.Get("/api/scores?all=1"))["total"], 4);
  const json table = Body(b.Get("/api/daily/scores?date=2027-01-01"));
  EXPECT_EQ(table["date"], "2027-01-01");
  EXPECT_EQ(table["clock"], clock);
  EXPECT_EQ(table["total"], 1);
  EXPECT_EQ(table["scores"][0]["id"], scores::GameId(first));
  EXPECT_EQ(table["scores"][0]["rank"], 1);

  // The next day's table is another, empty one; the day before stays as it was.
  b.now += kDay;
  EXPECT_TRUE(Table(b).empty());
  EXPECT_EQ(Table(b, "?date=2027-01-01").size(), 1u);
}

TEST(BoardDaily, TheTableListsEachNamesBestFirstGame) {
  TestBoard b("daily_best");
  const ClockReading clock = Reading(Body(b.Get("/api/daily"))["clock"]);
  std::vector<std::string> games;
  std::vector<int> scores;
  // Another pace of shots from the same clock gives another recording, so one day has three
  // different games.
  for (const int shotEvery : {30, 24, 36}) {
    games.push_back(UpToGameEnd(PlayedRun(clock, shotEvery), 1));
    std::string reason;
    // The day's clock differs from one database to the next, and the scores with it, so the
    // expected ones are worked out here by proving the games directly.
    const std::optional<scores::ProvedGame> p = scores::ProveRecording(games.back(), &reason);
    ASSERT_TRUE(p) << reason;
    scores.push_back(p->score);
  }
  // If Ace's two games were the same recording, the second post would answer 200 and the test
  // would show nothing about choosing the better one.
  ASSERT_NE(scores::GameId(games[0]), scores::GameId(games[1]));
  // Ace plays twice; Bee once.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(b.Post(games[i], "Ace", kKeyA).status, 201);
  ASSERT_EQ(b.Post(games[2], "Bee", kKeyB).status, 201);
  const int ace = std::max(scores[0], scores[1]);
  std::vector<std::pair<std::string, int>> expected{{"Ace", ace}, {"Bee", scores[2]}};
  // Either name may come out ahead, so the expected order follows the scores. On equal scores Ace,
  // who sent first, stays on top.
  if (scores[2] > ace) std::swap(expected[0], expected[1]);
  EXPECT_EQ(Table(b), expected);
  EXPECT_EQ(Body(b.Get("/api/daily/scores"))["total"], 2);
  EXPECT_EQ(Table(b, "?limit=1&offset=1"), (std::vector<std::pair<std::string, int>>{expected[1]}));
}

TEST(BoardDaily, AGameDeletedFromTheBoardLeavesItsDaysTable) {
  TestBoard b("daily_deleted");
  const ClockReading clock = Reading(Body(b.Get("/api/daily"))["clock"]);
  const std::string ace = UpToGameEnd(PlayedRun(clock), 1);
  const std::string bee = UpToGameEnd(PlayedRun(clock, 24), 1);
  ASSERT_EQ(b.Post(ace, "Ace", kKeyA).status, 201);
  ASSERT_EQ(b.Post(bee, "Bee", kKeyB).status, 201);
  ASSERT_EQ(Table(b).size(), 2u);
  // Deletes straight from the store, as a keeper does beside a running server. The clock has not
  // moved since the table was last read, so the day's table, unlike a page of all scores, must not
  // be answered from memory.
  ASSERT_TRUE(b.store->DeleteGame(scores::GameId(ace)));
  EXPECT_EQ(Table(b).size(), 1u);
  EXPECT_EQ(Table(b)[0].first, "Bee");
  // Takes the folded name and removes the name's games too, so the day's table loses its last row.
  ASSERT_TRUE(b.store->DeleteName("bee"));
  EXPECT_TRUE(Table(b).empty());
  EXPECT_EQ(Body(b.Get("/api/daily/scores"))["total"], 0);
}

TEST(BoardDaily, ARunBegunBeforeMidnightCountsForItsDayForAnHourAfter) {
  struct Case {
    double sentAfterMidnight;
    bool entered;
  };
  // The hour is open at its end: a game sent 3599 seconds after midnight counts, one sent at 3600
  // does not.
  for (const Case c : {Case{600, true}, Case{3599, true}, Case{3600, false}, Case{7200, false}}) {
    TestBoard b("daily_midnight");
    b.now = kDay - 60;  // 2027-01-01 23:59:00
    const std::string clock = Body(b.Get("/api/daily"))["clock"];
    const std::string game = UpToGameEnd(PlayedRun(Reading(clock)), 1);
    b.now = kDay + c.sentAfterMidnight;
    const Answer a = b.Post(game, "Ace", kKeyA);
    // The late games go on the board as well; lateness costs them the day's table and nothing
    // more.
    ASSERT_EQ(a.status, 201) << a.body;
    EXPECT_EQ(Body(a)["daily"]["entered"], c.entered) << c.sentAfterMidnight << a.body;
    EXPECT_EQ(Table(b, "?date=2027-01-01").size(), c.entered ? 1u : 0u);
    // The next day's table stays empty in all four cases: a game belongs to the day whose clock it
    // started from, not to the day it was sent.
    EXPECT_TRUE(Table(b).empty());
  }
}

TEST(BoardDaily, TheTablesOfDaysToComeAndOfNoDayAreRefused) {
  TestBoard b("daily_dates");
  b.now = kDay + 10;  // 2027-01-02
  EXPECT_EQ(b.Get("/api/daily/scores?date=2027-01-03").status, 404);
  // The refusal must not mention the clock, or anyone could play tomorrow's game today.
  EXPECT_EQ(b.Get("/api/daily/scores?date=2027-01-03").body.find("clock"), std::string::npos);
  // "?date=" shows that an empty date is an error and is not taken for a missing one, which would
  // mean today.
  for (const char* query :
       {"?date=2027-02-30", "?date=tomorrow", "?date=", "?limit=0", "?limit=101", "?offset=-1"}) {
    EXPECT_EQ(b.Get(std::string("/api/daily/scores") + query).status, 400) << query;
  }
  // A past day's table, empty, and its clock: the day's game is no secret once it has come.
  const json past = Body(b.Get("/api/daily/scores?date=2026-12-25"));
  EXPECT_EQ(past["total"], 0);
  // A day's clock follows from the secret and the date alone, so the board can give one for a day
  // on which nobody asked or played.
  EXPECT_EQ(past["clock"], ClockText(DailyClock(b.store->DailySecret(), "2026-12-25")));
  EXPECT_EQ(Body(b.Get("/api/daily/scores?date=2027-01-02"))["clock"],
            Body(b.Get("/api/daily"))["clock"]);
}

TEST(BoardDaily, TheHtmlPageShowsTheDaysClockAndTable) {
  TestBoard b("daily_html");
  const std::string clock = Body(b.Get("/api/daily"))["clock"];
  const Answer none = b.Get("/");
  EXPECT_NE(none.body.find("Game of the day, 2027-01-01"), std::string::npos) << none.body;
  // The link carries the day's clock, so the game opened from it starts where the day's table
  // requires.
  EXPECT_NE(none.body.find("index.html?clock=" + clock), std::string::npos) << none.body;
  EXPECT_NE(none.body.find("No game of today's"), std::string::npos);
  const std::string game = UpToGameEnd(PlayedRun(Reading(clock)), 1);
  ASSERT_EQ(b.Post(game, "<b>Ace</b>", kKeyA).status, 201);
  const std::string page = b.Get("/").body;
  // The searches below begin here, so the name or id standing earlier on the page cannot satisfy
  // them.
  const size_t daily = page.find("<table id=\"daily\">");
  ASSERT_NE(daily, std::string::npos) << page;
  EXPECT_NE(page.find("&lt;b&gt;Ace&lt;/b&gt;", daily), std::string::npos) << page;
  EXPECT_NE(page.find(scores::GameId(game), daily), std::string::npos);
  EXPECT_EQ(page.find("<b>Ace"), std::string::npos);
}

TEST(BoardDaily, ADatabaseOfTheFirstSchemaIsBroughtUpToDate) {
  TestBoard b("daily_migrate");
  const std::string file = b.folder + "/board.sqlite";
  ASSERT_EQ(b.Post(KeptGame("whole_game.sim"), "Ace", kKeyA).status, 201);
  // Closes the board and then its store, so that the file can be changed from outside as if no
  // server were running.
  b.board.reset();
  b.store.reset();
  // What a server of schema 1 left: no secret and no day's tables.
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  // Takes away what came after schema 1 and sets the number back, so the next opening has to bring
  // the database up to date.
  EXPECT_EQ(sqlite3_exec(db,
                         "DROP TABLE daily_games; DELETE FROM board_meta WHERE key = "
                         "'daily-secret'; UPDATE board_meta SET value = '1' WHERE key = 'schema'",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  TestBoard again("daily_migrate_again", {}, {}, OpenSqliteStore(file));
  // The update made a new secret, and the next check shows that the game entered before it is
  // still there.
  EXPECT_EQ(again.store->DailySecret().size(), 64u);
  EXPECT_EQ(Body(again.Get("/api/scores"))["total"], 1);
  const std::string clock = Body(again.Get("/api/daily"))["clock"];
  // A game of the day is entered to show that the dropped table is back and takes rows, not just
  // that the store opens.
  const Answer a = again.Post(UpToGameEnd(PlayedRun(Reading(clock)), 1), "Ace", kKeyA);
  ASSERT_EQ(a.status, 201) << a.body;
  EXPECT_EQ(Body(a)["daily"]["entered"], true);
}

}  // namespace
}  // namespace rowfall::board::testing
