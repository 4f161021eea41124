// The keys and controller buttons that move the cannon and fire: the player's choice, from the
// settings file or the command line, or the defaults. Whichever are bound, the game sees what
// it always sees: Ctrl held to move left, Alt to move right, right Shift to fire.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rowfall {

enum class GameControl : uint8_t { kLeft, kRight, kFire };
inline constexpr std::array<GameControl, 3> kGameControls{GameControl::kLeft, GameControl::kRight,
                                                          GameControl::kFire};

// The shift-state bit the control holds while one of its keys or buttons is held.
uint8_t ControlBit(GameControl control);

struct KeyBindings {
  // For each control, by GameControl: the keys chosen (names as KeyNames() spells them) and the
  // controller's buttons (as PadControlNames() spells them); nullopt keeps the defaults.
  std::array<std::optional<std::vector<std::string_view>>, 3> keys;
  std::array<std::optional<std::vector<std::string_view>>, 3> pad;
  friend bool operator==(const KeyBindings&, const KeyBindings&) = default;
};

// The keys that work a control: those chosen for it, or its defaults (Ctrl and Left to move
// left, Alt and Right to move right, right Shift and Space to fire) less any key chosen for
// another control, so that a key moved to another control does only that.
std::vector<std::string_view> BoundKeys(const KeyBindings& bindings, GameControl control);
// The same for the controller: the d-pad and the left stick to move, the south button (A) to
// fire by default.
std::vector<std::string_view> BoundPadControls(const KeyBindings& bindings, GameControl control);

// A list of keys, such as "A Left" or "LeftCtrl,Space": names from the PC's keys (Left, Space,
// LeftCtrl, F1, ...), the letters and the digits, in any case, parted by blanks or commas.
// Writes the names as the table spells them, or returns what is wrong: an unknown name, or a
// key the window keeps for itself (P, M, Pause, F11, F12) or that quits (Escape).
std::optional<std::string> ParseKeyList(std::string_view text, std::vector<std::string_view>* keys);
// A list of the controller's buttons and stick directions (a, b, dpleft, stick-left, ...);
// Start and Back, which start a game and quit, and Guide, the system's, are refused.
std::optional<std::string> ParsePadList(std::string_view text,
                                        std::vector<std::string_view>* controls);

// Every name a key list may hold, and every name of a controller's list.
std::vector<std::string_view> KeyNames();
std::vector<std::string_view> PadControlNames();

}  // namespace rowfall
