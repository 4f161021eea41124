// Stand-ins for the chip tests: the recording FM port of the sound tests, and a synthesizer
// that notes where in its sample stream each write arrives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "chip/fm_synth.h"
#include "machine/machine.h"
#include "recording_port.h"

namespace rowfall::testing {

// Renders a constant level, and remembers how many samples had been rendered before each write.
class PlacingSynth final : public FmSynth {
 public:
  struct Placed {
    uint64_t sample;
    uint8_t reg;
    uint8_t value;
  };

  explicit PlacingSynth(int16_t level = 0) : level_(level) {}
  void Write(uint8_t reg, uint8_t value) override { placed.push_back({rendered, reg, value}); }
  void Render(int16_t* mono, size_t frames) override {
    for (size_t i = 0; i < frames; ++i) mono[i] = level_;
    rendered += frames;
  }

  uint64_t rendered = 0;
  std::vector<Placed> placed;

 private:
  int16_t level_;
};

}  // namespace rowfall::testing
