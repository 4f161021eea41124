// The executable's command line: GNU-style long options. Most of them are settings (see
// settings.h), given as `--name=VALUE` or `--name VALUE`, or `--name` and `--no-name` for a
// yes-or-no setting; the rest say what the run is (--help, --version). `--` ends the options.
// To add an option of the run, add a line to kRunOptions in command_line.cpp and a field here.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sdl/settings.h"

namespace rowfall {

enum class CommandAction {
  kPlay,         // the game starts
  kShowHelp,     // --help: usage on standard output, status 0
  kShowVersion,  // --version: the version on standard output, status 0
  kMisuse,       // a wrong argument: `error` and a pointer to --help on standard error, status 2
};

struct CommandLine {
  CommandAction action = CommandAction::kPlay;
  // For kMisuse: what is wrong, naming the argument.
  std::string error;
  // --record FILE: where the game is recorded; --replay FILE: the recording shown instead of a
  // game played. At most one of them.
  std::string recordPath;
  std::string replayPath;
  // The settings given, in order, as setting and value; already checked.
  std::vector<std::pair<const SettingInfo*, std::string>> settings;

  // The settings given, applied over `base` (the defaults and the settings file's).
  Settings ApplyTo(Settings base) const;
};

// `arguments` are those after the program's name. --help and --version take effect where they
// stand: what follows them is not looked at.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

// "rowfall VERSION".
std::string VersionText(std::string_view version);
// One line saying how the program is called.
std::string_view UsageLine();
// The usage line, what the game is, its keys, every option and the settings file.
std::string HelpText();
// What a wrong command line prints on standard error: the fault, then the way to --help.
std::string MisuseText(const CommandLine& line);

}  // namespace rowfall
