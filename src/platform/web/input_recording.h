// What the player did in the page, written as a rowfall-sim script: the time of day the run
// started from, and every change of the held keys and every typed key at the refresh where the
// program took it in. rowfall-sim plays the same run from it, refresh for refresh.
#pragma once

#include <cstdint>
#include <string>

#include "machine/machine.h"

namespace rowfall {

class InputRecording {
 public:
  explicit InputRecording(ClockReading start);

  // The shift-state byte the machine reads from refresh `refresh` on.
  void Hold(uint64_t refresh, uint8_t shiftState);
  void Type(uint64_t refresh, Key key);
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
  uint8_t held_ = 0;
};

}  // namespace rowfall
