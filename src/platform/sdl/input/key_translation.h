// From the desktop's keyboard to the two things the game reads: the BIOS shift-state byte of
// keys held now, and the BIOS key queue of keys typed. Pure functions of SDL's key values, so
// they can be checked without a window.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "platform/sdl/input/key_bindings.h"

namespace rowfall {

// Where SDL finds a key of the PC's table, a letter ("A") or a digit ("1") while it is held:
// its place on the keyboard. nullopt for a name it has no place for.
std::optional<SDL_Scancode> HeldScancodeOf(std::string_view name);

// Which keys, by their place, hold which bits of the shift-state byte: those bound to the
// game's controls (KeyBindings), and left Shift its own bit, which no control reads.
struct KeyboardMap {
  std::vector<std::pair<SDL_Scancode, uint8_t>> held;
};
KeyboardMap KeyboardMapFor(const KeyBindings& bindings);
// The map of the default bindings: besides the PC's own keys (Ctrl, Alt, right Shift), the
// arrow keys and Space set the same bits, because on a modern keyboard Ctrl, Alt and right
// Shift are awkward to hold together: Left acts as Ctrl (move left), Right as Alt (move
// right) and Space as right Shift (fire).
const KeyboardMap& DefaultKeyboardMap();

// The shift-state byte from the keys held (SDL's keyboard state, indexed by scancode) and the
// lock states of the modifier flags.
uint8_t ShiftStateFromKeyboard(std::span<const uint8_t> heldByScancode, uint16_t modState,
                               const KeyboardMap& map = DefaultKeyboardMap());

// The shift-state byte the game sees: the keys and the controllers' buttons held (`padBits`,
// PadShiftBits) while the window has the focus; without it only the lock states, since a key
// released while another window had the focus would otherwise stay held for the game.
uint8_t ShiftStateSeen(bool focused, std::span<const uint8_t> heldByScancode, uint16_t modState,
                       uint8_t padBits, const KeyboardMap& map = DefaultKeyboardMap());

// What a key going down (a first press or an auto-repeat) puts in the key queue.
struct KeyPress {
  enum class Kind {
    kNothing,  // a modifier or lock key alone, or a key the PC had no code for
    kQueue,    // `key` enters the queue
    kByText,   // a printable character: it enters the queue from the text event
    // The platform's own keys, which never reach the game: once per press, never repeated.
    kToggleFullScreen,  // F11
    kTogglePause,       // P, Pause
    kToggleMute,        // M
    kScreenshot,        // F12
    kShowScores,        // H: the table of best scores
  };
  Kind kind = Kind::kNothing;
  Key key = Key::None();
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

KeyPress TranslateKeyDown(SDL_Keycode keycode, uint16_t modState, bool repeat);

// The character codes of typed text, in order: printable ASCII only, since the PC's queue
// holds one byte per character and the game looks for nothing beyond "=". The letters of the
// platform's keys (P, M and H, either case) are left out: their key press has done its work.
std::string QueueCodesFromText(std::string_view utf8);

}  // namespace rowfall
