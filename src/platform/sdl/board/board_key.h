// The player's board key: 32 random bytes, kept as 64 lowercase hexadecimal digits in a file
// of the player's alone (mode 0600), made once, the first time a board needs it. The first game
// listed under a name on a board claims the name for this key; later games under that name
// need it too, so it can be printed and read again on another machine.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rowfall {

inline constexpr size_t kBoardKeyDigits = 64;

// True for exactly 64 lowercase hexadecimal digits.
bool IsBoardKey(std::string_view text);

// The key kept in `path`; made first when there is none (from getrandom, written to a new file
// linked into place, so two programs making one at once end with the same key). nullopt and why
// when the file cannot be read or made, or holds no key.
std::optional<std::string> BoardKey(const std::string& path, std::string* error);

// A key read from `text` (blanks and line ends around it are allowed) put in place of the one
// in `path`. A different key that was there is kept in `path`.old, named in *note. False and
// why when `text` is no key or the file cannot be written.
bool ImportBoardKey(const std::string& path, std::string_view text, std::string* note,
                    std::string* error);

}  // namespace rowfall
