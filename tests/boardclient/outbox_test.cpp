// The outbox and what each answer of a board does to the games in it, with a send and a clock of
// the test's own; the sender's thread handed games and stopped with a send still going.
#include "platform/sdl/board/outbox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board_process.h"
#include "platform/sdl/board/board_sender.h"

namespace rowfall {
namespace {

using testing::FreshFolder;
using testing::ReadText;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  if (!std::filesystem::is_directory(folder)) return names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(BoardFate, OnlyTheAnswersThatMeanLaterAreTriedAgain) {
  struct Case {
    long status;
    BoardFate fate;
  };
  const Case cases[] = {
      {201, BoardFate::kSent},    {200, BoardFate::kSent},    {0, BoardFate::kWait},
      {429, BoardFate::kWait},    {503, BoardFate::kWait},    {502, BoardFate::kWait},
      {504, BoardFate::kWait},    {400, BoardFate::kRefused}, {403, BoardFate::kRefused},
      {413, BoardFate::kRefused}, {415, BoardFate::kRefused}, {422, BoardFate::kRefused},
      {404, BoardFate::kRefused}, {500, BoardFate::kRefused}, {301, BoardFate::kRefused},
      {204, BoardFate::kRefused},
  };
  for (const Case& c : cases) {
    BoardAnswer answer;
    answer.status = c.status;
    EXPECT_EQ(FateOf(answer), c.fate) << c.status;
  }
}

TEST(Outbox, KeepsWholeGamesAndListsThemOldestFirst) {
  const std::string folder = FreshFolder("outbox_list") + "/state/rowfall/outbox";
  const Outbox outbox(folder);
  EXPECT_EQ(outbox.Waiting(), std::vector<std::string>{}) << "no folder yet is no game";
  std::string error;
  ASSERT_TRUE(outbox.Put("2027-01-02-10-00-00.sim", "game two\n", &error)) << error;
  ASSERT_TRUE(outbox.Put("2026-12-31-23-59-59.sim", "game one\n", &error)) << error;
  // What is not a game waiting: a writer's new file that was never renamed, another file, a
  // folder, and the refused games.
  std::ofstream(folder + "/.2027-01-03-00-00-00.sim.new-123") << "half";
  std::ofstream(folder + "/notes.txt") << "mine";
  std::filesystem::create_directories(folder + "/odd.sim");
  std::filesystem::create_directories(outbox.refusedFolder());
  std::ofstream(outbox.refusedFolder() + "/2026-01-01-00-00-00.sim") << "refused";
  EXPECT_EQ(outbox.Waiting(),
            (std::vector<std::string>{"2026-12-31-23-59-59.sim", "2027-01-02-10-00-00.sim"}));
  EXPECT_EQ(ReadText(outbox.PathOf("2026-12-31-23-59-59.sim")), "game one\n");
  // The same game again is the same file; another game under the name of one that waits (the
  // clock was set back) takes a numbered name beside it.
  ASSERT_TRUE(outbox.Put("2026-12-31-23-59-59.sim", "game one\n", &error)) << error;
  ASSERT_TRUE(outbox.Put("2026-12-31-23-59-59.sim", "another game\n", &error)) << error;
  EXPECT_EQ(ReadText(outbox.PathOf("2026-12-31-23-59-59.sim")), "game one\n");
  EXPECT_EQ(ReadText(outbox.PathOf("2026-12-31-23-59-59-2.sim")), "another game\n");
  // Refused twice under one name: the first stays, the second is numbered.
  std::ofstream(outbox.PathOf("2026-01-01-00-00-00.sim")) << "refused again";
  const std::optional<std::string> there = outbox.Refuse("2026-01-01-00-00-00.sim", &error);
  ASSERT_TRUE(there) << error;
  EXPECT_EQ(*there, outbox.refusedFolder() + "/2026-01-01-00-00-00-refused-2.sim");
  EXPECT_EQ(ReadText(outbox.refusedFolder() + "/2026-01-01-00-00-00.sim"), "refused");
  EXPECT_EQ(ReadText(*there), "refused again");
  EXPECT_TRUE(outbox.Remove("2027-01-02-10-00-00.sim", &error)) << error;
  EXPECT_TRUE(outbox.Remove("2027-01-02-10-00-00.sim", &error)) << "gone already is no error";
  EXPECT_EQ(outbox.Waiting(),
            (std::vector<std::string>{"2026-12-31-23-59-59-2.sim", "2026-12-31-23-59-59.sim"}));
}

// An outbox of three games and a board whose answers the test gives, one a request.
class OutboxPass : public ::testing::Test {
 protected:
  OutboxPass()
      : outbox_(FreshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                "/outbox") {}
  void SetUp() override {
    for (const char* name : kGames) {
      std::string error;
      ASSERT_TRUE(outbox_.Put(name, std::string("recording of ") + name + "\n", &error)) << error;
    }
  }
  OutboxSender Sender() {
    return OutboxSender(OutboxSender::Parts{
        outbox_, "http://127.0.0.1:8070",
        [this](std::string_view recording) {
          sent_.emplace_back(recording);
          BoardAnswer answer = answers_.empty() ? BoardAnswer{201, "{}", ""} : answers_.front();
          if (!answers_.empty()) answers_.pop_front();
          return answer;
        },
        [this] { return now_; }, [this](const std::string& line) { said_.push_back(line); }});
  }
  static std::string Recording(const char* name) {
    return std::string("recording of ") + name + "\n";
  }
  static constexpr const char* kGames[] = {"2027-01-01-10-00-00.sim", "2027-01-01-11-00-00.sim",
                                           "2027-01-01-12-00-00.sim"};

