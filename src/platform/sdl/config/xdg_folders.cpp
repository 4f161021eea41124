/*
 * Picks a base folder as text alone, without looking at the disk: the variable first, then the
 * home, then nothing.
 */
#include "platform/sdl/config/xdg_folders.h"

namespace rowfall {

std::optional<std::string> XdgBaseFolder(const char* value, const char* home,
                                         std::string_view underHome) {
  // An empty value fails the slash test and so falls through to the home, like a null one.
  if (value != nullptr && value[0] == '/') return std::string(value);
  if (home != nullptr && home[0] == '/') return std::string(home) + "/" + std::string(underHome);
  return std::nullopt;
}

}  // namespace rowfall
