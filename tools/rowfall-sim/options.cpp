#include "options.h"

#include <charconv>
#include <limits>
#include <variant>

#include "replay/messages.h"

namespace rowfall::replay {

const char* const kUsage =
    "usage: rowfall-sim SCRIPT [options]\n"
    "  --fm-log FILE        write every FM register write to FILE\n"
    "  --wav FILE           render the run's sound to FILE\n"
    "  --frame-hashes FILE  write a hash of the surface after every frame pass to\n"
    "                       FILE\n"
    "  --video FILE         make a video clip of the run in FILE (.mp4, .webm or\n"
    "                       .mkv)\n"
    "  --video-size WxH     the clip's picture as the window shows it (default\n"
    "                       1440x1080), or raw for the 320x200 surface\n"
    "  --video-quality N    0 (smallest file) to 100 (best picture), default 75\n"
    "  --from POINT         start the clip at POINT: a refresh number, \"game G\" or\n"
    "                       \"game G wave W\" (its start)\n"
    "  --to POINT           end the clip before refresh POINT, or with game G or its\n"
    "                       wave W\n"
    "  --max-refreshes N    end the run after N refreshes (default 10000000; 0: no\n"
    "                       bound)\n"
    "  --quiet              print nothing but the script's dumps\n"
    "  --dump-anywhere      let the script's \"dump screen\" write outside the\n"
    "                       working directory and through symbolic links (for tests\n"
    "                       and tools)\n";

Options ParseOptions(const std::vector<std::string>& args) {
  Options options;
  bool haveScript = false;
  std::string clipOption;  // the last option that only a clip takes
  for (size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> inlineValue;
    if (arg.starts_with("--")) {
      if (const size_t eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    const auto value = [&]() -> std::string {
      if (inlineValue) return *inlineValue;
      if (i + 1 >= args.size()) throw UsageError("option " + arg + " needs a value");
      return args[++i];
    };
    const auto file = [&]() {
      std::string path = value();
      if (path.empty()) throw UsageError("option " + arg + " needs a file name");
      if (const size_t at = FindControlByte(path); at != std::string::npos) {
        throw UsageError("control byte " + Printable(path.substr(at, 1)) + " in the file name " +
                         QuotedPath(path) + " for " + arg);
      }
      return path;
    };
    if (arg == "--fm-log") {
      options.fmLogPath = file();
    } else if (arg == "--wav") {
      options.wavPath = file();
    } else if (arg == "--frame-hashes") {
      options.frameHashesPath = file();
    } else if (arg == "--video") {
      options.videoPath = file();
    } else if (arg == "--video-size" || arg == "--video-quality" || arg == "--from" ||
               arg == "--to") {
      const std::string text = value();
      std::string wrong;
      const auto take = [&](auto parsed, auto* into) {
        if (auto* v = std::get_if<0>(&parsed)) {
          *into = *v;
        } else {
          wrong = std::get<1>(parsed);
        }
      };
      if (arg == "--video-size") {
        take(video::ParseVideoSize(text), &options.videoSize);
      } else if (arg == "--video-quality") {
        take(video::ParseVideoQuality(text), &options.videoQuality);
      } else {
        take(video::ParseCutPoint(text), arg == "--from" ? &options.from : &options.to);
      }
      if (!wrong.empty())
        throw UsageError("bad value " + QuotedWord(text) + " for " + arg + ": " + wrong);
      clipOption = arg;
    } else if (arg == "--max-refreshes") {
      const std::string text = value();
      uint64_t n = 0;
      const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError("bad number " + QuotedWord(text) + " for --max-refreshes (0 to " +
                         std::to_string(std::numeric_limits<uint64_t>::max()) + ")");
      }
      options.maxRefreshes = n;
    } else if (arg == "--dump-anywhere" && !inlineValue) {
      options.dumpAnywhere = true;
    } else if (arg == "--quiet" && !inlineValue) {
      options.quiet = true;
    } else if ((arg == "--help" || arg == "-h") && !inlineValue) {
      options.help = true;
    } else if (arg.size() > 1 && arg.starts_with("-")) {
      throw UsageError("unknown option " + QuotedWord(args[i]));
    } else if (haveScript) {
      throw UsageError("more than one script: " + QuotedPath(options.scriptPath) + " and " +
                       QuotedPath(arg));
    } else {
      options.scriptPath = arg;
      haveScript = true;
    }
  }
  if (!haveScript && !options.help) throw UsageError("no script given");
  if (!clipOption.empty() && options.videoPath.empty() && !options.help) {
    throw UsageError("option " + clipOption + " needs --video");
  }
  return options;
}

}  // namespace rowfall::replay
