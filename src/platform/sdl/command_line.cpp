#include "platform/sdl/command_line.h"

#include <array>
#include <optional>

namespace rowfall {
namespace {

// An option of the run rather than a setting: it has no place in the settings file.
struct RunOption {
  // Written without the leading dashes, which the parser strips and the messages and the help put
  // back.
  std::string_view name;
  // How its value is written, for the help text; empty when it takes none.
  std::string_view valueForm;
  std::string_view help;
  // Records the option in `line`: what is wrong with the value, or nullopt.
  std::optional<std::string> (*apply)(CommandLine& line, std::string_view value);
};

constexpr std::array<RunOption, 4> kRunOptions{{
    {"record", "FILE", "play as usual and record the game in FILE (a rowfall-sim script)",
     [](CommandLine& line, std::string_view value) -> std::optional<std::string> {
       if (value.empty()) return "the recording needs a file name";
       if (!line.replayPath.empty()) return "a replay is not recorded";
       line.recordPath = value;
       return std::nullopt;
     }},
    {"replay", "FILE", "show the recorded game in FILE; Escape leaves",
     [](CommandLine& line, std::string_view value) -> std::optional<std::string> {
       if (value.empty()) return "the replay needs a file name";
       if (!line.recordPath.empty()) return "a replay is not recorded";
       line.replayPath = value;
       return std::nullopt;
     }},
    {"help", "", "show this text and exit",
     [](CommandLine& line, std::string_view) -> std::optional<std::string> {
       line.action = CommandAction::kShowHelp;
       return std::nullopt;
     }},
    {"version", "", "show the version and exit",
     [](CommandLine& line, std::string_view) -> std::optional<std::string> {
       line.action = CommandAction::kShowVersion;
       return std::nullopt;
     }},
}};

const RunOption* FindRunOption(std::string_view name) {
  for (const RunOption& option : kRunOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// Starts from a fresh CommandLine, so nothing recorded from earlier arguments comes back with an
// error.
CommandLine Misuse(std::string error) {
  CommandLine line;
  line.action = CommandAction::kMisuse;
  line.error = std::move(error);
  return line;
}

}  // namespace

Settings CommandLine::ApplyTo(Settings base) const {
  // Applied in the order given, so a repeated setting ends with its last value. The result of
  // ApplySetting is not looked at, since ApplyLongOption has already tried each value before
  // recording it.
  for (const auto& [setting, value] : settings) ApplySetting(base, *setting, value);
  return base;
}

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  Settings scratch;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (argument == "--") {
      if (i + 1 < arguments.size())
        return Misuse("unexpected argument " + Quoted(arguments[i + 1]));
      break;
    }
    if (!argument.starts_with("--")) {
      if (argument.starts_with("-") && argument.size() > 1) {
        return Misuse("unrecognized option " + Quoted(argument));
      }
      return Misuse("unexpected argument " + Quoted(argument));
    }
    const std::string_view body = argument.substr(2);
    const size_t equals = body.find('=');
    const std::string_view name = body.substr(0, equals);
    const bool hasValue = equals != std::string_view::npos;
    const std::string_view attached = hasValue ? body.substr(equals + 1) : std::string_view();
    const std::string option = "--" + std::string(name);

    // The value of an option that needs one: after "=", or the next argument.
    const auto takeValue = [&](std::string_view* value) {
      if (hasValue) {
        *value = attached;
        return true;
      }
      if (i + 1 >= arguments.size()) return false;
      *value = arguments[++i];
      return true;
    };

    if (const RunOption* run = FindRunOption(name)) {
      std::string_view value;
      if (run->valueForm.empty() && hasValue) {
        return Misuse("option " + Quoted(option) + " doesn't allow an argument");
      }
      if (!run->valueForm.empty() && !takeValue(&value)) {
        return Misuse("option " + Quoted(option) + " requires an argument");
      }
      if (std::optional<std::string> fault = run->apply(line, value)) {
        return Misuse(option + "=" + std::string(value) + ": " + *fault);
      }
      if (line.action != CommandAction::kPlay) return line;
      continue;
    }

    const SettingInfo* setting = FindSetting(name);
    std::string value;
    if (setting != nullptr && setting->isSwitch) {
      if (hasValue) return Misuse("option " + Quoted(option) + " doesn't allow an argument");
      value = "yes";
    } else if (setting != nullptr) {
      std::string_view given;
      if (!takeValue(&given)) return Misuse("option " + Quoted(option) + " requires an argument");
      value = given;
    } else if (name.starts_with("no-") && (setting = FindSetting(name.substr(3))) != nullptr &&
               setting->isSwitch) {
      if (hasValue) return Misuse("option " + Quoted(option) + " doesn't allow an argument");
      value = "no";
    } else {
      return Misuse("unrecognized option " + Quoted(hasValue ? option : argument));
    }
    if (std::optional<std::string> fault = ApplySetting(scratch, *setting, value)) {
      return Misuse(option + "=" + value + ": " + *fault);
    }
    line.settings.emplace_back(setting, value);
  }
  return line;
}

std::string VersionText(std::string_view version) {
  return "rowfall " + std::string(version) +
         "\n"
         "Copyright (C) 2026 the Rowfall developers\n"
         "License GPL-2.0-or-later: GNU GPL version 2 or later "
         "<https://www.gnu.org/licenses/old-licenses/gpl-2.0.html>.\n"
         "This is free software: you are free to change and redistribute it.\n"
         "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::string_view UsageLine() {
  return "usage: rowfall [OPTION]...\n";
}

std::string HelpText() {
  std::string options;
  const auto add = [&options](std::string left, std::string_view help) {
    left = "  " + left;
    left.resize(std::max<size_t>(left.size() + 2, 25), ' ');
    options += left + std::string(help) + "\n";
  };
  for (const SettingInfo& setting : AllSettings()) {
    const std::string name = "--" + std::string(setting.name);
    if (setting.isSwitch) {
      add(name, setting.help);
      add("--no-" + std::string(setting.name), setting.helpOff);
    } else {
      add(name + "=" + std::string(setting.valueForm), setting.help);
    }
  }
  for (const RunOption& run : kRunOptions) {
    add("--" + std::string(run.name) + (run.valueForm.empty() ? "" : "=") +
            std::string(run.valueForm),
        run.help);
  }
  return std::string(UsageLine()) +
         "\n"
         "Rowfall: a fixed-screen arcade shooter. Five rows of invaders march across the\n"
         "screen and drop bombs; slide the cannon along the ground, take cover behind the\n"
         "shields and shoot them all before they land.\n"
         "\n"
         "Keys:\n"
         "  Ctrl or Left arrow     move left\n"
         "  Alt or Right arrow     move right\n"
         "  right Shift or Space   fire\n"
         "  any key                start a game from the GAME OVER screen\n"
         "  P or Pause             pause and resume\n"
         "  M                      sound off and on\n"
         "  =                      raster meter on or off\n"
         "  F11                    full screen on or off\n"
         "  F12                    save a screenshot (in ~/Pictures/Rowfall/)\n"
         "  Escape                 quit\n"
         "\n"
         "Game controller: d-pad or left stick to move, A to fire, Start to begin a game,\n"
         "Back to quit.\n"
         "\n"
         "Options:\n" +
         options +
         "\n"
         "The settings can also be given in $XDG_CONFIG_HOME/rowfall/rowfall.conf\n"
         "(~/.config/rowfall/rowfall.conf when XDG_CONFIG_HOME is unset), one per line as\n"
         "name = value, with # comments; yes or no for the settings that are switches:\n"
         "  # ~/.config/rowfall/rowfall.conf\n"
         "  fullscreen = yes\n"
         "  scale = 3\n"
         "  volume = 60\n"
         "  focus-pause = no\n"
         "The command line overrides the file. The game never writes it.\n";
}

std::string MisuseText(const CommandLine& line) {
  // Meant for a line whose action is kMisuse, as the message in error is what Misuse put there.
  return "rowfall: " + line.error + "\nTry 'rowfall --help'.\n";
}

}  // namespace rowfall
