// What the sound paths need of an FM chip: register writes in, samples out, in chip time. The
// emulator implements it; tests stand in for it to see where each write lands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rowfall {

// The chip's own output rate: its 14.318 MHz / 4 clock divided by 72 operator slots.
inline constexpr uint32_t kOplRateHz = 49716;

class FmSynth {
 public:
  virtual ~FmSynth() = default;
  // Takes effect from the next sample rendered on.
  virtual void Write(uint8_t reg, uint8_t value) = 0;
  // The next `frames` mono samples at kOplRateHz.
  virtual void Render(int16_t* mono, size_t frames) = 0;
};

}  // namespace rowfall
