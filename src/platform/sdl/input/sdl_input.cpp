/*
 * Gathers SDL's events and device state into the queue of typed keys and the shift-state byte.
 * Events go in through HandleEvent(), which queues keys, follows focus and controllers, and hands
 * back any action left to the window. The game's side then draws keys with PollKey() and samples
 * what is held with ShiftState(). A quit request overrides the queue: it empties it, blocks
 * further typing and makes PollKey() offer Escape instead.
 */
#include "platform/sdl/input/sdl_input.h"

#include <algorithm>
#include <span>

#include "platform/sdl/input/controller_mapping.h"
#include "platform/sdl/input/key_translation.h"

namespace rowfall {

SdlInput::SdlInput() {
  // Printable characters arrive as text, in the desktop's keyboard layout, so "=" is "="
  // wherever it sits on the keyboard.
  SDL_StartTextInput();
}

SdlInput::~SdlInput() {
  // The list owns the handles AddController() opened, so this must run before SDL shuts down.
  for (SDL_GameController* controller : controllers_) SDL_GameControllerClose(controller);
}

KeyPress::Kind SdlInput::HandleEvent(const SDL_Event& event) {
  switch (event.type) {
    case SDL_KEYDOWN: {
      const KeyPress press =
          TranslateKeyDown(event.key.keysym.sym, event.key.keysym.mod, event.key.repeat != 0);
      if (press.kind == KeyPress::Kind::kQueue) Type(press.key);
      // A kByText press types nothing here; queuing it as well as its text event would enter the
      // character twice.
      if (press.kind != KeyPress::Kind::kQueue && press.kind != KeyPress::Kind::kByText) {
        return press.kind;
      }
      break;
    }
    case SDL_TEXTINPUT:
      // One text event can carry several characters, each queued in turn.
      for (const char code : QueueCodesFromText(event.text.text)) {
        Type(Key::Char(static_cast<uint8_t>(code)));
      }
      break;
    case SDL_CONTROLLERDEVICEADDED:
      // For an added device `which` is an index, while for a removed one it is an instance ID,
      // hence the different parameters of the two methods.
      AddController(event.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      RemoveController(event.cdevice.which);
      break;
    case SDL_CONTROLLERBUTTONDOWN: {
      const Key key = PadButtonKey(static_cast<SDL_GameControllerButton>(event.cbutton.button));
      if (!key.IsNone()) Type(key);
      break;
    }
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) focused_ = true;
      if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) focused_ = false;
      if (event.window.event == SDL_WINDOWEVENT_CLOSE) RequestQuit();
      break;
    case SDL_QUIT:
      RequestQuit();
      break;
    default:
      break;
  }
  return KeyPress::Kind::kNothing;
}

// The map is derived from the bindings, so both change together; otherwise keyboard and controller
// would follow different settings.
void SdlInput::SetBindings(const KeyBindings& bindings) {
  bindings_ = bindings;
  keyboardMap_ = KeyboardMapFor(bindings);
}

void SdlInput::Type(Key key) {
  // Escape always quits: as a request, and not a key in the queue, so that the window can go
  // at once and no flush of the queue loses it.
  if (key.IsChar(kEscapeCode)) RequestQuit();
  // RequestQuit() has already set the flag for an Escape, which keeps it out of the queue. Escape
  // quits during a pause too, while other keys are dropped.
  if (!quitRequested_ && !paused_) queue_.Push(key);
}

void SdlInput::RequestQuit() {
  quitRequested_ = true;
  queue_.Clear();
}

Key SdlInput::PollKey() {
  if (!quitRequested_) return queue_.Pop();
  // Escape and no key take turns, so a loop that drains the queue until it is empty still ends,
  // and a later poll finds Escape again.
  escapeOffered_ = !escapeOffered_;
  return escapeOffered_ ? Key::Char(kEscapeCode) : Key::None();
}

// Reads the state as of the events SDL has processed so far. Several controllers add up: a bit is
// set if any of them holds it.
uint8_t SdlInput::ShiftState() const {
  int count = 0;
  const uint8_t* held = SDL_GetKeyboardState(&count);
  const std::span<const uint8_t> keys(held, static_cast<size_t>(count));
  uint8_t padBits = 0;
  for (SDL_GameController* controller : controllers_) {
    const auto button = [controller](SDL_GameControllerButton b) {
      return SDL_GameControllerGetButton(controller, b) != 0;
    };
    const auto axis = [controller](SDL_GameControllerAxis a) {
      return SDL_GameControllerGetAxis(controller, a);
    };
    PadState pad;
    pad.dpadLeft = button(SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    pad.dpadRight = button(SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    pad.south = button(SDL_CONTROLLER_BUTTON_A);
    pad.leftStickX = axis(SDL_CONTROLLER_AXIS_LEFTX);
    // The bound of 32 keeps the shift within the mask. A and the d-pad's left and right are
    // recorded a second time, which changes nothing, since ButtonHeld() accepts either.
    for (int b = 0; b < SDL_CONTROLLER_BUTTON_MAX && b < 32; ++b) {
      if (button(static_cast<SDL_GameControllerButton>(b))) pad.otherButtons |= uint32_t{1} << b;
    }
    pad.leftStickY = axis(SDL_CONTROLLER_AXIS_LEFTY);
    pad.leftTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    pad.rightTrigger = axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    padBits |= PadShiftBits(pad, bindings_);
  }
  return ShiftStateSeen(focused_, keys, static_cast<uint16_t>(SDL_GetModState()), padBits,
                        keyboardMap_);
}

void SdlInput::AddController(int deviceIndex) {
  // SDL announces the controllers already plugged in at start-up the same way as new ones.
  const SDL_JoystickID instance = SDL_JoystickGetDeviceInstanceID(deviceIndex);
  // A device announced twice must not be listed twice, because RemoveController() takes out only
  // one entry.
  for (SDL_GameController* controller : controllers_) {
    if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == instance) return;
  }
  // A device that cannot be opened gives null and is left out.
  if (SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex)) {
    controllers_.push_back(controller);
  }
}

void SdlInput::RemoveController(SDL_JoystickID instance) {
  const auto gone = std::find_if(controllers_.begin(), controllers_.end(), [&](auto* controller) {
    return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller)) == instance;
  });
  // Reached for a device that was never listed, such as one that failed to open.
  if (gone == controllers_.end()) return;
  // Closed before the erase, which invalidates the iterator holding the handle.
  SDL_GameControllerClose(*gone);
  controllers_.erase(gone);
}

}  // namespace rowfall
