// The VGA's DAC: each palette entry holds three 6-bit components, 0 to 63, and the DAC drives
// the monitor from them. Wherever the palette becomes 8-bit colour (the window, a screenshot,
// the icons) it is widened the same way, by repeating the top two bits below the six, so 0
// stays black, 63 becomes full brightness (255) and the steps between stay even.
#pragma once

#include <cstdint>

namespace rowfall {

// Only the DAC's six bits count.
constexpr uint8_t DacTo8Bit(uint8_t component) {
  const auto six = static_cast<uint8_t>(component & 0x3F);
  return static_cast<uint8_t>((six << 2) | (six >> 4));
}

}  // namespace rowfall
