// The bits of the BIOS shift-state byte.
#pragma once

#include <cstdint>

namespace rowfall {

inline constexpr uint8_t kShiftRight = 0x01;
inline constexpr uint8_t kShiftLeft = 0x02;
inline constexpr uint8_t kCtrl = 0x04;
inline constexpr uint8_t kAlt = 0x08;
inline constexpr uint8_t kScrollLock = 0x10;
inline constexpr uint8_t kNumLock = 0x20;
inline constexpr uint8_t kCapsLock = 0x40;

}  // namespace rowfall
