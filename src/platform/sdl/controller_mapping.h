// A game controller as a second keyboard: the d-pad or the left stick moves the cannon, the
// south face button fires, Start types a key (which starts a game from the attract screen)
// and Back is Escape. Pure functions of the controller's state, checked without a device.
#pragma once

#include <SDL_gamecontroller.h>

#include <cstdint>

#include "machine/machine.h"

namespace rowfall {

// How far the stick must lean before it counts as held to one side: about a quarter of its
// travel, clear of the drift of a worn stick at rest.
inline constexpr int16_t kStickDeadZone = 8000;

struct PadState {
  bool dpadLeft = false;
  bool dpadRight = false;
  bool south = false;
  int16_t leftStickX = 0;
};

// The shift-state bits the controller holds: Ctrl for left, Alt for right, right Shift for
// fire, as the keyboard's game keys would.
uint8_t PadShiftBits(const PadState& pad);

// The key a button press types: a space for Start, Escape for Back, nothing for the rest.
Key PadButtonKey(SDL_GameControllerButton button);

}  // namespace rowfall
