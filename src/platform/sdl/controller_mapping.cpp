/*
 * Maps a controller's held state to shift bits and its button presses to typed keys, keeping no
 * state between calls.
 */
#include "platform/sdl/controller_mapping.h"

#include "machine/keyboard_bits.h"

namespace rowfall {

uint8_t PadShiftBits(const PadState& pad) {
  uint8_t bits = 0;
  // The comparison is strict, so 8000 is still at rest and 8001 leans. D-pad left with the stick
  // right sets both bits.
  if (pad.dpadLeft || pad.leftStickX < -kStickDeadZone) bits |= kCtrl;
  if (pad.dpadRight || pad.leftStickX > kStickDeadZone) bits |= kAlt;
  if (pad.south) bits |= kShiftRight;
  return bits;
}

Key PadButtonKey(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_START:
      return Key::Char(' ');
    case SDL_CONTROLLER_BUTTON_BACK:
      return Key::Char(kEscapeCode);
    default:
      return Key::None();
  }
}

}  // namespace rowfall
