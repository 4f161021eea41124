// The keyboard and game controllers, as the BIOS would present them to the game: the
// shift-state byte of keys held and the queue of keys typed. Also where a request to quit
// (Escape, a controller's Back, the window closed, a signal) becomes the Escape that the game
// listens for.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "machine/machine.h"
#include "platform/sdl/input/key_queue.h"
#include "platform/sdl/input/key_translation.h"

namespace rowfall {

class SdlInput {
 public:
  SdlInput();
  ~SdlInput();
  SdlInput(const SdlInput&) = delete;
  SdlInput& operator=(const SdlInput&) = delete;

  // Takes in one event. A press of one of the platform's keys comes back as its kind, for the
  // window to act on; anything else as KeyPress::Kind::kNothing.
  KeyPress::Kind HandleEvent(const SDL_Event& event);

  // The keys and buttons that move and fire from now on.
  void SetBindings(const KeyBindings& bindings);

  // While paused nothing typed enters the queue. Escape (or a controller's Back) asks to quit,
  // paused or not.
  void SetPaused(bool paused) { paused_ = paused; }
  // Whether the window has the keyboard's focus. A test seam.
  bool Focused() const { return focused_; }

  // From now on the game is told Escape until it leaves. The queue is emptied so the Escape
  // comes next, and it is offered on every second poll, because the game may empty the queue
  // (at the start of the attract loop) before it looks for Escape.
  void RequestQuit();
  bool QuitRequested() const { return quitRequested_; }

  Key PollKey();
  // Keys and buttons held now; none while the window is in the background, so a key released
  // elsewhere cannot stay held.
  uint8_t ShiftState() const;

 private:
  void Type(Key key);
  void AddController(int deviceIndex);
  void RemoveController(SDL_JoystickID instance);

  KeyQueue queue_;
  bool focused_ = true;
  bool paused_ = false;
  bool quitRequested_ = false;
  bool escapeOffered_ = false;
  std::vector<SDL_GameController*> controllers_;
  KeyBindings bindings_;
  KeyboardMap keyboardMap_ = DefaultKeyboardMap();
};

}  // namespace rowfall
