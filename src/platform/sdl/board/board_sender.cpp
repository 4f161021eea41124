/*
 * Keeps and sends games on one background thread, so that the game's thread only queues them.
 * Offer adds to games_ or sets passWanted_ and wakes Run, which takes the whole queue, writes it
 * to the outbox and then lets SendWaiting send. The queue and its flags are guarded by mutex_;
 * abandon_ is atomic because a send reads it without the lock. Finish joins the thread, which must
 * happen before the members are destroyed.
 */
#include "platform/sdl/board/board_sender.h"

#include <utility>

#include "replay/messages.h"

namespace rowfall {

// The thread starts in the body, once all members exist, because Run uses them at once. `send` and
// `say` are copied for the outbox since canSend_ and say_ still read them afterwards.
BoardSender::BoardSender(Parts parts)
    : outbox_(OutboxSender::Parts{std::move(parts.outbox), std::move(parts.boardUrl),
                                  [this, send = parts.send](std::string_view recording) {
                                    return send(recording, abandon_);
                                  },
                                  std::move(parts.seconds), parts.say}),
      canSend_(static_cast<bool>(parts.send)),
      say_(std::move(parts.say)) {
  thread_ = std::thread([this] { Run(); });
}

BoardSender::~BoardSender() {
  Finish(kLastSendBound);
}

void BoardSender::Offer(std::string name, std::string recording, int score) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (finishing_) return;
    // A game's end sends what waits, whether or not the game itself goes.
    if (score > 0) {
      games_.push_back(Game{std::move(name), std::move(recording)});
    } else {
      passWanted_ = true;
    }
  }
  work_.notify_one();
}

void BoardSender::Finish(std::chrono::milliseconds bound) {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    finishing_ = true;
    work_.notify_one();
    // Giving up does not skip queued games: Run still writes them to the outbox, and SendWaiting
    // then stops before its next send.
    if (!idle_.wait_for(lock, bound, [this] { return IdleLocked(); })) abandon_ = true;
  }
  thread_.join();
}

void BoardSender::AwaitIdle() {
  std::unique_lock<std::mutex> lock(mutex_);
  idle_.wait(lock, [this] { return IdleLocked(); });
}

void BoardSender::Run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    work_.wait(lock, [this] { return !games_.empty() || passWanted_ || finishing_; });
    if (games_.empty() && !passWanted_) return;  // finishing, with nothing left to do
    std::vector<Game> games = std::move(games_);
    games_.clear();
    bool pass = passWanted_;
    passWanted_ = false;
    // Set under the same lock that empties the queue, so IdleLocked cannot be true between taking
    // the work and doing it.
    busy_ = true;
    lock.unlock();
    // The games are kept first, whatever happens to the sending: the outbox is local, and
    // quick to write.
    for (const Game& game : games) {
      std::string error;
      if (outbox_.outbox().Put(game.name, game.recording, &error)) {
        pass = true;
      } else {
        say_("cannot keep " + replay::Printable(game.name) + " for the board: " + error +
             "; it is not sent");
      }
    }
    if (pass && canSend_) outbox_.SendWaiting([this] { return !abandon_.load(); });
    lock.lock();
    busy_ = false;
    idle_.notify_all();
  }
}

}  // namespace rowfall
