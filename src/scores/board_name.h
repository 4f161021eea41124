// The name a player's games are listed under on a shared board of best scores: the one rule
// that the board checks a game's name by and that the page checks its name setting by before
// anything is sent. Needs nothing but the C++ library.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace rowfall::scores {

inline constexpr size_t kLongestBoardName = 16;

// A name is 1 to 16 characters of printable ASCII (space to tilde), neither beginning nor
// ending with a space. Nothing when it is one, why not otherwise (one line).
std::optional<std::string> BoardNameProblem(std::string_view name);

}  // namespace rowfall::scores
