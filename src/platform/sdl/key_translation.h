// From the desktop's keyboard to the two things the game reads: the BIOS shift-state byte of
// keys held now, and the BIOS key queue of keys typed. Pure functions of SDL's key values, so
// they can be checked without a window.
#pragma once

#include <SDL_keyboard.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "machine/machine.h"

namespace rowfall {

// The shift-state byte from the keys held (SDL's keyboard state, indexed by scancode) and the
// lock states of the modifier flags. Besides the PC's own keys (Shift, Ctrl, Alt), the arrow
// keys and Space set the same bits as the keys the game moves and fires with, because on a
// modern keyboard Ctrl, Alt and right Shift are awkward to hold together: Left acts as Ctrl
// (move left), Right as Alt (move right) and Space as right Shift (fire).
uint8_t ShiftStateFromKeyboard(std::span<const uint8_t> heldByScancode, uint16_t modState);

// The shift-state byte the game sees: the keys and the controllers' buttons held (`padBits`,
// PadShiftBits) while the window has the focus; without it only the lock states, since a key
// released while another window had the focus would otherwise stay held for the game.
uint8_t ShiftStateSeen(bool focused, std::span<const uint8_t> heldByScancode, uint16_t modState,
                       uint8_t padBits);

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
  };
  Kind kind = Kind::kNothing;
  Key key = Key::None();
  friend bool operator==(const KeyPress&, const KeyPress&) = default;
};

KeyPress TranslateKeyDown(SDL_Keycode keycode, uint16_t modState, bool repeat);

// The character codes of typed text, in order: printable ASCII only, since the PC's queue
// holds one byte per character and the game looks for nothing beyond "=". The letters of the
// platform's keys (P and M, either case) are left out: their key press has done its work.
std::string QueueCodesFromText(std::string_view utf8);

}  // namespace rowfall
