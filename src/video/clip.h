// src/video/ (library rowfall_video): video clips of a run through FFmpeg's libraries.
// Includes replay/, look/, chip/ and machine/; the window's program and rowfall-sim include it.
//
// A clip of a script's run: the run is played once on the headless machine to learn where its
// games and waves lie and how long it is, then again while every refresh's picture and the
// chip's sound go to the video file. Both the game (--replay FILE --video CLIP) and rowfall-sim
// (SCRIPT --video CLIP) make their clips here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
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
  replay::RunResult run;
  // What ended the run: its own end (the program's exit, a stop, a failed checkpoint, the
  // refresh bound), the clip's end, or the script's, on the attract screen.
  enum class Ending { kRun, kClipEnd, kScriptOver };
  Ending ending = Ending::kRun;
};

// The refreshes a clip shows: from `first` up to (not including) `end`.
struct ClipSpan {
  uint64_t first = 0;
  uint64_t end = 0;
};

// Runs the script once, without its dumps, to find where the cut's points lie. Nothing when
// the run lacks one or the cut is empty, with the reason in *why.
std::optional<ClipSpan> PlanClip(const replay::Script& script, uint64_t maxRefreshes,
                                 const CutPoint& from, const CutPoint& to, std::string* why);

// The run of a clip: each of the span's pictures at the clip's size, and its sound at the
// chip's rate, handed over as they come.
class ClipFeed {
 public:
  explicit ClipFeed(const VideoSize& size);
  ~ClipFeed();
  ClipFeed(const ClipFeed&) = delete;
  ClipFeed& operator=(const ClipFeed&) = delete;

  int Width() const;
  int Height() const;

  // Width() x Height() pixels of 0xAARRGGBB, rows `pitch` pixels apart, and the bands of rows
  // that differ from the picture before (all of them the first time); they may throw to end
  // the run.
  std::function<void(const uint32_t* pixels, int pitch, std::span<const RowBand> changed)>
      onPicture;
  std::function<void(std::span<const int16_t> samples)> onSound;

  struct Result {
    replay::RunResult run;
    ClipOutcome::Ending ending = ClipOutcome::Ending::kRun;
    uint64_t pictures = 0;
  };
  // Throws replay::RunFailure as SimRun does.
  Result Run(const replay::Script& script, const replay::RunOutputs& outputs, uint64_t maxRefreshes,
             const ClipSpan& span);

 private:
  class PictureMaker;
  std::unique_ptr<PictureMaker> maker_;
};

// The run ends where it would without a clip, or when the script has nothing left to do and
// the program waits on its attract screen for a key. Throws replay::RunFailure as SimRun does.
ClipOutcome MakeClip(const replay::Script& script, const replay::RunOutputs& outputs,
                     uint64_t maxRefreshes, const ClipRequest& request);

}  // namespace rowfall::video
