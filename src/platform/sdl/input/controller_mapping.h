// A game controller as a second keyboard: the d-pad or the left stick moves the cannon, the
// south face button fires (or the buttons the settings bind), Start types a key (which starts
// a game from the attract screen) and Back is Escape. Pure functions of the controller's
// state, checked without a device.
#pragma once

#include <SDL_gamecontroller.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "platform/sdl/input/key_bindings.h"
#include "platform/shared/pad.h"

namespace rowfall {

// The stick's dead zone (kStickDeadZone) and the keys Start and Back type are the page's too
// (platform/shared/pad.h). A trigger counts as held as far in as the stick must lean.

struct PadState {
  bool dpadLeft = false;
  bool dpadRight = false;
  bool south = false;
  int16_t leftStickX = 0;
  // Buttons held, a bit (1 << SDL_GameControllerButton) each; the three above count whether
  // they are given here or there.
  uint32_t otherButtons = 0;
  int16_t leftStickY = 0;
  int16_t leftTrigger = 0;
  int16_t rightTrigger = 0;
};

// The names of the controller's buttons and stick directions a control can be bound to, as
// SDL's controller mappings name them (a, b, x, y, dpleft, leftshoulder, ...), with the left
// stick's four directions (stick-left, ...) and the triggers.
std::vector<std::string_view> PadControlNames();
// Why the button cannot be bound ("starts a game" for Start), or empty.
std::string_view PadControlKeptFor(std::string_view name);
// True if the named button or direction is held.
bool PadControlHeld(const PadState& pad, std::string_view name);

// The shift-state bits the controller holds: Ctrl for left, Alt for right, right Shift for
// fire, as the keyboard's game keys would, from the buttons bound to each.
uint8_t PadShiftBits(const PadState& pad, const KeyBindings& bindings = KeyBindings{});

// The key a button press types: a space for Start, Escape for Back, nothing for the rest.
Key PadButtonKey(SDL_GameControllerButton button);

}  // namespace rowfall
