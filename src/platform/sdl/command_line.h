// The executable's few arguments. The game itself takes none; these only say what it is.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace rowfall {

enum class CommandAction {
  kPlay,         // no argument: the game starts
  kShowHelp,     // --help: usage on standard output, status 0
  kShowVersion,  // --version: the version on standard output, status 0
  kMisuse,       // anything else: the usage line on standard error, status 2
};

// `arguments` are those after the program's name.
CommandAction ParseCommandLine(std::span<const char* const> arguments);

// "rowfall VERSION".
std::string VersionText(std::string_view version);
// One line saying how the program is called.
std::string_view UsageLine();
// The usage line, what the game is and its controls.
std::string HelpText();

}  // namespace rowfall
