/*
 * Turns a snapshot of a controller into the bits of the shift-state byte. For each game control
 * the bindings give a list of names; each name is looked up in one table, which says whether to
 * test a button or an axis of the snapshot. Presses that type a key take a separate path through
 * the shared pad code. Nothing is kept between calls, so the caller fills a new PadState each
 * time.
 */
#include "platform/sdl/input/controller_mapping.h"

#include <array>

#include "machine/keyboard_bits.h"

namespace rowfall {
namespace {

// A control of the pad: a button, or an axis leaning past the dead zone to one side.
struct PadControl {
  // A view of a string literal, so the names handed out stay valid for the whole run.
  std::string_view name;
  SDL_GameControllerButton button = SDL_CONTROLLER_BUTTON_INVALID;
  SDL_GameControllerAxis axis = SDL_CONTROLLER_AXIS_INVALID;
  int side = 0;  // -1 or +1 for an axis
};

// Start, Back and Guide have no row, so PadControlHeld() answers false for them even if a binding
// names them.
constexpr std::array<PadControl, 20> kPadControls{{
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"dpleft", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"dpright", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
    {"dpup", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"dpdown", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"leftshoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rightshoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"leftstick", SDL_CONTROLLER_BUTTON_LEFTSTICK},
    {"rightstick", SDL_CONTROLLER_BUTTON_RIGHTSTICK},
    {"stick-left", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTX, -1},
    {"stick-right", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTX, +1},
    {"stick-up", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTY, -1},
    {"stick-down", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_LEFTY, +1},
    {"lefttrigger", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERLEFT, +1},
    {"righttrigger", SDL_CONTROLLER_BUTTON_INVALID, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, +1},
    {"misc1", SDL_CONTROLLER_BUTTON_MISC1},
    {"touchpad", SDL_CONTROLLER_BUTTON_TOUCHPAD},
}};

// A button counts from either source. SDL_CONTROLLER_BUTTON_INVALID is -1, so the range test must
// come before the shift; B, which is 1, tests mask 2.
bool ButtonHeld(const PadState& pad, SDL_GameControllerButton button) {
  if (button == SDL_CONTROLLER_BUTTON_A && pad.south) return true;
  if (button == SDL_CONTROLLER_BUTTON_DPAD_LEFT && pad.dpadLeft) return true;
  if (button == SDL_CONTROLLER_BUTTON_DPAD_RIGHT && pad.dpadRight) return true;
  const int bit = static_cast<int>(button);
  return bit >= 0 && bit < 32 && (pad.otherButtons & (uint32_t{1} << bit)) != 0;
}

int16_t AxisOf(const PadState& pad, SDL_GameControllerAxis axis) {
  switch (axis) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return pad.leftStickX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return pad.leftStickY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
      return pad.leftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
      return pad.rightTrigger;
    default:
      return 0;
  }
}

}  // namespace

std::vector<std::string_view> PadControlNames() {
  std::vector<std::string_view> names;
  for (const PadControl& control : kPadControls) names.push_back(control.name);
  return names;
}

// Empty means only that the name is not reserved, not that the table has it.
std::string_view PadControlKeptFor(std::string_view name) {
  if (name == "start") return "starts a game";
  if (name == "back") return "quits the game";
  if (name == "guide") return "belongs to the system";
  return {};
}

bool PadControlHeld(const PadState& pad, std::string_view name) {
  for (const PadControl& control : kPadControls) {
    if (control.name != name) continue;
    if (control.axis == SDL_CONTROLLER_AXIS_INVALID) return ButtonHeld(pad, control.button);
    // The side folds both directions into one test: stick-left at -20000 gives -20000 * -1 =
    // 20000. The product is an int, so -32768 * -1 does not overflow.
    return AxisOf(pad, control.axis) * control.side > kStickDeadZone;
  }
  return false;
}

uint8_t PadShiftBits(const PadState& pad, const KeyBindings& bindings) {
  uint8_t bits = 0;
  for (const GameControl control : kGameControls) {
    // Names bound to one control share its bit. Opposite directions do not cancel: dpleft with
    // stick-right sets both bits.
    for (const std::string_view name : BoundPadControls(bindings, control)) {
      if (PadControlHeld(pad, name)) bits |= ControlBit(control);
    }
  }
  return bits;
}

Key PadButtonKey(SDL_GameControllerButton button) {
  switch (button) {
    case SDL_CONTROLLER_BUTTON_START:
      return PadButtonKey(PadButton::kStart);
    case SDL_CONTROLLER_BUTTON_BACK:
      return PadButtonKey(PadButton::kBack);
    default:
      return PadButtonKey(PadButton::kOther);
  }
}

}  // namespace rowfall
