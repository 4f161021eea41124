// A bounded queue between exactly one producer thread and one consumer thread, without locks:
// the consumer can be an audio callback, which must never wait for the producer.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace rowfall {

template <typename T, size_t kCapacity>
class SpscQueue {
  static_assert(kCapacity > 0 && (kCapacity & (kCapacity - 1)) == 0,
                "the capacity is a power of two so that the counters can wrap freely");

 public:
  // Producer. False, leaving the queue as it was, when it is full.
  bool TryPush(const T& item) {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head - tail_.load(std::memory_order_acquire) == kCapacity) return false;
    items_[head % kCapacity] = item;
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // Consumer: the oldest item, or nullptr when there is none. It stays valid until Pop().
  const T* Front() const {
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    if (tail == head_.load(std::memory_order_acquire)) return nullptr;
    return &items_[tail % kCapacity];
  }
  // Consumer: drops the item Front() returned.
  void Pop() { tail_.store(tail_.load(std::memory_order_relaxed) + 1, std::memory_order_release); }

 private:
  std::array<T, kCapacity> items_{};
  // Counts of items ever pushed and popped; each is written by one side only.
  alignas(64) std::atomic<uint64_t> head_{0};
  alignas(64) std::atomic<uint64_t> tail_{0};
};

}  // namespace rowfall
