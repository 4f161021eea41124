// A kept game sent through libcurl to a real rowfall-board started by the test, and the board's
// answers as the sender reads them: taken, had already, refused, too many (with its
// Retry-After); and a send to a board that never answers, given up when told.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "board_process.h"
#include "platform/sdl/board/board_client.h"
#include "platform/sdl/board/outbox.h"

namespace rowfall {
namespace {

using testing::BoardProcess;
using testing::FreshFolder;
using testing::KeptGame;

const std::string kKeyA(64, 'a');
const std::string kKeyB(64, 'b');

TEST(BoardPostGame, TheBoardsAnswersAsTheSenderReadsThem) {
  BoardProcess board(FreshFolder("post_answers"));
  ASSERT_FALSE(board.url().empty());
  const std::string game = KeptGame("whole_game.sim");
  const BoardAnswer taken = BoardPostGame(board.url(), {"Ace", kKeyA}, game);
  EXPECT_EQ(taken.status, 201) << taken.body << taken.error;
  EXPECT_NE(taken.body.find("\"name\":\"Ace\""), std::string::npos) << taken.body;
  EXPECT_EQ(FateOf(taken), BoardFate::kSent);
  const BoardAnswer again = BoardPostGame(board.url(), {"Ace", kKeyA}, game);
  EXPECT_EQ(again.status, 200) << again.body;
  EXPECT_EQ(FateOf(again), BoardFate::kSent);
  // Another key under the claimed name; a recording edited to claim more than it scored.
  const BoardAnswer claimed =
      BoardPostGame(board.url(), {"ACE", kKeyB}, KeptGame("level3_ship.sim"));
  EXPECT_EQ(claimed.status, 403) << claimed.body;
  EXPECT_EQ(FateOf(claimed), BoardFate::kRefused);
  const std::string kept = KeptGame("level3_ship.sim");
  const size_t score = kept.find("expect score=") + 13;
  ASSERT_GT(score, 13u);
  const std::string edited = kept.substr(0, score) + "9" + kept.substr(score);
  const BoardAnswer tampered = BoardPostGame(board.url(), {"Ace", kKeyA}, edited);
  EXPECT_EQ(tampered.status, 422) << tampered.body;
  EXPECT_EQ(FateOf(tampered), BoardFate::kRefused);
  EXPECT_FALSE(tampered.retryAfter);
}

// A board takes a few new names from one client, then asks it to wait: the wait is read from
// the answer's Retry-After.
TEST(BoardPostGame, TooManyNewNamesIsAWaitOfTheBoardsLength) {
  BoardProcess board(FreshFolder("post_wait"));
  ASSERT_FALSE(board.url().empty());
  BoardAnswer answer;
  for (int n = 0; n < 10 && answer.status != 429; ++n) {
    answer = BoardPostGame(board.url(), {"Name" + std::to_string(n), kKeyA},
                           KeptGame("whole_game.sim") + "# game " + std::to_string(n) + "\n");
    ASSERT_TRUE(answer.status == 201 || answer.status == 429) << answer.status << answer.body;
  }
  ASSERT_EQ(answer.status, 429);
  EXPECT_EQ(FateOf(answer), BoardFate::kWait);
  ASSERT_TRUE(answer.retryAfter);
  EXPECT_GT(*answer.retryAfter, 0);
  EXPECT_LE(*answer.retryAfter, 600);
}

TEST(BoardPostGame, ASendToABoardThatNeverAnswersIsGivenUpWhenTold) {
  // Connections are taken by the system into the backlog and never answered.
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(listen(listener, 4), 0);
  socklen_t length = sizeof address;
  ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  std::atomic<bool> abandon{false};
  auto sent = std::async(std::launch::async, [&] {
    return BoardPostGame(url, {"Ace", kKeyA}, KeptGame("whole_game.sim"), &abandon);
  });
  EXPECT_EQ(sent.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
      << "the stand-in answered: " << sent.get().error;
  abandon = true;
  const BoardAnswer answer = sent.get();
  EXPECT_EQ(answer.status, 0);
  EXPECT_EQ(answer.error, "given up as the game closed");
  EXPECT_EQ(FateOf(answer), BoardFate::kWait);
  close(listener);
}

}  // namespace
}  // namespace rowfall
