// Words and paths as they appear in rowfall-sim's messages: every message is one clean line,
// whatever bytes a script or a command line holds.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace rowfall::sim {

// The longest word a message repeats in full; a longer one is cut short and ends in "...".
inline constexpr size_t kLongestQuotedWord = 40;

// Control bytes (below 0x20, and 0x7f) as \xNN, a backslash as \\; cut to `limit` bytes of
// the text, never inside a UTF-8 sequence.
std::string Printable(std::string_view text, size_t limit = std::string_view::npos);

// A word of a script or a command line in double quotes, cut short when it is long.
std::string QuotedWord(std::string_view word);

// A path in double quotes, whole, with its control bytes escaped.
std::string QuotedPath(std::string_view path);

// The first control byte in a file name (NUL included), or npos.
size_t FindControlByte(std::string_view name);

}  // namespace rowfall::sim
