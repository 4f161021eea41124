// The executable's command line: GNU-style long options, each also taken by any prefix of
// its name that no other option shares. Most of them are settings (see
// settings.h), given as `--name=VALUE` or `--name VALUE`, or `--name` and `--no-name` for a
// yes-or-no setting; the rest say what the run is (--help, --version). `--` ends the options.
// To add an option of the run, add a line to kRunOptions in command_line.cpp and a field here.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/sdl/config/settings.h"
#include "video/clip_options.h"

namespace rowfall {

enum class CommandAction {
  kPlay,         // the game starts
  kShowHelp,     // --help: usage on standard output, status 0
  kShowVersion,  // --version: the version on standard output, status 0
  kMisuse,       // a wrong argument: `error` and a pointer to --help on standard error, status 2
};

// --board-key-export and --board-key-import: the board key printed, or read and kept.
enum class BoardKeyAction { kNone, kExport, kImport };

struct CommandLine {
  CommandAction action = CommandAction::kPlay;
  // For kMisuse: what is wrong, naming the argument.
  std::string error;
  // --record FILE: where the game is recorded; --replay FILE: the recording shown instead of a
  // game played. At most one of them.
  std::string recordPath;
  std::string replayPath;
  // --video FILE: the replay made into a video clip instead of shown; with its size, quality,
  // its sound's loudness and the part of the recording it shows.
  std::string videoPath;
  video::VideoSize videoSize;
  int videoQuality = video::kDefaultQuality;
  video::VideoLoudness videoLoudness = video::VideoLoudness::kFormatDefault;
  video::CutPoint from;
  video::CutPoint to;
  // The last option given that only a clip takes.
  std::string clipOption;
  // --scores: the table of best scores on standard output instead of a game;
  // --replay-best N: the recording of the table's N-th score shown instead of a game.
  bool showScores = false;
  int replayBest = 0;
  // --board-scores: the shared board's table on standard output instead of a game.
  bool showBoardScores = false;
  // --daily: the run starts from the board's game of the day instead of the time of day.
  bool playDaily = false;
  BoardKeyAction boardKey = BoardKeyAction::kNone;
  // The settings given, in order, as setting and value; already checked.
  std::vector<std::pair<const SettingInfo*, std::string>> settings;

  // The settings given, applied over `base` (the defaults and the settings file's).
  Settings ApplyTo(Settings base) const;
};

// A long option's name as given, matched against the names the program knows the way
// getopt_long matches it: the name itself, or else the one name that it begins, so `--vers`
// is `--version`. `index` is the name's place in `names`; without one, `candidates` holds
// every name that the given one begins (several: it is ambiguous; none: it is unknown).
struct OptionMatch {
  std::optional<size_t> index;
  std::vector<std::string_view> candidates;
};
OptionMatch MatchLongOption(std::string_view given, std::span<const std::string_view> names);

// The names of the options that are not settings (--record, --help, ...), in the help's order.
// A test seam.
std::vector<std::string_view> RunOptionNames();

// `arguments` are those after the program's name. --help and --version take effect where they
// stand: what follows them is not looked at.
CommandLine ParseCommandLine(std::span<const char* const> arguments);

// "rowfall VERSION".
std::string VersionText(std::string_view version);
// The help text's lines are at most this many columns wide, so they fit an 80-column terminal.
inline constexpr size_t kHelpWidth = 79;
// One line saying how the program is called.
std::string_view UsageLine();
// Where to report problems with the game, one line.
std::string_view ReportLine();
// How many columns the UTF-8 text takes on a terminal (one per character).
size_t TextColumns(std::string_view text);
// One option's lines in the help text: the option, then its help from a fixed column (or from
// the next line, when the option reaches that column), wrapped within kHelpWidth.
std::string HelpEntry(std::string_view option, std::string_view help);
// The usage line, what the game is, its keys, every option, the settings file and where to
// report problems.
std::string HelpText();
// What a wrong command line prints on standard error: the fault, then the way to --help.
std::string MisuseText(const CommandLine& line);

}  // namespace rowfall
