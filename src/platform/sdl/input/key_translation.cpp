/*
 * Translates SDL's keyboard into the game's terms along two separate paths. Keys held are looked
 * up by scancode in a KeyboardMap, built once from the bindings and then read for each shift-state
 * byte. Keys typed are looked up by keycode, and each press becomes a queued key, an action for
 * the window, or a wait for the text event that follows. Both paths rest on one table that ties
 * SDL's codes to the shared table of PC keys.
 */
#include "platform/sdl/input/key_translation.h"

#include <array>
#include <utility>

#include "machine/keyboard_bits.h"
#include "platform/shared/pc_keys.h"

namespace rowfall {
namespace {

// A key is held when SDL's state for its scancode is non-zero; scancodes past the end of the
// state count as released.
bool Held(std::span<const uint8_t> held, SDL_Scancode code) {
  const auto index = static_cast<size_t>(code);
  // An empty span therefore reads as every key released, which ShiftStateSeen() relies on.
  return index < held.size() && held[index] != 0;
}

// Where SDL finds the keys of the shared table: by the key's value for a press (what the key
// types in the desktop's layout) and by its place for the keys held.
struct SdlKey {
  SDL_Keycode keycode;
  SDL_Scancode scancode;
  // Refers to the shared table's entry, so names, held bits and queued codes are kept in one
  // place.
  const PcKey& key;
};
// Both Enter keys share one entry of the shared table. A search by name stops at the first row, so
// the main Enter must stay ahead of the keypad's for HeldScancodeOf("Enter") to give its place.
constexpr std::array<SdlKey, 38> kSdlKeys{{
    {SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, PcKeyNamed("Escape")},
    {SDLK_RETURN, SDL_SCANCODE_RETURN, PcKeyNamed("Enter")},
    {SDLK_KP_ENTER, SDL_SCANCODE_KP_ENTER, PcKeyNamed("Enter")},
    {SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, PcKeyNamed("Backspace")},
    {SDLK_TAB, SDL_SCANCODE_TAB, PcKeyNamed("Tab")},
    {SDLK_F1, SDL_SCANCODE_F1, PcKeyNamed("F1")},
    {SDLK_F2, SDL_SCANCODE_F2, PcKeyNamed("F2")},
    {SDLK_F3, SDL_SCANCODE_F3, PcKeyNamed("F3")},
    {SDLK_F4, SDL_SCANCODE_F4, PcKeyNamed("F4")},
    {SDLK_F5, SDL_SCANCODE_F5, PcKeyNamed("F5")},
    {SDLK_F6, SDL_SCANCODE_F6, PcKeyNamed("F6")},
    {SDLK_F7, SDL_SCANCODE_F7, PcKeyNamed("F7")},
    {SDLK_F8, SDL_SCANCODE_F8, PcKeyNamed("F8")},
    {SDLK_F9, SDL_SCANCODE_F9, PcKeyNamed("F9")},
    {SDLK_F10, SDL_SCANCODE_F10, PcKeyNamed("F10")},
    {SDLK_F11, SDL_SCANCODE_F11, PcKeyNamed("F11")},
    {SDLK_F12, SDL_SCANCODE_F12, PcKeyNamed("F12")},
    {SDLK_HOME, SDL_SCANCODE_HOME, PcKeyNamed("Home")},
    {SDLK_UP, SDL_SCANCODE_UP, PcKeyNamed("Up")},
    {SDLK_PAGEUP, SDL_SCANCODE_PAGEUP, PcKeyNamed("PageUp")},
    {SDLK_LEFT, SDL_SCANCODE_LEFT, PcKeyNamed("Left")},
    {SDLK_RIGHT, SDL_SCANCODE_RIGHT, PcKeyNamed("Right")},
    {SDLK_END, SDL_SCANCODE_END, PcKeyNamed("End")},
    {SDLK_DOWN, SDL_SCANCODE_DOWN, PcKeyNamed("Down")},
    {SDLK_PAGEDOWN, SDL_SCANCODE_PAGEDOWN, PcKeyNamed("PageDown")},
    {SDLK_INSERT, SDL_SCANCODE_INSERT, PcKeyNamed("Insert")},
    {SDLK_DELETE, SDL_SCANCODE_DELETE, PcKeyNamed("Delete")},
    {SDLK_SPACE, SDL_SCANCODE_SPACE, PcKeyNamed("Space")},
    {SDLK_RSHIFT, SDL_SCANCODE_RSHIFT, PcKeyNamed("RightShift")},
    {SDLK_LSHIFT, SDL_SCANCODE_LSHIFT, PcKeyNamed("LeftShift")},
    {SDLK_LCTRL, SDL_SCANCODE_LCTRL, PcKeyNamed("LeftCtrl")},
    {SDLK_RCTRL, SDL_SCANCODE_RCTRL, PcKeyNamed("RightCtrl")},
    {SDLK_LALT, SDL_SCANCODE_LALT, PcKeyNamed("LeftAlt")},
    {SDLK_RALT, SDL_SCANCODE_RALT, PcKeyNamed("RightAlt")},
    {SDLK_p, SDL_SCANCODE_P, PcKeyNamed("P")},
    {SDLK_m, SDL_SCANCODE_M, PcKeyNamed("M")},
    {SDLK_h, SDL_SCANCODE_H, PcKeyNamed("H")},
    {SDLK_PAUSE, SDL_SCANCODE_PAUSE, PcKeyNamed("Pause")},
}};

// With Num Lock off the keypad is the PC's second set of cursor keys, with the same codes;
// its middle key then types nothing.
struct KeypadKey {
  SDL_Keycode keycode;
  const PcKey* cursor;
};
constexpr std::array<KeypadKey, 11> kKeypadCursorKeys{{
    {SDLK_KP_7, &PcKeyNamed("Home")},
    {SDLK_KP_8, &PcKeyNamed("Up")},
    {SDLK_KP_9, &PcKeyNamed("PageUp")},
    {SDLK_KP_4, &PcKeyNamed("Left")},
    {SDLK_KP_5, nullptr},
    {SDLK_KP_6, &PcKeyNamed("Right")},
    {SDLK_KP_1, &PcKeyNamed("End")},
    {SDLK_KP_2, &PcKeyNamed("Down")},
    {SDLK_KP_3, &PcKeyNamed("PageDown")},
    {SDLK_KP_0, &PcKeyNamed("Insert")},
    {SDLK_KP_PERIOD, &PcKeyNamed("Delete")},
}};

const SdlKey* FindSdlKey(SDL_Keycode keycode) {
  for (const SdlKey& key : kSdlKeys) {
    if (key.keycode == keycode) return &key;
  }
  return nullptr;
}

// The keypad's 5 is found but has a null cursor, so callers must tell a null result from a null
// cursor.
const KeypadKey* FindKeypadKey(SDL_Keycode keycode) {
  for (const KeypadKey& key : kKeypadCursorKeys) {
    if (key.keycode == keycode) return &key;
  }
  return nullptr;
}

// The keypad's keycodes carry the scancode mask bit, so TypesCharacter() would turn them down;
// they need this test of their own. Keypad Enter is not among them, as it has a row in kSdlKeys.
bool IsKeypadCharacter(SDL_Keycode keycode) {
  return FindKeypadKey(keycode) != nullptr || keycode == SDLK_KP_DIVIDE ||
         keycode == SDLK_KP_MULTIPLY || keycode == SDLK_KP_MINUS || keycode == SDLK_KP_PLUS;
}

KeyPress::Kind KindOf(PlatformAction action) {
  switch (action) {
    case PlatformAction::kToggleFullScreen:
      return KeyPress::Kind::kToggleFullScreen;
    case PlatformAction::kTogglePause:
      return KeyPress::Kind::kTogglePause;
    case PlatformAction::kToggleMute:
      return KeyPress::Kind::kToggleMute;
    case PlatformAction::kScreenshot:
      return KeyPress::Kind::kScreenshot;
    case PlatformAction::kShowScores:
      return KeyPress::Kind::kShowScores;
    // Actions with no counterpart in this window come out as kNothing.
    case PlatformAction::kNone:
    case PlatformAction::kBrowser:
      break;
  }
  return KeyPress::Kind::kNothing;
}

// SDL gives keys that type a character the code of that character (unshifted); every other
// key has the scancode mask bit set. 127 is Delete, which has no character on the PC.
bool TypesCharacter(SDL_Keycode keycode) {
  // The lower bound leaves out Return, Tab, Backspace and Escape, whose keycodes are control
  // characters below 32. The key A has keycode 97 and passes; left Ctrl has the mask bit and
  // fails.
  return (keycode & SDLK_SCANCODE_MASK) == 0 && keycode >= SDLK_SPACE && keycode != SDLK_DELETE;
}

}  // namespace

// Names match exactly, so letters must be in upper case. The table is searched first, and letters
// and digits without a row are worked out from their distance to A or 1.
std::optional<SDL_Scancode> HeldScancodeOf(std::string_view name) {
  for (const SdlKey& key : kSdlKeys) {
    if (key.key.name == name) return key.scancode;
  }
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') {
    // SDL numbers the letters in a row: for "C" the offset is 2, two places past A.
    return static_cast<SDL_Scancode>(SDL_SCANCODE_A + (name[0] - 'A'));
  }
  if (name.size() == 1 && name[0] >= '1' && name[0] <= '9') {
    return static_cast<SDL_Scancode>(SDL_SCANCODE_1 + (name[0] - '1'));
  }
  // SDL puts 0 after 9, so the sum above would give '0' - '1' = -1 and land on the place before 1,
  // which is Z.
  if (name == "0") return SDL_SCANCODE_0;
  return std::nullopt;
}

