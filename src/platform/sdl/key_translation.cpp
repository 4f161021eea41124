#include "platform/sdl/key_translation.h"

#include <array>
#include <utility>

#include "machine/keyboard_bits.h"

namespace rowfall {
namespace {

// A key is held when SDL's state for its scancode is non-zero; scancodes past the end of the
// state count as released.
bool Held(std::span<const uint8_t> held, SDL_Scancode code) {
  const auto index = static_cast<size_t>(code);
  // An empty state therefore means that no key is held, which ShiftStateSeen uses for a window
  // without focus.
  return index < held.size() && held[index] != 0;
}

// The PC scan codes that the BIOS delivers after a 0 for the keys without a character.
// F11 and F12 are the platform's.
constexpr std::array<std::pair<SDL_Keycode, uint8_t>, 20> kExtendedKeys{{
    {SDLK_F1, 59},   {SDLK_F2, 60},   {SDLK_F3, 61},       {SDLK_F4, 62},     {SDLK_F5, 63},
    {SDLK_F6, 64},   {SDLK_F7, 65},   {SDLK_F8, 66},       {SDLK_F9, 67},     {SDLK_F10, 68},
    {SDLK_HOME, 71}, {SDLK_UP, 72},   {SDLK_PAGEUP, 73},   {SDLK_LEFT, 75},   {SDLK_RIGHT, 77},
    {SDLK_END, 79},  {SDLK_DOWN, 80}, {SDLK_PAGEDOWN, 81}, {SDLK_INSERT, 82}, {SDLK_DELETE, 83},
}};

// The keys that belong to the window and not to the game.
constexpr std::array<std::pair<SDL_Keycode, KeyPress::Kind>, 5> kPlatformKeys{{
    {SDLK_F11, KeyPress::Kind::kToggleFullScreen},
    {SDLK_p, KeyPress::Kind::kTogglePause},
    {SDLK_PAUSE, KeyPress::Kind::kTogglePause},
    {SDLK_m, KeyPress::Kind::kToggleMute},
    {SDLK_F12, KeyPress::Kind::kScreenshot},
}};

// The characters the platform's letter keys type.
constexpr std::string_view kPlatformLetters = "pPmM";

// With Num Lock off the keypad is the PC's second set of cursor keys, with the same codes;
// its middle key (code 0 here) then types nothing.
constexpr std::array<std::pair<SDL_Keycode, uint8_t>, 11> kKeypadCursorKeys{{
    {SDLK_KP_7, 71},
    {SDLK_KP_8, 72},
    {SDLK_KP_9, 73},
    {SDLK_KP_4, 75},
    {SDLK_KP_5, 0},
    {SDLK_KP_6, 77},
    {SDLK_KP_1, 79},
    {SDLK_KP_2, 80},
    {SDLK_KP_3, 81},
    {SDLK_KP_0, 82},
    {SDLK_KP_PERIOD, 83},
}};

// Keys whose character is a control code, which the desktop sends no text for.
constexpr std::array<std::pair<SDL_Keycode, uint8_t>, 5> kControlCharacterKeys{{
    {SDLK_ESCAPE, 27},
    {SDLK_RETURN, 13},
    {SDLK_KP_ENTER, 13},
    {SDLK_BACKSPACE, 8},
    {SDLK_TAB, 9},
}};

template <size_t N>
const uint8_t* Find(const std::array<std::pair<SDL_Keycode, uint8_t>, N>& table,
                    SDL_Keycode keycode) {
  for (const auto& [key, code] : table) {
    if (key == keycode) return &code;
  }
  return nullptr;
}

bool IsKeypadCharacter(SDL_Keycode keycode) {
  return Find(kKeypadCursorKeys, keycode) != nullptr || keycode == SDLK_KP_DIVIDE ||
         keycode == SDLK_KP_MULTIPLY || keycode == SDLK_KP_MINUS || keycode == SDLK_KP_PLUS;
}

// SDL gives keys that type a character the code of that character (unshifted); every other
// key has the scancode mask bit set. 127 is Delete, which has no character on the PC.
bool TypesCharacter(SDL_Keycode keycode) {
  return (keycode & SDLK_SCANCODE_MASK) == 0 && keycode >= SDLK_SPACE && keycode != SDLK_DELETE;
}

}  // namespace

uint8_t ShiftStateFromKeyboard(std::span<const uint8_t> held, uint16_t modState) {
  uint8_t bits = 0;
  if (Held(held, SDL_SCANCODE_RSHIFT) || Held(held, SDL_SCANCODE_SPACE)) bits |= kShiftRight;
  if (Held(held, SDL_SCANCODE_LSHIFT)) bits |= kShiftLeft;
  if (Held(held, SDL_SCANCODE_LCTRL) || Held(held, SDL_SCANCODE_RCTRL) ||
      Held(held, SDL_SCANCODE_LEFT)) {
    bits |= kCtrl;
  }
  if (Held(held, SDL_SCANCODE_LALT) || Held(held, SDL_SCANCODE_RALT) ||
      Held(held, SDL_SCANCODE_RIGHT)) {
    bits |= kAlt;
  }
  if ((modState & KMOD_SCROLL) != 0) bits |= kScrollLock;
  if ((modState & KMOD_NUM) != 0) bits |= kNumLock;
  if ((modState & KMOD_CAPS) != 0) bits |= kCapsLock;
  return bits;
}

uint8_t ShiftStateSeen(bool focused, std::span<const uint8_t> heldByScancode, uint16_t modState,
                       uint8_t padBits) {
  if (!focused) return ShiftStateFromKeyboard({}, modState);
  return ShiftStateFromKeyboard(heldByScancode, modState) | padBits;
}

KeyPress TranslateKeyDown(SDL_Keycode keycode, uint16_t modState, bool repeat) {
  using Kind = KeyPress::Kind;
  for (const auto& [key, kind] : kPlatformKeys) {
    if (key == keycode) return repeat ? KeyPress{} : KeyPress{kind};
  }
  if (const uint8_t* code = Find(kControlCharacterKeys, keycode)) {
    return KeyPress{Kind::kQueue, Key::Char(*code)};
  }
  const bool numLock = (modState & KMOD_NUM) != 0;
  if (IsKeypadCharacter(keycode)) {
    const uint8_t* cursor = Find(kKeypadCursorKeys, keycode);
    if (cursor == nullptr || numLock) return KeyPress{Kind::kByText};
    if (*cursor == 0) return KeyPress{};
    return KeyPress{Kind::kQueue, Key::Extended(*cursor)};
  }
  if (const uint8_t* scanCode = Find(kExtendedKeys, keycode)) {
    return KeyPress{Kind::kQueue, Key::Extended(*scanCode)};
  }
  if (TypesCharacter(keycode)) return KeyPress{Kind::kByText};
  return KeyPress{};
}

std::string QueueCodesFromText(std::string_view utf8) {
  std::string codes;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 32 && byte < 127 && kPlatformLetters.find(c) == std::string_view::npos) {
      codes.push_back(c);
    }
  }
  return codes;
}

}  // namespace rowfall
