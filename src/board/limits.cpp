/*
 * Buckets fill without a timer: one is brought up to date when its client is next looked up, from
 * the seconds passed since. Slots count what is held at the moment, raised by Take and lowered
 * when the Slot is destroyed. Each class guards its table with a mutex of its own.
 */
#include "board/limits.h"

#include <algorithm>
#include <chrono>

namespace rowfall::board {
namespace {

// Buckets full again are forgotten this often, so the table holds only recent clients.
constexpr double kSweepSeconds = 60;

}  // namespace

Clock SteadyClock() {
  return [] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
  };
}

RateLimiter::RateLimiter(double burst, double period, Clock clock)
    : burst_(burst), period_(period), clock_(std::move(clock)) {}

RateLimiter::Bucket& RateLimiter::Refill(const std::string& client, double now) {
  // A client that was forgotten starts full again, so dropping full buckets changes no answer.
  auto [it, added] = buckets_.try_emplace(client, Bucket{burst_, now});
  Bucket& b = it->second;
  // The clock is read before the lock, so `now` may lie behind another thread's refill; the bucket
  // then stays as it is.
  if (!added && now > b.at) {
    // With burst 5 and period 10, 2 tokens become 3.5 after 15 seconds.
    b.tokens = period_ > 0 ? std::min(burst_, b.tokens + (now - b.at) / period_) : burst_;
    b.at = now;
  }
  return b;
}

void RateLimiter::Forget(double now) {
  if (now - lastSweep_ < kSweepSeconds) return;
  lastSweep_ = now;
  std::erase_if(buckets_, [&](const auto& entry) {
    const Bucket& b = entry.second;
    return period_ <= 0 || b.tokens + (now - b.at) / period_ >= burst_;
  });
}

bool RateLimiter::Allow(const std::string& client) {
  if (burst_ <= 0) return true;
  const double now = clock_();
  std::lock_guard lock(mutex_);
  Forget(now);
  Bucket& b = Refill(client, now);
  if (b.tokens < 1) return false;
  b.tokens -= 1;
  return true;
}

double RateLimiter::Wait(const std::string& client) {
  if (burst_ <= 0) return 0;
  const double now = clock_();
  std::lock_guard lock(mutex_);
  const Bucket& b = Refill(client, now);
  // With 0.25 tokens and period 8 the wait is 0.75 * 8 = 6 seconds.
  return b.tokens >= 1 ? 0 : (1 - b.tokens) * period_;
}

ClientSlots::Slot::~Slot() {
  if (owner_ == nullptr) return;
  std::lock_guard lock(owner_->mutex_);
  auto it = owner_->held_.find(client_);
  if (it != owner_->held_.end() && --it->second <= 0) owner_->held_.erase(it);
}

ClientSlots::Slot ClientSlots::Take(const std::string& client) {
  std::lock_guard lock(mutex_);
  int& held = held_[client];
  if (held >= limit_) return Slot();
  ++held;
  return Slot(this, client);
}

}  // namespace rowfall::board