  Outbox outbox_;
  std::deque<BoardAnswer> answers_;
  std::vector<std::string> sent_, said_;
  double now_ = 100;
};

TEST_F(OutboxPass, TakenGamesLeaveOldestFirstAndRefusedOnesAreKeptAside) {
  answers_ = {
      {201, R"({"id":"ab","score":730,"rank":3})", ""},
      {422, R"({"error":"the checkpoint at line 9 fails\u001b[2J: score=99"})", ""},
      {200, R"({"id":"cd","score":20,"rank":1})", ""},
  };
  OutboxSender sender = Sender();
  EXPECT_EQ(sender.SendWaiting([] { return true; }), 2);
  EXPECT_EQ(sent_, (std::vector<std::string>{Recording(kGames[0]), Recording(kGames[1]),
                                             Recording(kGames[2])}));
  EXPECT_EQ(outbox_.Waiting(), std::vector<std::string>{});
  EXPECT_EQ(FilesIn(outbox_.refusedFolder()), std::vector<std::string>{kGames[1]});
  EXPECT_EQ(ReadText(outbox_.refusedFolder() + "/" + kGames[1]), Recording(kGames[1]));
  // One line each, the board's words made printable.
  EXPECT_EQ(said_,
            (std::vector<std::string>{
                "the board at http://127.0.0.1:8070 took 2027-01-01-10-00-00.sim: 730 points, "
                "rank 3",
                "the board at http://127.0.0.1:8070 refuses 2027-01-01-11-00-00.sim: HTTP 422: the "
                "checkpoint at line 9 fails\\x1b[2J: score=99; it is kept in \"" +
                    outbox_.refusedFolder() + "/2027-01-01-11-00-00.sim\" and not sent again",
                "the board at http://127.0.0.1:8070 had 2027-01-01-12-00-00.sim already: 20 "
                "points, rank 1"}));
  // A refused game is never sent again.
  sent_.clear();
  EXPECT_EQ(sender.SendWaiting([] { return true; }), 0);
  EXPECT_EQ(sent_, std::vector<std::string>{});
}

TEST_F(OutboxPass, EveryRefusalIsSaidOnceAndTheGameKept) {
  for (const long status : {400L, 403L, 413L, 415L, 422L, 500L}) {
    std::string error;
    ASSERT_TRUE(outbox_.Put("2027-02-01-00-00-00.sim", "a game\n", &error)) << error;
    std::filesystem::remove_all(outbox_.refusedFolder());
    answers_ = {{status, R"({"error":"no"})", ""}};
    said_.clear();
    sent_.clear();
    OutboxSender sender = Sender();
    sender.SendWaiting([] { return true; });
    EXPECT_EQ(sent_.size(), 4u) << status << ": the others go on after a refusal";
    EXPECT_EQ(outbox_.Waiting(), std::vector<std::string>{}) << status;
    EXPECT_EQ(FilesIn(outbox_.refusedFolder()), std::vector<std::string>{kGames[0]}) << status;
    ASSERT_EQ(said_.size(), 4u) << status;
    EXPECT_NE(said_[0].find("refuses 2027-01-01-10-00-00.sim: HTTP " + std::to_string(status) +
                            ": no; it is kept in"),
              std::string::npos)
        << said_[0];
    // The games taken went; the first is back in the outbox for the next round of this loop.
    std::filesystem::rename(outbox_.refusedFolder() + "/" + kGames[0], outbox_.PathOf(kGames[0]));
    for (const char* name : {kGames[1], kGames[2]}) {
      ASSERT_TRUE(outbox_.Put(name, Recording(name), &error)) << error;
    }
  }
}

TEST_F(OutboxPass, AGameThatMustWaitStopsThePassUntilTheTimeTheBoardNamed) {
  BoardAnswer busy{503, R"({"error":"the database cannot take the write"})", ""};
  busy.retryAfter = 5;
  answers_ = {busy};
  OutboxSender sender = Sender();
  EXPECT_EQ(sender.SendWaiting([] { return true; }), 0);
  EXPECT_EQ(sent_.size(), 1u) << "the others wait with it";
  EXPECT_EQ(outbox_.Waiting().size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(outbox_.refusedFolder()));
  ASSERT_EQ(said_.size(), 1u);
  EXPECT_EQ(said_[0],
            "the board at http://127.0.0.1:8070 cannot take games now: HTTP 503: the "
            "database cannot take the write (it asks for 5 s); they wait in \"" +
                outbox_.folder() + "\" and are sent at the next game's end or the next start");
  // A game's end before the time named sends nothing; after it, all go, oldest first.
  now_ += 4.5;
  EXPECT_EQ(sender.SendWaiting([] { return true; }), 0);
  EXPECT_EQ(sent_.size(), 1u);
  now_ += 1;
  EXPECT_EQ(sender.SendWaiting([] { return true; }), 3);
  EXPECT_EQ(sent_.size(), 4u);
  EXPECT_EQ(sent_[1], Recording(kGames[0]));
  EXPECT_EQ(outbox_.Waiting(), std::vector<std::string>{});
}

TEST_F(OutboxPass, NoAnswerIsSaidOnceUntilTheBoardTakesAGameAgain) {
  const BoardAnswer unreachable{0, "", "Failed to connect to 127.0.0.1 port 8070"};
  const BoardAnswer tooMany{429, R"({"error":"too many games"})", ""};
  answers_ = {unreachable, tooMany, unreachable, {201, "{}", ""}, {503, "", ""}};
  OutboxSender sender = Sender();
  for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(sender.SendWaiting([] { return true; }), 0);
  EXPECT_EQ(sent_.size(), 3u) << "without Retry-After the next game's end tries again";
  ASSERT_EQ(said_.size(), 1u) << ::testing::PrintToString(said_);
  EXPECT_NE(said_[0].find("cannot take games now: no answer: Failed to connect to 127.0.0.1 "
                          "port 8070; they wait in"),
            std::string::npos)
      << said_[0];
  // One taken, then the board is busy again: said again, as news.
  EXPECT_EQ(sender.SendWaiting([] { return true; }), 1);
  ASSERT_EQ(said_.size(), 3u) << ::testing::PrintToString(said_);
  EXPECT_NE(said_[2].find("cannot take games now: HTTP 503;"), std::string::npos) << said_[2];
  EXPECT_EQ(outbox_.Waiting(), (std::vector<std::string>{kGames[1], kGames[2]}));
}

TEST_F(OutboxPass, StopsBetweenGamesWhenToldAndSkipsWhatCannotBeSent) {
  OutboxSender sender = Sender();
  int asked = 0;
  EXPECT_EQ(sender.SendWaiting([&] { return ++asked <= 1; }), 1);
  EXPECT_EQ(outbox_.Waiting(), (std::vector<std::string>{kGames[1], kGames[2]}));
  // Larger than a board takes: refused here, never sent; a folder by a game's name is skipped.
  std::ofstream(outbox_.PathOf(kGames[1]), std::ios::trunc)
      << std::string(kLargestBoardGame + 1, '#');
  sent_.clear();
  EXPECT_EQ(sender.SendWaiting([] { return true; }), 1);
  EXPECT_EQ(sent_, std::vector<std::string>{Recording(kGames[2])});
  EXPECT_EQ(FilesIn(outbox_.refusedFolder()), std::vector<std::string>{kGames[1]});
  EXPECT_NE(said_.at(1).find("refuses 2027-01-01-11-00-00.sim: it is larger than the 1 MiB a "
                             "board takes"),
            std::string::npos)
      << said_.at(1);
}

// A send of the test's own for the sender's thread: answers 201 at once, or, while `stall` is
// set, hangs until the sender gives it up.
struct StallingSend {
  std::atomic<bool> stall{false};
  std::atomic<int> started{0};
  std::atomic<bool> givenUp{false};
  std::vector<std::string> sent;
  std::mutex mutex;

  BoardSender::Send Function() {
    return [this](std::string_view recording, const std::atomic<bool>& abandon) {
      ++started;
      while (stall && !abandon) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      if (abandon) {
        givenUp = true;
        return BoardAnswer{0, "", "given up"};
      }
      const std::lock_guard<std::mutex> lock(mutex);
      sent.emplace_back(recording);
      return BoardAnswer{201, "{}", ""};
    };
  }
};

BoardSender::Parts SenderParts(const std::string& folder, BoardSender::Send send,
                               std::vector<std::string>* said) {
  return BoardSender::Parts{Outbox(folder), "http://127.0.0.1:8070", std::move(send),
                            [] { return 0.0; },
                            [said](const std::string& line) { said->push_back(line); }};
}

TEST(BoardSender, SendsWhatWaitedAtItsStartThenEachGameOfferedButNoneThatScoredNothing) {
  const std::string folder = FreshFolder("sender_offers") + "/outbox";
  std::string error;
  ASSERT_TRUE(Outbox(folder).Put("2026-12-31-10-00-00.sim", "from before\n", &error)) << error;
  StallingSend send;
  std::vector<std::string> said;
  BoardSender sender(SenderParts(folder, send.Function(), &said));
  sender.AwaitIdle();
  EXPECT_EQ(send.sent, std::vector<std::string>{"from before\n"});
  // A game that waits (another window of the game left it) goes at the end of one that scored
  // nothing, which is not kept.
  ASSERT_TRUE(Outbox(folder).Put("2027-01-01-09-00-00.sim", "waited\n", &error)) << error;
  sender.Offer("2027-01-01-10-00-00.sim", "scored nothing\n", 0);
  sender.AwaitIdle();
  EXPECT_EQ(send.sent, (std::vector<std::string>{"from before\n", "waited\n"}));
  sender.Offer("2027-01-01-10-05-00.sim", "scored\n", 30);
  sender.AwaitIdle();
  EXPECT_EQ(send.sent, (std::vector<std::string>{"from before\n", "waited\n", "scored\n"}));
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{});
  sender.Finish(kLastSendBound);
  EXPECT_EQ(said.size(), 3u) << ::testing::PrintToString(said);
}

TEST(BoardSender, WithoutAKeyGamesAreKeptButNotSent) {
  const std::string folder = FreshFolder("sender_no_key") + "/outbox";
  std::vector<std::string> said;
  {
    BoardSender sender(SenderParts(folder, BoardSender::Send{}, &said));
    sender.Offer("2027-01-01-10-00-00.sim", "a game\n", 10);
  }
  EXPECT_EQ(FilesIn(folder), std::vector<std::string>{"2027-01-01-10-00-00.sim"});
  EXPECT_EQ(said, std::vector<std::string>{});
}

// The program ends with a send that never answers: the sender gives it up after the bound, and
// every game offered, the one on its way and one handed over behind it, is in the outbox.
TEST(BoardSender, AtTheEndASendStillGoingIsGivenUpAndNothingIsLost) {
  const std::string folder = FreshFolder("sender_end") + "/outbox";
  StallingSend send;
  send.stall = true;
  std::vector<std::string> said;
  BoardSender sender(SenderParts(folder, send.Function(), &said));
  sender.Offer("2027-01-01-10-00-00.sim", "on its way\n", 10);
  while (send.started == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  sender.Offer("2027-01-01-10-05-00.sim", "behind it\n", 20);
  sender.Finish(std::chrono::milliseconds(50));
  EXPECT_TRUE(send.givenUp);
  EXPECT_EQ(send.started, 1) << "no new send starts once the end has come";
  EXPECT_EQ(FilesIn(folder),
            (std::vector<std::string>{"2027-01-01-10-00-00.sim", "2027-01-01-10-05-00.sim"}));
  EXPECT_EQ(ReadText(folder + "/2027-01-01-10-05-00.sim"), "behind it\n");
  sender.Offer("2027-01-01-11-00-00.sim", "after the end\n", 30);
  EXPECT_EQ(FilesIn(folder).size(), 2u) << "nothing is taken once finished";
}

}  // namespace
}  // namespace rowfall
