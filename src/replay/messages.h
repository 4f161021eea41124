// Words, values and paths as they appear in the messages of the game and of rowfall-sim:
// every message is one clean line of readable length, whatever bytes a script, a settings
// file, a command line or the environment holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rowfall::replay {

// The longest word a message repeats in full; a longer one is cut short and ends in "…".
inline constexpr size_t kLongestQuotedWord = 40;

// Control bytes (below 0x20, and 0x7f) as \xNN, a backslash as \\; cut to `limit` bytes of
// the text, never inside a UTF-8 sequence, and then ending in "…".
std::string Printable(std::string_view text, size_t limit = std::string_view::npos);

// A word of a script or a command line in double quotes, cut short when it is long.
std::string QuotedWord(std::string_view word);

// A path in double quotes, whole, with its control bytes escaped.
std::string QuotedPath(std::string_view path);

// The first control byte in a file name (NUL included), or npos.
size_t FindControlByte(std::string_view name);

}  // namespace rowfall::replay
