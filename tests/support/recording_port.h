// An FM port that records the game's register writes, for the sound tests and the chip tests.
#pragma once

#include <cstdint>
#include <vector>

#include "machine/machine.h"

namespace rowfall::testing {

struct RegisterWrite {
  uint8_t reg;
  uint8_t value;
  friend bool operator==(const RegisterWrite&, const RegisterWrite&) = default;
};

class RecordingPort final : public FmPort {
 public:
  void WriteRegister(uint8_t reg, uint8_t value) override { writes.push_back({reg, value}); }
  std::vector<RegisterWrite> writes;
};

}  // namespace rowfall::testing
