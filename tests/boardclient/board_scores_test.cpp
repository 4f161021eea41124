#include <gtest/gtest.h>

#include <string>

#include "board_process.h"
#include "platform/sdl/board/board_client.h"

namespace rowfall {
namespace {

using testing::BoardProcess;
using testing::FreshFolder;
using testing::RunRowfall;

TEST(BoardAddress, HttpsAnywherePlainHttpOnlyToThisMachine) {
  struct Case {
    const char* url;
    bool taken;
  };
  const Case cases[] = {
      {"https://board.example.org", true},
      {"https://board.example.org/rowfall/", true},
      {"http://127.0.0.1:8070", true},
      {"http://127.1.2.3:8070/", true},
      {"http://localhost:8070", true},
      {"http://[::1]:8070", true},
      {"http://board.example.org", false},
      {"http://192.0.2.1:8070", false},
      {"http://127.0.0.1.example.org", false},
      {"http://[::2]:8070", false},
      {"ftp://127.0.0.1/", false},
      {"file:///etc/passwd", false},
      {"board.example.org", false},
      {"https://user:secret@board.example.org/", false},
      {"https://board.example.org/?x=1", false},
      {"", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!BoardAddressFault(c.url).has_value(), c.taken) << c.url;
  }
  EXPECT_EQ(BoardAddressFault("http://board.example.org"),
            "plain http:// only to this machine (localhost, 127.0.0.1, [::1]); use https://");
}

TEST(BoardScoresText, AnswersThatAreNoTable) {
  struct Case {
    BoardAnswer answer;
    const char* error;
  };
  const std::string url = "https://b.example.org";
  const Case cases[] = {
      {{0, "", "Could not connect"},
       "cannot reach the board at https://b.example.org: Could not connect"},
      {{503, R"({"error":"the database\u001b cannot take the write"})", ""},
       "the board at https://b.example.org answers HTTP 503: the database\\x1b cannot take the "
       "write"},
      {{404, "<html>not here</html>", ""}, "the board at https://b.example.org answers HTTP 404"},
      {{200, "<html>a proxy's page</html>", ""},
       "the board at https://b.example.org answers something that is not its table of scores"},
      {{200, R"({"scores":[{"rank":1,"name":"Ace"}]})", ""},
       "the board at https://b.example.org answers something that is not its table of scores"},
      {{200, R"({"scores":{}})", ""},
       "the board at https://b.example.org answers something that is not its table of scores"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(BoardScoresText(url, c.answer, &error).has_value()) << c.answer.body;
    EXPECT_EQ(error, c.error);
  }
}

TEST(BoardScoresText, OneLineANameWithItsGamesAddress) {
  const BoardAnswer answer{200,
                           R"({"total":2,"offset":0,"scores":[
    {"rank":1,"id":"ab12","name":"Ace","score":1230,"level":2,"waves":1,"refreshes":9,
     "date":"2027-01-01T03:38:40.397Z","rules":1},
    {"rank":2,"id":"cd34","name":"b\u0007d","score":70,"level":1,"waves":0,"refreshes":9,
     "date":"2027-01-02T00:00:00.000Z","rules":1}]})",
                           ""};
  std::string error;
  const std::optional<std::string> text = BoardScoresText("http://127.0.0.1:1/", answer, &error);
  ASSERT_TRUE(text.has_value()) << error;
  EXPECT_EQ(*text,
            "The board's best scores (http://127.0.0.1:1/):\n"
            "  1.    1230  level 2  1 wave cleared  Ace               2027-01-01  "
            "http://127.0.0.1:1/api/games/ab12\n"
            "  2.      70  level 1  0 waves cleared  b\\x07d            2027-01-02  "
            "http://127.0.0.1:1/api/games/cd34\n");
}

// The program against a board of its own: the empty table, then no board at all.
TEST(BoardScoresProgram, PrintsTheTableOrSaysWhyInOneLine) {
  const std::string folder = FreshFolder("scores_program");
  std::string url;
  {
    BoardProcess board(folder);
    ASSERT_FALSE(board.url().empty());
    url = board.url();
    const testing::ProgramRun run = RunRowfall(folder, {"--board=" + url, "--board-scores"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "No scores on the board yet (" + url + ").\n");
    EXPECT_EQ(run.err, "");
  }
  // The board has stopped: nothing listens on its port any more.
  const testing::ProgramRun gone = RunRowfall(folder, {"--board=" + url, "--board-scores"});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.out, "");
  EXPECT_TRUE(gone.err.starts_with("rowfall: cannot reach the board at " + url + ": ")) << gone.err;
  EXPECT_EQ(std::count(gone.err.begin(), gone.err.end(), '\n'), 1) << gone.err;

  const testing::ProgramRun none = RunRowfall(folder, {"--board-scores"});
  EXPECT_EQ(none.status, 2);
  EXPECT_EQ(none.err,
            "rowfall: --board-scores: no board is set: give --board=URL, or board = URL in the "
            "settings file\n");
  const testing::ProgramRun plain =
      RunRowfall(folder, {"--board=http://board.example.org", "--board-scores"});
  EXPECT_EQ(plain.status, 2);
  EXPECT_TRUE(
      plain.err.starts_with("rowfall: --board=http://board.example.org: plain http:// "
                            "only to this machine"))
      << plain.err;
}

}  // namespace
}  // namespace rowfall
