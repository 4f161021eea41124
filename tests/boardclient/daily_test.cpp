// The window's side of the game of the day: the board's answer read, and `rowfall --daily`
// saying in one line why it cannot start (no board, a board gone, a board that is not one).
// tests/boardclient/daily_window_test.sh plays the day's game in the window itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "board_process.h"
#include "platform/sdl/board/board_client.h"

namespace rowfall {
namespace {

using testing::BoardProcess;
using testing::FreshFolder;
using testing::RunRowfall;

TEST(BoardDailyGame, ReadsTheDaysClockOrSaysWhyNot) {
  const std::string url = "https://b.example.org";
  std::string error;
  const std::optional<DailyGame> good = BoardDailyGame(
      url, {200, R"({"date":"2027-01-01","clock":"23:05:59.07","secondsLeft":3}  )", ""}, &error);
  ASSERT_TRUE(good) << error;
  EXPECT_EQ(good->date, "2027-01-01");
  EXPECT_EQ(good->clock.hours, 23);
  EXPECT_EQ(good->clock.minutes, 5);
  EXPECT_EQ(good->clock.seconds, 59);
  EXPECT_EQ(good->clock.hundredths, 7);

  const std::string none =
      "the board at https://b.example.org answers something that is not its game of the day";
  const struct {
    BoardAnswer answer;
    std::string error;
  } cases[] = {
      {{0, "", "Could not connect"},
       "cannot reach the board at https://b.example.org: Could not connect"},
      {{404, R"({"error":"nothing here"})", ""},
       "the board at https://b.example.org answers HTTP 404: nothing here"},
      {{200, "<html>a proxy's page</html>", ""}, none},
      {{200, R"({"date":"2027-01-01"})", ""}, none},
      {{200, R"({"date":"2027-01-01","clock":"24:00:00.00"})", ""}, none},
      {{200, R"({"date":"2027-01-01","clock":"1:00:00.00"})", ""}, none},
      {{200, R"({"date":"2027-01-01","clock":"12:60:00.00"})", ""}, none},
      {{200, R"({"date":"2027-01-01","clock":"12:00:00,00"})", ""}, none},
      {{200, R"({"date":"2027-01-01","clock":43200})", ""}, none},
      {{200, R"({"date":"01/01/2027","clock":"12:00:00.00"})", ""}, none},
      {{200, R"(["2027-01-01","12:00:00.00"])", ""}, none},
  };
  for (const auto& c : cases) {
    error.clear();
    EXPECT_FALSE(BoardDailyGame(url, c.answer, &error)) << c.answer.body;
    EXPECT_EQ(error, c.error) << c.answer.body;
  }
}

TEST(DailyProgram, SaysInOneLineWhyThereIsNoGameOfTheDay) {
  const std::string folder = FreshFolder("daily_program");
  std::string url;
  {
    BoardProcess board(folder);
    ASSERT_FALSE(board.url().empty());
    url = board.url();
    // A board's address with a path the board does not answer.
    const testing::ProgramRun wrong = RunRowfall(folder, {"--board=" + url + "/x/", "--daily"});
    EXPECT_EQ(wrong.status, 1);
    EXPECT_EQ(wrong.err,
              "rowfall: --daily: the board at " + url + "/x/ answers HTTP 404: nothing here\n");
  }
  const testing::ProgramRun gone = RunRowfall(folder, {"--board=" + url, "--daily"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_TRUE(gone.err.starts_with("rowfall: --daily: cannot reach the board at " + url + ": "))
      << gone.err;
  EXPECT_EQ(std::count(gone.err.begin(), gone.err.end(), '\n'), 1) << gone.err;
  const testing::ProgramRun none = RunRowfall(folder, {"--daily", "--record", folder + "/r.sim"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err,
            "rowfall: --daily: no board is set: give --board=URL, or board = URL in the settings "
            "file\n");
  // Nothing was begun: no recording, no kept game.
  EXPECT_FALSE(std::filesystem::exists(folder + "/r.sim"));
  EXPECT_FALSE(std::filesystem::exists(folder + "/state/rowfall/games"));
}

}  // namespace
}  // namespace rowfall
