// The games on their way to the shared board: the outbox folder ($XDG_STATE_HOME/rowfall/outbox/)
// holds one file a game, named as its file in the games folder and holding its recording,
// written whole; each is sent from there, oldest first, and leaves it only when the board has
// it. A game the board refuses is moved to refused/ beside them, kept and never sent again.
#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "files/whole_file.h"
#include "platform/sdl/board/board_client.h"

namespace rowfall {

// The board takes recordings up to this size; a larger game is not sent.
inline constexpr size_t kLargestBoardGame = size_t{1} << 20;

// A Retry-After is honoured up to this long; later than that the next game's end tries again.
inline constexpr long kLongestBoardWait = 3600;

// What becomes of a game after the board's answer.
enum class BoardFate {
  kSent,     // 200 or 201: the board has it; it leaves the outbox
  kWait,     // 429, 503, a gateway's 502 or 504, or no answer: it waits to be sent again
  kRefused,  // any other answer (400, 403, 413, 415, 422, ...): said once and moved to refused/
};
BoardFate FateOf(const BoardAnswer& answer);

class Outbox {
 public:
  explicit Outbox(std::string folder) : folder_(std::move(folder)) {}

  const std::string& folder() const { return folder_; }
  std::string refusedFolder() const { return folder_ + "/refused"; }
  std::string PathOf(const std::string& name) const { return folder_ + "/" + name; }

  // `recording` kept under `name` (a game file's name), written whole; the folder is made first.
  // Another game waiting under that name stays: this one takes a numbered name beside it.
  bool Put(const std::string& name, std::string_view recording, std::string* error) const;
  // The names of the games waiting (regular files ending in .sim), oldest first: a game's file
  // is named by the date and time it began.
  std::vector<std::string> Waiting() const;
  // A waiting game out of the outbox (gone already is no error).
  bool Remove(const std::string& name, std::string* error) const;
  // A waiting game moved to refused/, under its own name or a numbered one when that is taken;
  // where it is now, or nullopt and why.
  std::optional<std::string> Refuse(const std::string& name, std::string* error) const;

 private:
  std::string folder_;
};

// Sends what waits in an outbox to one board, one game at a time, and says what came of it.
// Runs on the sender's thread (board_sender.h); the tests give it their own send and clock.
class OutboxSender {
 public:
  struct Parts {
    Outbox outbox;
    std::string boardUrl;  // for the messages
    // One game's recording sent; the board's answer.
    std::function<BoardAnswer(std::string_view recording)> send;
    // A steady count of seconds, for Retry-After.
    std::function<double()> seconds;
    // One line for standard error, whose variable parts are already made printable.
    std::function<void(const std::string&)> say;
  };
  explicit OutboxSender(Parts parts) : parts_(std::move(parts)) {}

  const Outbox& outbox() const { return parts_.outbox; }

  // Sends each game waiting, oldest first, while `goOn` says so: a game the board has leaves the
  // outbox, a refused one goes to refused/ with one line saying why; the first that must wait
  // ends the pass, and the rest wait with it. Nothing is sent before the time a Retry-After
  // named. How many games the board took.
  int SendWaiting(const std::function<bool()>& goOn);

 private:
  std::string Board() const;
  void Take(const std::string& name, const BoardAnswer& answer);
  void Refuse(const std::string& name, const std::string& why);

  Parts parts_;
  double notBefore_ = 0;
  // A game that must wait is said once until the board takes one again.
  bool waitSaid_ = false;
  // Said once and not sent again in this run: games that could not be read or moved aside.
  std::set<std::string> passedOver_;
};

}  // namespace rowfall