// Works in two passes: first the keys bound to the controls, then whatever other bits the table's
// keys hold. The second pass needs controlBits complete, so the loops cannot be merged.
KeyboardMap KeyboardMapFor(const KeyBindings& bindings) {
  KeyboardMap map;
  uint8_t controlBits = 0;
  for (const GameControl control : kGameControls) {
    controlBits |= ControlBit(control);
    for (const std::string_view name : BoundKeys(bindings, control)) {
      if (const std::optional<SDL_Scancode> code = HeldScancodeOf(name)) {
        map.held.emplace_back(*code, ControlBit(control));
      }
    }
  }
  for (const SdlKey& key : kSdlKeys) {
    // Control bits come only from the bindings. If fire is moved to A, Space's right Shift bit is
    // masked off here, leaving 0 and no entry, so Space no longer fires.
    const auto own = static_cast<uint8_t>(key.key.heldBits & ~controlBits);
    if (own != 0) map.held.emplace_back(key.scancode, own);
  }
  return map;
}

// Built on the first call and kept, so the reference stays good as a default argument.
const KeyboardMap& DefaultKeyboardMap() {
  static const KeyboardMap map = KeyboardMapFor(KeyBindings{});
  return map;
}

// Two keys may hold the same bit, and it stays set until both are released. The lock bits come
// from the modifier flags because a lock stays on after its key is let go.
uint8_t ShiftStateFromKeyboard(std::span<const uint8_t> held, uint16_t modState,
                               const KeyboardMap& map) {
  uint8_t bits = 0;
  for (const auto& [scancode, keyBits] : map.held) {
    if (Held(held, scancode)) bits |= keyBits;
  }
  if ((modState & KMOD_SCROLL) != 0) bits |= kScrollLock;
  if ((modState & KMOD_NUM) != 0) bits |= kNumLock;
  if ((modState & KMOD_CAPS) != 0) bits |= kCapsLock;
  return bits;
}

