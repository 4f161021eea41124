/*
 * A ring of keys in which count_ alone tells full from empty, so first_ may rest anywhere.
 */
#include "platform/sdl/input/key_queue.h"

namespace rowfall {

bool KeyQueue::Push(Key key) {
  if (count_ == kCapacity) return false;
  // With first_ 13 and count_ 4 the key goes to 17 % 15 = 2.
  keys_[(first_ + count_) % kCapacity] = key;
  ++count_;
  return true;
}

Key KeyQueue::Pop() {
  if (count_ == 0) return Key::None();
  const Key key = keys_[first_];
  first_ = (first_ + 1) % kCapacity;
  --count_;
  return key;
}

}  // namespace rowfall
