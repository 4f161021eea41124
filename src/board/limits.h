// What one client may ask of the board: a number of requests in a time, refilled steadily
// (a token bucket per client address), and a number of proofs at once. The clock is given,
// so that tests can move it.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rowfall::board {

// Seconds on a clock that only moves forward.
using Clock = std::function<double()>;
Clock SteadyClock();

class RateLimiter {
 public:
  // `burst` requests at once, then one every `period` seconds. A burst of 0 allows everything.
  RateLimiter(double burst, double period, Clock clock);

  // True, and the request counted, when `client` may make one more; false when it must wait.
  bool Allow(const std::string& client);

  // Seconds until `client` may make one more (0 when it may now).
  double Wait(const std::string& client);

 private:
  struct Bucket {
    double tokens = 0;
    double at = 0;
  };
  Bucket& Refill(const std::string& client, double now);
  void Forget(double now);

  double burst_;
  double period_;
  Clock clock_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
  double lastSweep_ = 0;
};

// At most `limit` things at once for each client.
class ClientSlots {
 public:
  explicit ClientSlots(int limit) : limit_(limit) {}

  // Holds one of the client's slots while it lives, when one was free.
  class Slot {
   public:
    Slot() = default;
    Slot(ClientSlots* owner, std::string client) : owner_(owner), client_(std::move(client)) {}
    Slot(Slot&& other) noexcept : owner_(other.owner_), client_(std::move(other.client_)) {
      other.owner_ = nullptr;
    }
    Slot& operator=(Slot&&) = delete;
    ~Slot();
    explicit operator bool() const { return owner_ != nullptr; }

   private:
    ClientSlots* owner_ = nullptr;
    std::string client_;
  };

  Slot Take(const std::string& client);

 private:
  int limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, int> held_;
};

}  // namespace rowfall::board