uint8_t ShiftStateSeen(bool focused, std::span<const uint8_t> heldByScancode, uint16_t modState,
                       uint8_t padBits, const KeyboardMap& map) {
  if (!focused) return ShiftStateFromKeyboard({}, modState, map);
  return ShiftStateFromKeyboard(heldByScancode, modState, map) | padBits;
}

// The order of the tests matters, as a key can meet several of them. A key with neither an action,
// a code nor a character, such as a modifier, falls through to kNothing.
KeyPress TranslateKeyDown(SDL_Keycode keycode, uint16_t modState, bool repeat) {
  using Kind = KeyPress::Kind;
  const SdlKey* known = FindSdlKey(keycode);
  // Comes first because P, M and H are also printable and would otherwise be left to the text
  // event. An auto-repeat yields nothing, so holding P does not flip the pause again and again.
  if (known != nullptr && known->key.window != PlatformAction::kNone) {
    return repeat ? KeyPress{} : KeyPress{KindOf(known->key.window)};
  }
  // The repeat flag is not looked at from here on, so a held key goes on typing.
  if (known != nullptr && !known->key.queued.IsNone())
    return KeyPress{Kind::kQueue, known->key.queued};
  const bool numLock = (modState & KMOD_NUM) != 0;
  if (IsKeypadCharacter(keycode)) {
    const KeypadKey* keypad = FindKeypadKey(keycode);
    // Keypad 4 with Num Lock on waits for its text; with it off it queues the code of Left. The
    // operators have no cursor key and go by text either way.
    if (keypad == nullptr || numLock) return KeyPress{Kind::kByText};
    if (keypad->cursor == nullptr) return KeyPress{};
    return KeyPress{Kind::kQueue, keypad->cursor->queued};
  }
  if (TypesCharacter(keycode)) return KeyPress{Kind::kByText};
  return KeyPress{};
}

// Works byte by byte. The bytes of a multi-byte UTF-8 character are all 128 or more, so each is
// dropped: "=é" gives just "=".
std::string QueueCodesFromText(std::string_view utf8) {
  std::string codes;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    const PcKey* key = FindPcKeyTyping(c);
    if (byte >= 32 && byte < 127 && (key == nullptr || key->window == PlatformAction::kNone)) {
      codes.push_back(c);
    }
  }
  return codes;
}

}  // namespace rowfall
