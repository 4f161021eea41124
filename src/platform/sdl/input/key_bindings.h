// The keys and controller buttons that move the cannon and fire: the player's choice, from the
// settings file or the command line (read by binding_names.h), or the defaults. Whichever are
// bound, the game sees what it always sees: Ctrl held to move left, Alt to move right, right Shift
// to fire.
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

}  // namespace rowfall
