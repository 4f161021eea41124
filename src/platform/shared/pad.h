// What a game controller does in the window (SDL's game controllers, platform/sdl/
// controller_mapping.h) and in the page (the browser's Gamepad API) alike: the stick's dead
// zone, and the keys Start and Back type. By default the d-pad or the left stick moves the
// cannon (Ctrl left, Alt right) and the south face button fires (right Shift), as the
// keyboard's game keys would; the page knows only that default, the window's settings may bind
// other buttons.
#pragma once

#include <cstdint>

#include "machine/keyboard_bits.h"
#include "machine/machine.h"

namespace rowfall {

// How far the stick must lean before it counts as held to one side: about a quarter of its
// travel, clear of the drift of a worn stick at rest.
inline constexpr int16_t kStickDeadZone = 8000;

// The buttons that type a key when pressed.
enum class PadButton : uint8_t { kStart, kBack, kOther };

// The key a button press types: a space for Start (which starts a game from the attract
// screen), Escape for Back, nothing for the rest.
constexpr Key PadButtonKey(PadButton button) {
  switch (button) {
    case PadButton::kStart:
      return Key::Char(' ');
    case PadButton::kBack:
      return Key::Char(kEscapeCode);
    case PadButton::kOther:
      break;
  }
  return Key::None();
}

// A controller as the page reads it: the d-pad's left and right, the south button and the
// left stick's lean (-32768 left to 32767 right), mapped by the default.
struct DefaultPad {
  bool dpadLeft = false;
  bool dpadRight = false;
  bool south = false;
  int16_t leftStickX = 0;
};

// The shift-state bits the default mapping holds for `pad`.
constexpr uint8_t DefaultPadShiftBits(const DefaultPad& pad) {
  uint8_t bits = 0;
  if (pad.dpadLeft || pad.leftStickX < -kStickDeadZone) bits |= kCtrl;
  if (pad.dpadRight || pad.leftStickX > kStickDeadZone) bits |= kAlt;
  if (pad.south) bits |= kShiftRight;
  return bits;
}

}  // namespace rowfall
