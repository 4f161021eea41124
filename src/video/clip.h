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
  VideoLoudness loudness = VideoLoudness::kFormatDefault;
  // A bar with the share done and the time left on standard error, if it is a terminal.
  bool progress = true;
};

struct ClipOutcome {
  enum class Status {
    kMade,         // the clip is written
    kBadRequest,   // nothing was written: an unknown format, a cut the run lacks, a path...
    kWriteFailed,  // writing failed; no file is left under the clip's name
    // Nothing was written: the recording fails at `failedLine`, a checkpoint that does not
    // hold or a line whose place can never come, as the first run found before any picture.
    kRecordingFails,
  };
  Status status = Status::kMade;
  // For the failures: one line naming the clip (or the cut) and the reason; for
  // kRecordingFails, what fails at the line, as a replay says it.
  std::string message;
  int failedLine = 0;
  // The clip's refreshes, from `from` to `to` - 1, and how the run ended.
  uint64_t from = 0;
  uint64_t to = 0;
  replay::RunResult run;
  // What ended the run: its own end (the program's exit, a stop, a failed checkpoint, the
  // refresh bound), the clip's end, or the script's, on the attract screen.
  enum class Ending { kRun, kClipEnd, kScriptOver };
  Ending ending = Ending::kRun;
  // The clip's sound, when it was brought to the loudness of shared clips: the one gain given
  // to every sample, and the loudness and true peak of the sound in the file.
  struct Sound {
    bool normalised = false;
    bool peakLimited = false;
    double gainDb = 0;
    double loudness = 0;  // LUFS
    double truePeak = 0;  // dBTP
  };
  Sound sound;
  // When the loudness could not be reached without passing the peak ceiling: one line saying
  // what was, for standard error. Otherwise empty.
  std::string notice;
};

// The refreshes a clip shows: from `first` up to (not including) `end`.
struct ClipSpan {
  uint64_t first = 0;
  uint64_t end = 0;
};

// What the first run of a clip learns: the refreshes the cut names, or why there is no clip.
struct ClipPlan {
  std::optional<ClipSpan> span;
  // Without a span, why. With a failed line, the recording itself fails there: a checkpoint
  // does not hold, or the line waits on the attract screen for a place that can never come
  // (the check a replay in the window makes); otherwise the cut names what the run lacks.
  std::string why;
  int failedLine = 0;
};

// Runs the script once, without its dumps, to find where the cut's points lie and whether the
// recording holds.
ClipPlan PlanClip(const replay::Script& script, uint64_t maxRefreshes, const CutPoint& from,
                  const CutPoint& to);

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
  // the run. Without onPicture no picture is drawn: the run gives its sound alone.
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
