/*
 * Turns the command line into an Options value, driven by one table that also produces the usage
 * text. Each row pairs an option's name and help with a function that checks the value and stores
 * it in the Options member named by its template argument. ParseOptions splits an argument, finds
 * its row, works out where the value comes from and calls that function. The functions report a
 * fault as text, which ParseOptions throws as a UsageError. Rules that span several options are
 * checked after the last argument.
 */
#include "options.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <string_view>
#include <variant>

#include "replay/messages.h"

namespace rowfall::replay {
namespace {

// What an option does with its value (empty for an option that takes none): what is wrong
// with the value, or nullopt.
using Apply = std::optional<std::string> (*)(Options& options, std::string_view option,
                                             const std::string& value);

// The views point at the string literals in kOptions, so a row can be kept by pointer for the
// whole run.
struct SimOption {
  std::string_view name;  // "--wav"
  // How its value is written, for the usage; empty when it takes none.
  std::string_view valueForm;
  // Empty for a spelling that is parsed but left out of the usage, as "-h" is.
  std::string_view help;
  Apply apply;
};

// An output file's name: given, and free of control bytes.
template <std::string Options::*field>
std::optional<std::string> FileOption(Options& options, std::string_view option,
                                      const std::string& path) {
  // Reached by "--wav=", which does attach a value, though an empty one. On either fault the field
  // keeps what it had.
  if (path.empty()) return "option " + std::string(option) + " needs a file name";
  if (const size_t at = FindControlByte(path); at != std::string::npos) {
    return "control byte " + Printable(path.substr(at, 1)) + " in the file name " +
           QuotedPath(path) + " for " + std::string(option);
  }
  options.*field = path;
  return std::nullopt;
}

// An option that only a clip takes: its value parsed by the clip's own parser.
template <typename T, auto Parse, T Options::*field>
std::optional<std::string> ClipOption(Options& options, std::string_view option,
                                      const std::string& text) {
  // The parser returns a variant: a string says what is wrong, the other alternative is the value.
  auto parsed = Parse(text);
  if (const auto* wrong = std::get_if<std::string>(&parsed)) {
    return "bad value " + QuotedWord(text) + " for " + std::string(option) + ": " + *wrong;
  }
  options.*field = std::get<T>(parsed);
  // Remembered so that ParseOptions can demand --video once everything is read; it cannot be
  // tested here, as --video may come later.
  options.clipOption = option;
  return std::nullopt;
}

// from_chars skips no spaces and takes no sign for an unsigned type, so " 5", "+5" and "-1" are
// refused. "12x" stops early and fails the end test, and 18446744073709551616 is out of range. 0
// is accepted.
std::optional<std::string> MaxRefreshes(Options& options, std::string_view,
                                        const std::string& text) {
  uint64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return "bad number " + QuotedWord(text) + " for --max-refreshes (0 to " +
           std::to_string(std::numeric_limits<uint64_t>::max()) + ")";
  }
  options.maxRefreshes = n;
  return std::nullopt;
}

// The value is ignored: ParseOptions has already refused an attached one for a row without a value
// form.
template <bool Options::*field>
std::optional<std::string> Switch(Options& options, std::string_view, const std::string&) {
  options.*field = true;
  return std::nullopt;
}

// The rows' order is the order of the usage. Keep the count equal to the number of rows: a spare
// one would have an empty name and a null apply, and an empty argument would then match it.
constexpr std::array<SimOption, 15> kOptions{{
    {"--fm-log", "FILE", "write every FM register write to FILE", FileOption<&Options::fmLogPath>},
    {"--wav", "FILE", "render the run's sound to FILE", FileOption<&Options::wavPath>},
    {"--frame-hashes", "FILE", "write a hash of the surface after every frame pass to FILE",
     FileOption<&Options::frameHashesPath>},
    {"--video", "FILE", "make a video clip of the run in FILE (.mp4, .webm or .mkv)",
     FileOption<&Options::videoPath>},
    {"--video-size", "WxH",
     "the clip's picture as the window shows it (default 1440x1080), or raw for the 320x200 "
     "surface",
     ClipOption<video::VideoSize, video::ParseVideoSize, &Options::videoSize>},
    {"--video-quality", "N", "0 (smallest file) to 100 (best picture), default 75",
     ClipOption<int, video::ParseVideoQuality, &Options::videoQuality>},
    {"--video-loudness", "on|off",
     "on: the clip's sound at -16 LUFS, its true peak at most -1 dBTP, by one gain (the "
     "default for .mp4 and .webm, which are shared); off: the chip's exact samples (the "
     "default for .mkv, the lossless archive)",
     ClipOption<video::VideoLoudness, video::ParseVideoLoudness, &Options::videoLoudness>},
    {"--from", "POINT",
     "start the clip at POINT: a refresh number, \"game G\" or \"game G wave W\" (its start)",
     ClipOption<video::CutPoint, video::ParseCutPoint, &Options::from>},
    {"--to", "POINT", "end the clip before refresh POINT, or with game G or its wave W",
     ClipOption<video::CutPoint, video::ParseCutPoint, &Options::to>},
    {"--max-refreshes", "N", "end the run after N refreshes (default 10000000; 0: no bound)",
     MaxRefreshes},
    {"--quiet", "", "print nothing but the script's dumps", Switch<&Options::quiet>},
    {"--dump-anywhere", "",
     "let the script's \"dump screen\" write outside the working directory and through "
     "symbolic links (for tests and tools)",
     Switch<&Options::dumpAnywhere>},
    {"--help", "", "print this text and exit", Switch<&Options::help>},
    {"-h", "", "", Switch<&Options::help>},
    {"--version", "", "print the version and exit", Switch<&Options::version>},
}};

// Names match exactly, so a shortened "--vid" is not found. Null also stands for a script name;
// the caller tells the two apart.
const SimOption* FindOption(std::string_view name) {
  for (const SimOption& option : kOptions) {
    if (option.name == name) return &option;
  }
  return nullptr;
}

// The usage's entry for one option: its name and value form, then its help from a fixed
// column, wrapped to fit an 80-column terminal.
std::string UsageEntry(const SimOption& option) {
  constexpr size_t kColumn = 23, kWidth = 79;
  std::string line = "  ";
  line.append(option.name);
  if (!option.valueForm.empty()) line.append(" ").append(option.valueForm);
  std::string entry;
  // At least two spaces must separate the name from its help. "  --frame-hashes FILE" is 21
  // characters and just fits before column 23; "  --video-loudness on|off" is 25, so it gets a
  // line to itself and the help starts on the next.
  if (line.size() + 2 > kColumn) {
    entry = line + "\n";
    line.clear();
  }
  line.resize(kColumn, ' ');
  bool first = true;
  for (size_t start = 0; start < option.help.size();) {
    // For the last word find returns npos, which min turns into the text's length; start then
    // passes the end and the loop stops.
    const size_t end = std::min(option.help.find(' ', start), option.help.size());
    const std::string_view word = option.help.substr(start, end - start);
    start = end + 1;
    // The 1 is the joining space. The first word is placed without this test, and a word wider
    // than the column is left whole.
    if (!first && line.size() + 1 + word.size() > kWidth) {
      entry += line + "\n";
      line.assign(kColumn, ' ');
    } else if (!first) {
      line += ' ';
    }
    line += word;
    first = false;
  }
  return entry + line + "\n";
}

// One argument taken apart: "--name=value" gives the value attached.
struct Argument {
  std::string name;
  // Nullopt for "--wav", but an empty string for "--wav=": the first takes the next argument as
  // its value, the second does not.
  std::optional<std::string> attached;
};

Argument Split(const std::string& argument) {
  // Splits at the first "=", so "--video=a=b.mp4" keeps "a=b.mp4" as its value. An argument
  // without the leading "--" stays whole, which lets a script's name contain "=".
  const size_t eq = argument.find('=');
  if (!argument.starts_with("--") || eq == std::string::npos) return {argument, std::nullopt};
  return {argument.substr(0, eq), argument.substr(eq + 1)};
}

}  // namespace

