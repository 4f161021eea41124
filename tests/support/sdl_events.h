// SDL events made up for the tests, as SDL would deliver them: no window or device is needed
// to make them, and SDL_PushEvent queues them for a machine that reads its own.
#pragma once

#include <SDL.h>

#include <cstring>

namespace rowfall {

inline SDL_Event KeyDownEvent(SDL_Keycode keycode, bool repeat = false) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.repeat = repeat ? 1 : 0;
  event.key.keysym.sym = keycode;
  return event;
}

inline SDL_Event KeyUpEvent(SDL_Keycode keycode) {
  SDL_Event event = KeyDownEvent(keycode);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  return event;
}

inline SDL_Event TextEvent(const char* text) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
  return event;
}

inline SDL_Event ButtonEvent(SDL_GameControllerButton button) {
  SDL_Event event{};
  event.type = SDL_CONTROLLERBUTTONDOWN;
  event.cbutton.button = static_cast<Uint8>(button);
  return event;
}

inline SDL_Event WindowEvent(SDL_WindowEventID id) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = static_cast<Uint8>(id);
  return event;
}

}  // namespace rowfall
