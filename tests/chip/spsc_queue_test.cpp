/*
 * Checks a fixed-capacity queue first on one thread, for its exact limit and order, then between a
 * producer and a consumer thread that yield whenever it is full or empty.
 */
#include "chip/spsc_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace rowfall {
namespace {

TEST(SpscQueue, HoldsExactlyItsCapacityAndGivesItemsBackInOrder) {
  SpscQueue<int, 4> q;
  EXPECT_EQ(q.Front(), nullptr);
  // Round after round, so the counters pass the end of the storage many times.
  int next = 0, expected = 0;
  // A round puts four in, takes three out, adds one and takes two, so it ends empty, with five
  // items through four slots.
  for (int round = 0; round < 10; ++round) {
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(q.TryPush(next++));
    EXPECT_FALSE(q.TryPush(-1));
    for (int i = 0; i < 3; ++i) {
      ASSERT_NE(q.Front(), nullptr);
      EXPECT_EQ(*q.Front(), expected++);
      q.Pop();
    }
    ASSERT_TRUE(q.TryPush(next++));
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(*q.Front(), expected++);
      q.Pop();
    }
  }
}

TEST(SpscQueue, PassesEveryItemBetweenTwoThreadsInOrder) {
  constexpr int kItems = 200'000;
  SpscQueue<int, 64> q;
  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i) {
      while (!q.TryPush(i)) std::this_thread::yield();
    }
  });
  std::vector<int> seen;
  seen.reserve(kItems);
  while (seen.size() < kItems) {
    // The value is copied before Pop gives its slot back to the producer.
    if (const int* item = q.Front()) {
      seen.push_back(*item);
      q.Pop();
    } else {
      std::this_thread::yield();
    }
  }
  // Joined before any ASSERT can return early: destroying a joinable thread terminates the
  // program.
  producer.join();
  for (int i = 0; i < kItems; ++i) ASSERT_EQ(seen[static_cast<size_t>(i)], i);
  EXPECT_EQ(q.Front(), nullptr);
}

}  // namespace
}  // namespace rowfall