std::string UsageText() {
  std::string text = "usage: rowfall-sim SCRIPT [options]\n";
  for (const SimOption& option : kOptions) {
    if (!option.help.empty()) text += UsageEntry(option);
  }
  return text;
}

// The script may stand before, between or after the options.
Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool haveScript = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const Argument argument = Split(args[i]);
    const SimOption* option = FindOption(argument.name);
    // A lone "-" passes as a script name because of the length test. A script whose name starts
    // with a dash has to be given as "./-name".
    if (option == nullptr && argument.name.size() > 1 && argument.name.starts_with("-")) {
      throw UsageError("unknown option " + QuotedWord(args[i]));
    }
    if (option == nullptr) {
      if (haveScript) {
        throw UsageError("more than one script: " + QuotedPath(options.scriptPath) + " and " +
                         QuotedPath(args[i]));
      }
      options.scriptPath = args[i];
      // A flag of its own, since an empty argument also counts as the script and leaves the path
      // empty.
      haveScript = true;
      continue;
    }
    std::string value;
    if (option->valueForm.empty()) {
      if (argument.attached) {
        throw UsageError("option " + std::string(option->name) + " takes no value");
      }
    } else if (argument.attached) {
      value = *argument.attached;
    } else if (i + 1 < args.size()) {
      // The next argument is taken as it stands, even if it looks like an option: "--wav --quiet"
      // names a file "--quiet". Advancing i keeps it from being read again.
      value = args[++i];
    } else {
      throw UsageError("option " + std::string(option->name) + " needs a value");
    }
    if (std::optional<std::string> fault = option->apply(options, option->name, value)) {
      throw UsageError(*fault);
    }
    // --help and --version end the reading.
    if (options.help || options.version) return options;
  }
  // These last checks come after the loop, so --help works without a script and --video may stand
  // on either side of the clip options.
  if (!haveScript) throw UsageError("no script given");
  if (!options.clipOption.empty() && options.videoPath.empty()) {
    throw UsageError("option " + options.clipOption + " needs --video");
  }
  return options;
}

}  // namespace rowfall::replay
