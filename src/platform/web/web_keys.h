// From the browser's keyboard events to what the game reads: the BIOS shift-state byte of keys
// held and the BIOS key queue of keys typed. The keys are the window's: Ctrl, Alt and right
// Shift, and beside them Left, Right and Space, which set the same bits. Pure functions of the
// event's `code` (the key's place on the keyboard) and `key` (what it types), so they can be
// checked without a browser.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "machine/machine.h"

namespace rowfall {

// The lock states a keyboard event reports (KeyboardEvent.getModifierState).
inline constexpr uint8_t kWebCapsLock = 1;
inline constexpr uint8_t kWebNumLock = 2;
inline constexpr uint8_t kWebScrollLock = 4;

// What a key going down (a first press or an auto-repeat) means.
struct WebKeyPress {
  // False for the keys the browser keeps (reloading, full screen, its tools): the page lets
  // the browser have them and the game never sees them.
  bool forGame = true;
  // The key that enters the queue; none for a modifier alone or a key the PC had no code for.
  Key key = Key::None();
  friend bool operator==(const WebKeyPress&, const WebKeyPress&) = default;
};

WebKeyPress TranslateWebKeyDown(std::string_view code, std::string_view key);

// The keys held now, as the game's shift-state byte.
class WebHeldKeys {
 public:
  // Returns false for a key that is none of the game's held keys.
  bool Press(std::string_view code);
  void Release(std::string_view code);
  void ReleaseAll() { held_ = {}; }
  void SetLocks(uint8_t webLocks) { locks_ = webLocks; }
  uint8_t ShiftState() const;

 private:
  // One flag per code in the table of held keys (web_keys.cpp).
  std::array<bool, 9> held_{};
  uint8_t locks_ = 0;
};

}  // namespace rowfall
