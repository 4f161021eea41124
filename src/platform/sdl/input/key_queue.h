// The BIOS key queue: typed keys in order, oldest first. Like the BIOS buffer it holds 15
// keys; a key typed while it is full is lost, as on the PC, so a stuck auto-repeat can never
// pile up keys without end.
#pragma once

#include <array>
#include <cstddef>

#include "machine/machine.h"

namespace rowfall {

class KeyQueue {
 public:
  static constexpr size_t kCapacity = 15;

  // False, and the key is dropped, when the queue is full.
  bool Push(Key key);
  // The oldest key, or Key::None() when the queue is empty.
  Key Pop();
  void Clear() { count_ = 0; }

 private:
  std::array<Key, kCapacity> keys_{};
  size_t first_ = 0;
  size_t count_ = 0;
};

}  // namespace rowfall
