// The names of keys and controller buttons in a binding, as the settings file and the command
// line give them: each list read and checked against the keys the window knows
// (key_translation.h) and the controller's buttons (controller_mapping.h), both of which bind
// through key_bindings.h below this file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rowfall {

// A list of keys, such as "A Left" or "LeftCtrl,Space": names from the PC's keys (Left, Space,
// LeftCtrl, F1, ...), the letters and the digits, in any case, parted by blanks or commas.
// Writes the names as the table spells them, or returns what is wrong: an unknown name, or a
// key the window keeps for itself (P, M, Pause, F11, F12) or that quits (Escape).
std::optional<std::string> ParseKeyList(std::string_view text, std::vector<std::string_view>* keys);
// A list of the controller's buttons and stick directions (a, b, dpleft, stick-left, ...);
// Start and Back, which start a game and quit, and Guide, the system's, are refused.
std::optional<std::string> ParsePadList(std::string_view text,
                                        std::vector<std::string_view>* controls);

// Every name a key list may hold (a controller's: PadControlNames(), controller_mapping.h).
std::vector<std::string_view> KeyNames();

}  // namespace rowfall
