// The runner's command line: rowfall-sim SCRIPT [options].
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "video/clip_options.h"

namespace rowfall::replay {

inline constexpr uint64_t kDefaultMaxRefreshes = 10'000'000;

struct Options {
  std::string scriptPath;
  std::string fmLogPath;        // empty: no register log
  std::string wavPath;          // empty: no sound
  std::string frameHashesPath;  // empty: no hashes
  std::string videoPath;        // empty: no clip
  video::VideoSize videoSize;
  int videoQuality = video::kDefaultQuality;
  video::VideoLoudness videoLoudness = video::VideoLoudness::kFormatDefault;
  video::CutPoint from;
  video::CutPoint to;
  uint64_t maxRefreshes = kDefaultMaxRefreshes;
  bool quiet = false;
  bool dumpAnywhere = false;  // a script's screenshots may leave the working directory
  bool help = false;
  bool version = false;
  std::string clipOption;  // the last option given that only a clip takes
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Throws UsageError for an unknown option, a missing value or a bad number. --help and
// --version take effect where they stand: what follows them is not looked at.
Options ParseOptions(const std::vector<std::string>& args);

// The usage line and every option, fitting an 80-column terminal.
std::string UsageText();

}  // namespace rowfall::replay
