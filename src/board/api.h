// The board's answers, whatever carries the requests: a request in (its method, target,
// headers, body and the client's address), an answer out. The HTTP server and the tests both
// talk to it.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "board/limits.h"
#include "board/proof_pool.h"
#include "board/request.h"
#include "board/store.h"

namespace rowfall::board {

struct BoardOptions {
  int64_t gamesPerName = 10'000;
  // Submissions from one client: `submitBurst` at once, then one every `submitPeriod` seconds.
  double submitBurst = 60;
  double submitPeriod = 1;
  // Names claimed from one client: a few at once, then one every ten minutes.
  double claimBurst = 5;
  double claimPeriod = 600;
  int proofsPerClient = 2;
  std::string allowOrigin = "*";
  std::string site;  // the web build's folder, served beside the board; empty for none
  std::function<int64_t()> nowUs;  // now, microseconds since 1970 (UTC): dates, the day's game
  Clock clock;                     // the limits' clock
  std::function<void(const std::string&)> log;  // one line a submission; nothing when empty
};

class Board {
 public:
  Board(Store& store, ProofPool& proofs, BoardOptions options);

  Answer Handle(const Request& request);

 private:
  Answer Submit(const Request& request);
  Answer Scores(std::string_view query);
  Answer Game(std::string_view id, bool summary);
  Answer Table(std::string_view query);
  Answer Daily();
  Answer DailyScores(std::string_view query);
  // The date of the day's table a proved game enters: its run starts from that day's clock
  // and it is the run's first game. Empty, and why in *refused, when it enters none.
  std::string DayOf(const ProofResult& proof, std::string* refused);
  // Whether a game on the board is in a day's table, and its name's place there; or why not.
  nlohmann::json DailyJson(const std::string& id, const std::string& folded,
                           const std::string& recording);
  Answer Health();
  Answer SiteFile(std::string_view path);
  void Log(const std::string& line) const;

  Store& store_;
  ProofPool& proofs_;
  BoardOptions options_;
  RateLimiter submits_;
  RateLimiter claims_;
  ClientSlots proving_;
  Clock clock_;

  struct Page {
    Answer answer;
    double made = 0;
    uint64_t generation = 0;
  };
  std::mutex pagesMutex_;
  std::unordered_map<std::string, Page> pages_;
  std::atomic<uint64_t> generation_ = 0;  // raised by every game this board enters
};

// The text with &, <, >, " and ' as HTML's character references.
std::string EscapeHtml(std::string_view text);

// "2027-01-01T03:40:00.123Z".
std::string IsoTime(int64_t us);

}  // namespace rowfall::board
