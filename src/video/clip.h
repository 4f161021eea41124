// A clip of a script's run: the run is played once on the headless machine to learn where its
// games and waves lie and how long it is, then again while every refresh's picture and the
// chip's sound go to the video file. Both the game (--replay FILE --video CLIP) and rowfall-sim
// (SCRIPT --video CLIP) make their clips here.
#pragma once

#include <cstdint>
#include <string>

#include "replay/runner.h"
#include "replay/script.h"
#include "video/clip_format.h"
#include "video/clip_options.h"
#include "video/clip_writer.h"

namespace rowfall::video {

struct ClipRequest {
  std::string path;
  VideoSize size;
  int quality = kDefaultQuality;
  CutPoint from;
  CutPoint to;
  // A bar with the share done and the time left on standard error, if it is a terminal.
  bool progress = true;
};

struct ClipOutcome {
  enum class Status {
    kMade,         // the clip is written
    kBadRequest,   // nothing was written: an unknown format, a cut the run lacks, a path...
    kWriteFailed,  // writing failed; no file is left under the clip's name
  };
  Status status = Status::kMade;
  // For the two failures: one line naming the clip (or the cut) and the reason.
  std::string message;
  // The clip's refreshes, from `from` to `to` - 1, and how the run ended.
  uint64_t from = 0;
  uint64_t to = 0;
  sim::RunResult run;
  // What ended the run: its own end (the program's exit, a stop, a failed checkpoint, the
  // refresh bound), the clip's end, or the script's, on the attract screen.
  enum class Ending { kRun, kClipEnd, kScriptOver };
  Ending ending = Ending::kRun;
};

// The run ends where it would without a clip, or when the script has nothing left to do and
// the program waits on its attract screen for a key. Throws sim::RunFailure as SimRun does.
ClipOutcome MakeClip(const sim::Script& script, const sim::RunOutputs& outputs,
                     uint64_t maxRefreshes, const ClipRequest& request);

}  // namespace rowfall::video
