#include "platform/sdl/config/command_line.h"

#include <algorithm>
#include <array>
#include <optional>
#include <variant>

#include "replay/messages.h"
#include "replay/version_text.h"
#include "replay/viewer.h"

namespace rowfall {
namespace {

// An option of the run rather than a setting: it has no place in the settings file.
struct RunOption {
  std::string_view name;
  // How its value is written, for the help text; empty when it takes none.
  std::string_view valueForm;
  std::string_view help;
  // Records the option in `line`: what is wrong with the value, or nullopt.
  std::optional<std::string> (*apply)(CommandLine& line, std::string_view value);
};

// A clip's option: the parsed value goes to `field`.
template <typename T, auto Parse, T CommandLine::*field, const char* name>
std::optional<std::string> ClipOption(CommandLine& line, std::string_view value) {
  auto parsed = Parse(value);
  if (const auto* wrong = std::get_if<std::string>(&parsed)) return *wrong;
  line.*field = std::get<T>(parsed);
  line.clipOption = name;
  return std::nullopt;
}
constexpr char kVideoSize[] = "--video-size", kVideoQuality[] = "--video-quality",
               kVideoLoudness[] = "--video-loudness", kFrom[] = "--from", kTo[] = "--to";

// What else the run was asked to be: a recorded game, a replay, the scores; empty when nothing.
std::string_view OtherRun(const CommandLine& line) {
  if (!line.recordPath.empty()) return "--record";
  if (!line.replayPath.empty()) return "--replay";
  if (line.replayBest != 0) return "--replay-best";
  if (line.showScores) return "--scores";
  if (line.showBoardScores) return "--board-scores";
  if (line.boardKey == BoardKeyAction::kExport) return "--board-key-export";
  if (line.boardKey == BoardKeyAction::kImport) return "--board-key-import";
  return {};
}

// Only one of the things a run can be instead of a game; `self` may be given again.
std::optional<std::string> OneRun(CommandLine line, std::string_view self) {
  if (line.playDaily) return std::string("not with --daily");
  if (self == "--replay") line.replayPath.clear();
  if (self == "--replay-best") line.replayBest = 0;
  if (self == "--scores") line.showScores = false;
  if (self == "--board-scores") line.showBoardScores = false;
  if (self.starts_with("--board-key") && OtherRun(line) == self) {
    line.boardKey = BoardKeyAction::kNone;
  }
  const std::string_view other = OtherRun(line);
  if (other.empty()) return std::nullopt;
  if (other == "--record") {
    return std::string(self == "--scores" || self.starts_with("--board")
                           ? "plays no game"
                           : "a replay is not recorded");
  }
  return "not with " + std::string(other);
}

constexpr std::array<RunOption, 16> kRunOptions{{
    {"record", "FILE",
     "play as usual and record the game in FILE; an existing FILE is replaced only once the "
     "window is open",
     [](CommandLine& line, std::string_view value) -> std::optional<std::string> {
       if (value.empty()) return "the recording needs a file name";
       const std::string_view other = OtherRun(line);
       if (other == "--scores" || other.starts_with("--board")) {
         return "not with " + std::string(other) + ", which plays no game";
       }
       if (!other.empty() && other != "--record") return std::string("a replay is not recorded");
       line.recordPath = value;
       return std::nullopt;
     }},
    {"daily", "",
     "play the board's game of the day (the board setting): a run from the day's clock, the "
     "same game for everyone that day",
     [](CommandLine& line, std::string_view) -> std::optional<std::string> {
       const std::string_view other = OtherRun(line);
       if (!other.empty() && other != "--record") return "not with " + std::string(other);
       line.playDaily = true;
       return std::nullopt;
     }},
    {"replay", "FILE", "show the recorded game in FILE; Escape leaves",
     [](CommandLine& line, std::string_view value) -> std::optional<std::string> {
       if (value.empty()) return "the replay needs a file name";
       if (std::optional<std::string> fault = OneRun(line, "--replay")) return fault;
       line.replayPath = value;
       return std::nullopt;
     }},
    {"video", "FILE", "replay into a video FILE (.mp4, .webm or .mkv)",
     [](CommandLine& line, std::string_view value) -> std::optional<std::string> {
       if (value.empty()) return "the clip needs a file name";
       line.videoPath = value;
       return std::nullopt;
     }},
    {"video-size", "WxH", "the video's size (default 1440x1080), or raw",
     ClipOption<video::VideoSize, video::ParseVideoSize, &CommandLine::videoSize, kVideoSize>},
    {"video-quality", "N", "0 smallest file to 100 best picture (default 75)",
     ClipOption<int, video::ParseVideoQuality, &CommandLine::videoQuality, kVideoQuality>},
    {"video-loudness", "on|off",
     "on: the sound at -16 LUFS, its peaks at most -1 dBTP, by one gain (default for .mp4 "
     "and .webm, which are shared); off: the chip's exact samples (default for .mkv, the "
     "lossless archive)",
     ClipOption<video::VideoLoudness, video::ParseVideoLoudness, &CommandLine::videoLoudness,
                kVideoLoudness>},
    {"from", "POINT", "start at refresh N, 'game G' or 'game G wave W'",
     ClipOption<video::CutPoint, video::ParseCutPoint, &CommandLine::from, kFrom>},
    {"to", "POINT", "end before refresh N, or with game G or its wave W",
     ClipOption<video::CutPoint, video::ParseCutPoint, &CommandLine::to, kTo>},
    {"replay-best", "N", "show the recording of the N-th best score (1 to 10)",
     [](CommandLine& line, std::string_view value) -> std::optional<std::string> {
       const bool number = value.size() == 1 ? value[0] >= '1' && value[0] <= '9' : value == "10";
       if (!number) return "not a place in the table, 1 to 10";
       if (std::optional<std::string> fault = OneRun(line, "--replay-best")) return fault;
       line.replayBest = value == "10" ? 10 : value[0] - '0';
       return std::nullopt;
     }},
    {"scores", "", "print the table of best scores, with their recordings, and exit",
     [](CommandLine& line, std::string_view) -> std::optional<std::string> {
       if (std::optional<std::string> fault = OneRun(line, "--scores")) return fault;
       line.showScores = true;
       return std::nullopt;
     }},
    {"board-scores", "",
     "print the shared board's table of best scores (the board setting) and exit",
     [](CommandLine& line, std::string_view) -> std::optional<std::string> {
       if (std::optional<std::string> fault = OneRun(line, "--board-scores")) return fault;
       line.showBoardScores = true;
       return std::nullopt;
     }},
    {"board-key-export", "",
     "print the board key that claims your name on boards (made the first time) and exit",
     [](CommandLine& line, std::string_view) -> std::optional<std::string> {
       if (std::optional<std::string> fault = OneRun(line, "--board-key-export")) return fault;
       line.boardKey = BoardKeyAction::kExport;
       return std::nullopt;
     }},
    {"board-key-import", "",
     "read a board key that --board-key-export printed from standard input, keep it and exit",
     [](CommandLine& line, std::string_view) -> std::optional<std::string> {
       if (std::optional<std::string> fault = OneRun(line, "--board-key-import")) return fault;
       line.boardKey = BoardKeyAction::kImport;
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

// One long option as it is spelled on the command line: a run option, a setting, or the
// `no-` form of a switch.
struct LongOption {
  std::string name;
  const RunOption* run = nullptr;
  const SettingInfo* setting = nullptr;
  bool negated = false;
};

std::vector<LongOption> AllLongOptions() {
  std::vector<LongOption> all;
  for (const SettingInfo& setting : AllSettings()) {
    all.push_back({std::string(setting.name), nullptr, &setting, false});
    if (setting.isSwitch)
      all.push_back({"no-" + std::string(setting.name), nullptr, &setting, true});
  }
  for (const RunOption& run : kRunOptions) all.push_back({std::string(run.name), &run, nullptr});
  return all;
}

CommandLine Misuse(std::string error) {
  CommandLine line;
  line.action = CommandAction::kMisuse;
  line.error = std::move(error);
  return line;
}

}  // namespace

OptionMatch MatchLongOption(std::string_view given, std::span<const std::string_view> names) {
  OptionMatch match;
  if (given.empty()) return match;
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == given) return OptionMatch{i, {}};
  }
  for (const std::string_view name : names) {
    if (name.starts_with(given)) match.candidates.push_back(name);
  }
  if (match.candidates.size() == 1) {
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == match.candidates.front()) match.index = i;
    }
    match.candidates.clear();
  }
  return match;
}

std::vector<std::string_view> RunOptionNames() {
  std::vector<std::string_view> names;
  for (const RunOption& run : kRunOptions) names.push_back(run.name);
  return names;
}

Settings CommandLine::ApplyTo(Settings base) const {
  for (const auto& [setting, value] : settings) ApplySetting(base, *setting, value);
  return base;
}

namespace {

// A long option's argument taken apart: --NAME, or --NAME=VALUE.
struct LongArgument {
  std::string_view whole;
  std::string_view given;  // NAME, or any beginning of it
  bool hasValue = false;
  std::string_view attached;  // VALUE
};

LongArgument SplitLongArgument(std::string_view argument) {
  const std::string_view body = argument.substr(2);
  const size_t equals = body.find('=');
  LongArgument split{argument, body.substr(0, equals), equals != std::string_view::npos, {}};
  if (split.hasValue) split.attached = body.substr(equals + 1);
  return split;
}

// What is wrong with an argument that is no long option.
std::string NotALongOption(std::string_view argument) {
  if (argument.starts_with("-") && argument.size() > 1) {
    return "unrecognized option " + Quoted(argument);
  }
  return "unexpected argument " + Quoted(argument);
}

// The option an argument names, or nullptr with what is wrong in `error`.
const LongOption* FindLongOption(const LongArgument& argument,
                                 const std::vector<LongOption>& options,
                                 std::span<const std::string_view> names, std::string* error) {
  const OptionMatch match = MatchLongOption(argument.given, names);
  if (match.index) return &options[*match.index];
  const std::string given = "--" + std::string(argument.given);
  if (match.candidates.empty()) {
    *error =
        "unrecognized option " + Quoted(argument.hasValue ? given : std::string(argument.whole));
    return nullptr;
  }
  *error = "option " + Quoted(given) + " is ambiguous; possibilities:";
  for (const std::string_view candidate : match.candidates) {
    *error += " ";
    *error += Quoted("--" + std::string(candidate));
  }
  return nullptr;
}

// The option's value: the one attached, or the next argument (moving `next` past it); nullopt
// with what is wrong in `error` for a value missing or not allowed.
std::optional<std::string_view> TakeValue(const LongOption& found, const LongArgument& argument,
                                          std::span<const char* const> arguments, size_t* next,
                                          std::string* error) {
  // Messages name the option in full, whatever beginning of it was given.
  const std::string option = "--" + found.name;
  const bool takesValue =
      found.run != nullptr ? !found.run->valueForm.empty() : !found.setting->isSwitch;
  if (!takesValue && argument.hasValue) {
    *error = "option " + Quoted(option) + " doesn't allow an argument";
    return std::nullopt;
  }
  if (!takesValue || argument.hasValue) return argument.attached;
  if (*next >= arguments.size()) {
    *error = "option " + Quoted(option) + " requires an argument";
    return std::nullopt;
  }
  return std::string_view(arguments[(*next)++]);
}

// Applies the option and its value to `line`; a setting is tried on `scratch` first. Returns
// what is wrong with the value, if anything.
std::optional<std::string> ApplyLongOption(const LongOption& found, std::string_view value,
                                           CommandLine& line, Settings& scratch) {
  const std::string option = "--" + found.name;
  if (found.run != nullptr) {
    if (std::optional<std::string> fault = found.run->apply(line, value)) {
      const std::string shown = found.run->valueForm.empty()
                                    ? ""
                                    : "=" + replay::Printable(value, replay::kLongestQuotedWord);
      return option + shown + ": " + *fault;
    }
    return std::nullopt;
  }
  const std::string settingValue =
      found.setting->isSwitch ? (found.negated ? "no" : "yes") : std::string(value);
  if (std::optional<std::string> fault = ApplySetting(scratch, *found.setting, settingValue)) {
    return option + "=" + replay::Printable(settingValue, replay::kLongestQuotedWord) + ": " +
           *fault;
  }
  line.settings.emplace_back(found.setting, settingValue);
  return std::nullopt;
}

// An option given without the one it belongs with.
std::optional<std::string> MissingCompanion(const CommandLine& line) {
  if (!line.videoPath.empty() && line.replayPath.empty() && line.replayBest == 0) {
    return "option '--video' needs a recording to replay (--replay FILE or --replay-best N)";
  }
  if (!line.clipOption.empty() && line.videoPath.empty()) {
    return "option '" + line.clipOption + "' needs '--video FILE'";
  }
  return std::nullopt;
}

// The viewer's keys, one a line as the help lists keys: "  P or Pause   pause and resume".
std::string ViewerKeysHelp() {
  std::string text;
  for (const replay::ViewerKey& key : replay::kViewerKeys) {
    std::string keys;
    for (const std::string_view name : key.keys) {
      if (name.empty()) continue;
      keys += (keys.empty() ? "" : " or ") + std::string(name);
    }
    keys.resize(std::max<size_t>(keys.size() + 1, 23), ' ');
    text += "  " + keys + std::string(key.what) + "\n";
  }
  return text;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const char* const> arguments) {
  CommandLine line;
  Settings scratch;
  const std::vector<LongOption> options = AllLongOptions();
  std::vector<std::string_view> names;
  for (const LongOption& option : options) names.push_back(option.name);
  for (size_t next = 0; next < arguments.size();) {
    const std::string_view argument = arguments[next++];
    if (argument == "--") {
      if (next < arguments.size()) return Misuse("unexpected argument " + Quoted(arguments[next]));
      break;
    }
    if (!argument.starts_with("--")) return Misuse(NotALongOption(argument));
    const LongArgument split = SplitLongArgument(argument);
    std::string error;
    const LongOption* found = FindLongOption(split, options, names, &error);
    if (found == nullptr) return Misuse(error);
    const std::optional<std::string_view> value =
        TakeValue(*found, split, arguments, &next, &error);
    if (!value) return Misuse(error);
    if (std::optional<std::string> fault = ApplyLongOption(*found, *value, line, scratch)) {
      return Misuse(*fault);
    }
    // --help and --version end the reading.
    if (line.action != CommandAction::kPlay) return line;
  }
  if (std::optional<std::string> missing = MissingCompanion(line)) return Misuse(*missing);
  return line;
}

std::string VersionText(std::string_view version) {
  return replay::VersionText("rowfall", version);
}

std::string_view UsageLine() {
  return "Usage: rowfall [OPTION]...\n";
}

std::string_view ReportLine() {
  return "Report problems to <" ROWFALL_BUG_ADDRESS ">.\n";
}

size_t TextColumns(std::string_view text) {
  // UTF-8: every byte but a continuation byte starts a character.
  size_t columns = 0;
  for (const char c : text) columns += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
  return columns;
}

std::string HelpEntry(std::string_view option, std::string_view help) {
  constexpr size_t kHelpColumn = 25;
  std::string entry;
  std::string line = "  " + std::string(option);
  if (TextColumns(line) + 2 > kHelpColumn) {
    entry += line + "\n";
    line.clear();
  }
  line.resize(kHelpColumn, ' ');
  size_t start = 0;
  while (start < help.size()) {
    size_t end = help.find(' ', start);
    if (end == std::string_view::npos) end = help.size();
    const std::string_view word = help.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    const bool first = line.size() == kHelpColumn;
    if (!first && TextColumns(line) + 1 + TextColumns(word) > kHelpWidth) {
      entry += line + "\n";
      line.assign(kHelpColumn, ' ');
    } else if (!first) {
      line += ' ';
    }
    line += word;
  }
  return entry + line + "\n";
}

std::string HelpText() {
  std::string options;
  const auto add = [&options](const std::string& left, std::string_view help) {
    options += HelpEntry(left, help);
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
         "  H                      the table of best scores, in play or paused (any key\n"
         "                         closes it)\n"
         "  =                      raster meter on or off\n"
         "  F11                    full screen on or off\n"
         "  F12                    save a screenshot in Rowfall/ of the pictures folder\n"
         "                         ($XDG_PICTURES_DIR, user-dirs.dirs, or ~/Pictures)\n"
         "  Escape                 quit\n"
         "\n"
         "Game controller: d-pad or left stick to move, A to fire, Start to begin a game,\n"
         "Back to quit.\n"
         "\n"
         "While a recording is shown (--replay, --replay-best) the game's keys do\n"
         "nothing; these control it (M, F11 and F12 work as ever), and Escape leaves:\n" +
         ViewerKeysHelp() +
         "At any speed but 1x, and while paused, the replay is silent.\n"
         "\n"
         "The keys and buttons that move and fire can be chosen (--key-left and the rest\n"
         "below): key names such as A, 1, Left, Space, LeftCtrl, RightShift or F1, and\n"
         "buttons such as a, b, x, y, dpleft, leftshoulder or stick-left, parted by\n"
         "blanks or commas. P, M, H, Pause, F11, F12, Escape, Start and Back stay as\n"
         "they are.\n"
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
         "The command line overrides the file. The game never writes it.\n"
         "\n"
         "Every game played is kept in $XDG_STATE_HOME/rowfall/games/ and the ten best\n"
         "scores, each proved by replaying its game, in $XDG_DATA_HOME/rowfall/scores\n"
         "(~/.local/state and ~/.local/share when unset). Remove those to forget them;\n"
         "--no-history keeps nothing new.\n"
         "\n"
         "A long option may be shortened to any beginning that no other option shares.\n"
         "\n" +
         std::string(ReportLine());
}

std::string MisuseText(const CommandLine& line) {
  return "rowfall: " + line.error + "\nTry 'rowfall --help'.\n";
}

}  // namespace rowfall
