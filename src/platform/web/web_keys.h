// From the browser's keyboard events to what the game reads: the BIOS shift-state byte of keys
// held and the BIOS key queue of keys typed. The keys, their codes and the keys the platform
// keeps are the window's (platform/shared/pc_keys.h). Pure functions of the event's `code`
// (the key's place on the keyboard) and `key` (what it types), so they can be checked without
// a browser.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "machine/machine.h"
#include "platform/shared/pc_keys.h"

namespace rowfall {

// The lock states a keyboard event reports (KeyboardEvent.getModifierState).
inline constexpr uint8_t kWebCapsLock = 1;
inline constexpr uint8_t kWebNumLock = 2;
inline constexpr uint8_t kWebScrollLock = 4;

// What a key going down (a first press or an auto-repeat) means.
struct WebKeyPress {
  // False for the keys the page keeps (PageKeeps): the game never sees them.
  bool forGame = true;
  // The key that enters the queue; none for a modifier alone or a key the PC had no code for.
  Key key = Key::None();
  friend bool operator==(const WebKeyPress&, const WebKeyPress&) = default;
};

WebKeyPress TranslateWebKeyDown(std::string_view code, std::string_view key);

// What the page does with a key it keeps for itself (pausing, muting, or leaving it to the
// browser: reloading, full screen, its tools), or kNone for the game's keys.
PlatformAction PageKeeps(std::string_view code, std::string_view key);

// The keys the page keeps, as a JSON object from the event's `key` to "pause", "mute" or
// "browser", which the page's script reads at start instead of a list of its own.
std::string PageKeptKeysJson();

// The controls the page lists for a player, from the same table: for each of "left",
// "right", "fire", "quit", "pause" and "mute", the names of the keys that do it, as a JSON
// object of arrays.
std::string PageControlsJson();

// The number of keys the game sees held (web_keys.cpp).
inline constexpr size_t kWebHeldKeys = 9;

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
  std::array<bool, kWebHeldKeys> held_{};
  uint8_t locks_ = 0;
};

}  // namespace rowfall
