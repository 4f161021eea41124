// The desktop's folders by the XDG base directory rules, which the settings file, the
// screenshots and the window's remembered state follow.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rowfall {

// A base folder: the variable's value (`value`, null when unset) when it is an absolute path,
// as relative values are to be ignored; else $HOME/`underHome` when the home is absolute;
// else nullopt.
std::optional<std::string> XdgBaseFolder(const char* value, const char* home,
                                         std::string_view underHome);

// $XDG_CONFIG_HOME, or ~/.config.
inline std::optional<std::string> XdgConfigFolder(const char* xdgConfigHome, const char* home) {
  return XdgBaseFolder(xdgConfigHome, home, ".config");
}

}  // namespace rowfall
