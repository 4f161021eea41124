// The sender's thread: each game that proved its score is handed over by the game's thread as it
// ends, kept in the outbox and sent from there to the board in the background, with whatever
// waited; and once at the start, what waits from earlier runs. The game's thread never waits
// for it in play; at the program's end it waits a short bound for a send still going, then
// gives it up, and that game stays in the outbox for the next start.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/sdl/board/outbox.h"

namespace rowfall {

// How long the program's end waits for a send still going.
inline constexpr std::chrono::milliseconds kLastSendBound{2000};

class BoardSender {
 public:
  // One game's recording sent to the board; `abandon` set means give it up now.
  using Send =
      std::function<BoardAnswer(std::string_view recording, const std::atomic<bool>& abandon)>;
  struct Parts {
    Outbox outbox;
    std::string boardUrl;
    // Empty when there is no key to send with: games are still kept in the outbox, for a
    // later run, but none is sent.
    Send send;
    std::function<double()> seconds;
    // Called on the sender's thread; see OutboxSender::Parts::say.
    std::function<void(const std::string&)> say;
  };
  // Starts the thread, which sends what waits in the outbox first.
  explicit BoardSender(Parts parts);
  ~BoardSender();
  BoardSender(const BoardSender&) = delete;
  BoardSender& operator=(const BoardSender&) = delete;

  // From the game's thread, as a game ends with its score proved: its recording kept in the
  // outbox under `name`, then sent with what waits. Returns at once. A game that scored nothing
  // is not kept nor sent (it is never listed), but what waits is sent all the same.
  void Offer(std::string name, std::string recording, int score);

  // Waits for the work handed over to be done, at most `bound`; a send still going then is given
  // up, and its game stays in the outbox. Every game offered is in the outbox when it returns.
  // Called once, at the program's end (and by the destructor if not before).
  void Finish(std::chrono::milliseconds bound);

  // Waits until everything handed over is done. A test seam.
  void AwaitIdle();

 private:
  struct Game {
    std::string name, recording;
  };
  void Run();
  bool IdleLocked() const { return games_.empty() && !passWanted_ && !busy_; }

  OutboxSender outbox_;
  bool canSend_ = false;
  std::function<void(const std::string&)> say_;
  std::mutex mutex_;
  std::condition_variable work_, idle_;
  std::vector<Game> games_;
  bool passWanted_ = true;  // what waits from earlier runs
  bool busy_ = false;
  bool finishing_ = false;
  std::atomic<bool> abandon_{false};
  std::thread thread_;
};

}  // namespace rowfall
