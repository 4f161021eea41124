#include "video/clip.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "chip/log_render.h"
#include "look/cpu_look.h"
#include "look/indexed_picture.h"
#include "machine/refresh.h"
#include "replay/messages.h"
#include "video/loudness.h"
#include "video/progress.h"

namespace rowfall::video {
namespace {

using replay::QuotedPath;

// Refreshes from `first` up to (not including) `end`.
struct Span {
  uint64_t first = 0;
  uint64_t end = 0;
};

// Where the run's games and waves lie, by the refreshes that begin while each is under way:
// a wave from its start to the next wave's or the game's end, pauses included; a game from its
// start until the program is back on its attract screen.
struct RunMap {
  std::map<int, Span> games;
  std::map<std::pair<int, int>, Span> waves;
  uint64_t lastRefresh = 0;
  // Where the recording fails, if it does: a checkpoint, or a line that can never come.
  int failedLine = 0;
  std::string failure;
};

// Thrown out of the run when the clip cannot be written.
struct ClipFailure {
  std::string reason;
};

// The script without its dumps, for the runs whose only output is the clip or the map: a
// screenshot is taken once, by the run that keeps the script's outputs.
replay::Script WithoutDumps(const replay::Script& script) {
  replay::Script bare = script;
  const auto isDump = [](const auto& line) {
    const replay::ActionKind k = line.action.kind;
    return k == replay::ActionKind::DumpState || k == replay::ActionKind::DumpPixels ||
           k == replay::ActionKind::DumpPalette || k == replay::ActionKind::DumpScreen;
  };
  std::erase_if(bare.atRefresh, isDump);
  std::erase_if(bare.atFrame, isDump);
  return bare;
}

// Ends the run once the script has nothing left to do and the program waits on its attract
// screen for a key that will never come, as the window's replay does.
bool Idle(const replay::SimRun& run, const HeadlessMachine& hm) {
  return run.Progress().game == 0 && run.Finished() && !run.RefreshLinesLeft() &&
         hm.KeysQueued() == 0;
}

RunMap MapRun(const replay::Script& script, uint64_t maxRefreshes) {
  RunMap map;
  const replay::Script bare = WithoutDumps(script);
  // Nothing is dumped, but a run needs somewhere to dump to.
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) throw ClipFailure{"cannot open /dev/null"};
  replay::RunOutputs outputs{nowhere, nullptr, nullptr, nullptr, {}};
  auto run = std::make_unique<replay::SimRun>(bare, outputs, maxRefreshes);
  run->onRefresh = [&](const HeadlessMachine& hm, uint64_t refresh) {
    if (Idle(*run, hm)) throw PowerCut{};
    map.lastRefresh = refresh;
    const RunProgress p = run->Progress();
    if (p.game == 0) return;
    const auto extend = [refresh](Span& span) {
      if (span.end == 0) span.first = refresh;
      span.end = refresh + 1;
    };
    extend(map.games[p.game]);
    if (p.wave != 0) extend(map.waves[{p.game, p.wave}]);
  };
  // The attract loop waits for a key that no line of the script will type: the run would
  // show the attract screen up to its bound.
  run->onAttractPoll = [&](const HeadlessMachine& hm) {
    if (hm.KeysQueued() != 0 || run->RefreshLinesLeft()) return;
    if (const replay::FrameLine* stuck = run->LineThatCannotCome(&map.failure)) {
      map.failedLine = stuck->line;
      throw PowerCut{};
    }
  };
  replay::RunResult result;
  try {
    result = run->Run();
  } catch (...) {
    std::fclose(nowhere);
    throw;
  }
  std::fclose(nowhere);
  if (result.end == replay::RunEnd::CheckpointFailed) {
    map.failedLine = result.failedLine;
    map.failure = result.failure;
  }
  return map;
}

// The refresh a point stands for, as the clip's start (first) or its end (not included).
std::optional<uint64_t> Resolve(const CutPoint& point, bool start, const RunMap& map,
                                std::string* why) {
  const uint64_t runEnd = map.lastRefresh + 1;
  switch (point.kind) {
    case CutPoint::Kind::kRunEdge:
      return start ? 1 : runEnd;
    case CutPoint::Kind::kRefresh:
      if (point.refresh > runEnd || (start && point.refresh == runEnd)) {
        *why = "the run ends at refresh " + std::to_string(map.lastRefresh);
        return std::nullopt;
      }
      return point.refresh;
    case CutPoint::Kind::kGame:
      if (const auto it = map.games.find(point.game); it != map.games.end()) {
        return start ? it->second.first : it->second.end;
      }
      *why = map.games.empty() ? "the run plays no game"
                               : "the run plays " + std::to_string(map.games.size()) +
                                     (map.games.size() == 1 ? " game" : " games");
      return std::nullopt;
    case CutPoint::Kind::kWave:
      if (const auto it = map.waves.find({point.game, point.wave}); it != map.waves.end()) {
        return start ? it->second.first : it->second.end;
      }
      int waves = 0;
      for (const auto& [key, span] : map.waves) waves += key.first == point.game ? 1 : 0;
      *why = waves == 0 ? "the run has no game " + std::to_string(point.game)
                        : "game " + std::to_string(point.game) + " has " + std::to_string(waves) +
                              (waves == 1 ? " wave" : " waves");
      return std::nullopt;
  }
  return std::nullopt;
}

// The machine's picture as the window receives it. The headless machine keeps no beam, so
// entry 0 has one colour on every row.
void TakePicture(const HeadlessMachine& hm, IndexedPicture& picture) {
  const auto surface = hm.Surface();
  std::copy(surface.begin(), surface.end(), picture.pixels.begin());
  const auto& palette = hm.Palette();
  for (size_t i = 0; i < palette.size(); ++i) {
    picture.palette[i] = DacColour{palette[i][0], palette[i][1], palette[i][2]};
  }
  picture.entryZeroByRow.fill(picture.palette[0]);
}

// Set by an interrupt, a termination or a hang-up while a clip is made: the clip is given up
// and its temporary file removed, instead of the program ending with the file left behind.
volatile std::sig_atomic_t stopSignal = 0;

extern "C" void NoteStopSignal(int signal) {
  stopSignal = signal;
}

// Catches those signals for as long as it lives, and puts back what was there.
class StopSignals {
 public:
  StopSignals() {
    stopSignal = 0;
    struct sigaction action {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kSignals.size(); ++i) {
      sigaction(kSignals[i], nullptr, &before_[i]);
      // A signal ignored from the start (a job in the background, nohup) stays ignored.
      if (before_[i].sa_handler != SIG_IGN) sigaction(kSignals[i], &action, nullptr);
    }
  }
  ~StopSignals() {
    for (size_t i = 0; i < kSignals.size(); ++i) sigaction(kSignals[i], &before_[i], nullptr);
  }
  StopSignals(const StopSignals&) = delete;
  StopSignals& operator=(const StopSignals&) = delete;

 private:
  static constexpr std::array<int, 3> kSignals{SIGINT, SIGTERM, SIGHUP};
  std::array<struct sigaction, 3> before_{};
};

ClipOutcome Refuse(ClipOutcome::Status status, std::string message) {
  ClipOutcome outcome;
  outcome.status = status;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace

// Each refresh's picture in the clip's pixels: the surface itself, pixel for pixel, or the
// window's sharp 4:3 look at the clip's size.
class ClipFeed::PictureMaker {
 public:
  explicit PictureMaker(const VideoSize& size)
      : raw_(size.raw),
        width_(raw_ ? kScreenWidth : size.width),
        height_(raw_ ? kScreenHeight : size.height),
        pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_)) {
    if (!raw_) look_ = std::make_unique<CpuLook>(PixelSize{width_, height_}, Look::kSharp);
  }

  // Draws the machine's picture; the bands of output rows that differ from the last one.
  const std::vector<RowBand>& Make(const HeadlessMachine& hm) {
    TakePicture(hm, picture_);
    if (first_) {
      changed_ = {RowBand{0, kScreenHeight}};
      first_ = false;
    } else {
      changed_ = ChangedSurfaceRows(shown_, picture_);
    }
    shown_ = picture_;
    if (raw_) {
      std::array<uint32_t, kPaletteEntries> colours{};
      for (size_t i = 0; i < colours.size(); ++i) {
        colours[i] = PackDac(picture_.palette[i], kArgb8888);
      }
      for (const RowBand& band : changed_) {
        for (size_t i = static_cast<size_t>(band.first) * kScreenWidth;
             i < static_cast<size_t>(band.end) * kScreenWidth; ++i) {
          pixels_[i] = colours[picture_.pixels[i]];
        }
      }
    } else {
      changed_ = OutputRowsToDraw(*look_, changed_);
      for (const RowBand& band : changed_) {
        look_->Draw(picture_, band.first, band.end, pixels_.data(), static_cast<size_t>(width_) * 4,
                    kArgb8888);
      }
    }
    return changed_;
  }
  const uint32_t* Pixels() const { return pixels_.data(); }
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  bool raw_;
  int width_;
  int height_;
  std::vector<uint32_t> pixels_;
  std::unique_ptr<CpuLook> look_;
  IndexedPicture picture_{};
  IndexedPicture shown_{};
  bool first_ = true;
  std::vector<RowBand> changed_;
};

ClipPlan PlanClip(const replay::Script& script, uint64_t maxRefreshes, const CutPoint& from,
                  const CutPoint& to) {
  const RunMap map = MapRun(script, maxRefreshes);
  ClipPlan plan;
  if (map.failedLine != 0) {
    plan.failedLine = map.failedLine;
    plan.why = map.failure;
    return plan;
  }
  std::string reason;
  const auto first = Resolve(from, true, map, &reason);
  if (!first) {
    plan.why = "--from " + DescribeCutPoint(from) + ": never comes; " + reason;
    return plan;
  }
  const auto end = Resolve(to, false, map, &reason);
  if (!end) {
    plan.why = "--to " + DescribeCutPoint(to) + ": never comes; " + reason;
    return plan;
  }
  if (*end <= *first) {
    plan.why = "the clip from refresh " + std::to_string(*first) + " to refresh " +
               std::to_string(*end) + " is empty";
    return plan;
  }
  plan.span = ClipSpan{*first, *end};
  return plan;
}

ClipFeed::ClipFeed(const VideoSize& size) : maker_(std::make_unique<PictureMaker>(size)) {}
ClipFeed::~ClipFeed() = default;
int ClipFeed::Width() const {
  return maker_->Width();
}
int ClipFeed::Height() const {
  return maker_->Height();
}

ClipFeed::Result ClipFeed::Run(const replay::Script& script, const replay::RunOutputs& outputs,
                               uint64_t maxRefreshes, const ClipSpan& span) {
  // The sound of the clip's refreshes: chip samples from the first refresh's first tick.
  const uint64_t firstSample = SampleOfTick(span.first * kTicksPerRefresh);
  uint64_t endSample = SampleOfTick(span.end * kTicksPerRefresh);
  uint64_t rendered = 0;
  FmLogRenderer renderer([&](const int16_t* samples, size_t count) {
    const uint64_t begin = std::max(rendered, firstSample);
    const uint64_t end = std::min(rendered + count, endSample);
    if (begin < end) onSound({samples + (begin - rendered), static_cast<size_t>(end - begin)});
    rendered += count;
  });

  Result result;
  // The game is large: it lives on the heap.
  auto run = std::make_unique<replay::SimRun>(script, outputs, maxRefreshes);
  run->onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
    renderer.Write(r.tick, r.reg, r.value);
  };
  run->onClockSet = [&](uint64_t tick, uint64_t laterTick) {
    renderer.GoOnAsFrom(tick, laterTick);
  };
  run->onRefresh = [&](const HeadlessMachine& hm, uint64_t refresh) {
    if (refresh >= span.end || Idle(*run, hm)) {
      result.ending =
          refresh >= span.end ? ClipOutcome::Ending::kClipEnd : ClipOutcome::Ending::kScriptOver;
      throw PowerCut{};
    }
    if (refresh < span.first) return;
    if (onPicture) {
      const std::vector<RowBand>& changed = maker_->Make(hm);
      onPicture(maker_->Pixels(), maker_->Width(), changed);
    }
    ++result.pictures;
  };
  result.run = run->Run();
  // The sound lasts as long as the pictures: to the end of the last one's refresh.
  const uint64_t endTick = (span.first + result.pictures) * kTicksPerRefresh;
  endSample = SampleOfTick(endTick);
  renderer.Finish(endTick);
  return result;
}

namespace {

// The sound of the clip's span at the chip's own level: a run that renders the chip and draws
// no picture; ended early when `stop` is set.
struct MeasuredSound {
  std::optional<double> loudness;
  double truePeak = 0;
};
MeasuredSound MeasureSound(const replay::Script& bare, uint64_t maxRefreshes, const ClipSpan& span,
                           const std::atomic<bool>& stop) {
  ClipFeed feed(VideoSize{true, kScreenWidth, kScreenHeight});
  LoudnessMeter meter(static_cast<int>(kOplRateHz));
  feed.onSound = [&](std::span<const int16_t> samples) {
    if (stopSignal != 0 || stop) throw ClipFailure{"interrupted"};
    meter.Add(samples);
  };
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) throw ClipFailure{"cannot open /dev/null"};
  try {
    feed.Run(bare, replay::RunOutputs{nowhere, nullptr, nullptr, nullptr, {}}, maxRefreshes, span);
  } catch (...) {
    std::fclose(nowhere);
    throw;
  }
  std::fclose(nowhere);
  return {meter.Integrated(), meter.TruePeak()};
}

// The measure made on a thread of its own while the clip's first encoding begins: its pictures
// need no gain, so they go on while the sound is measured, on the other core.
class SoundMeasure {
 public:
  SoundMeasure(const replay::Script& bare, uint64_t maxRefreshes, const ClipSpan& span)
      : thread_([this, &bare, maxRefreshes, span] {
          try {
            result_ = MeasureSound(bare, maxRefreshes, span, stop_);
          } catch (const ClipFailure& e) {
            error_ = e.reason;
          } catch (const std::exception& e) {
            error_ = e.what();
          }
          ready_ = true;
        }) {}
  ~SoundMeasure() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  SoundMeasure(const SoundMeasure&) = delete;
  SoundMeasure& operator=(const SoundMeasure&) = delete;

  bool Ready() const { return ready_; }
  // Waits for the measure; throws ClipFailure if it could not be made.
  MeasuredSound Get() {
    if (thread_.joinable()) thread_.join();
    if (!error_.empty()) throw ClipFailure{error_};
    return result_;
  }

 private:
  std::atomic<bool> stop_ = false;
  std::atomic<bool> ready_ = false;
  MeasuredSound result_;
  std::string error_;
  std::thread thread_;  // last: it starts once the rest is there
};

// The clip's sound on its way to the writer, held back while its gain is still being measured
// (at most a minute of it: then the run waits for the measure, and memory stays bounded).
class SoundGate {
 public:
  SoundGate(ClipWriter& writer, SoundMeasure* measure, std::optional<ClipGain>& gain,
            double headroom)
      : writer_(writer), measure_(measure), gain_(gain), headroom_(headroom) {}

  void Add(std::span<const int16_t> samples) {
    if (measure_ != nullptr) {
      held_.insert(held_.end(), samples.begin(), samples.end());
      if (measure_->Ready() || held_.size() > kMostHeld) Open();
      return;
    }
    if (!writer_.AddSound(samples)) throw ClipFailure{writer_.Error()};
  }
  // The gain is known (waited for, if need be) and the sound held back is on its way.
  void Open() {
    if (measure_ == nullptr) return;
    const MeasuredSound measured = measure_->Get();
    measure_ = nullptr;
    gain_ = ChooseClipGain(measured.loudness, measured.truePeak, headroom_);
    if (gain_ && !writer_.SetSoundGain(gain_->db)) throw ClipFailure{writer_.Error()};
    if (!writer_.AddSound(held_)) throw ClipFailure{writer_.Error()};
    held_ = {};
  }

 private:
  static constexpr size_t kMostHeld = 60 * kOplRateHz;
  ClipWriter& writer_;
  SoundMeasure* measure_;
  std::optional<ClipGain>& gain_;
  double headroom_;
  std::vector<int16_t> held_;
};

// One encoding of the clip into `writer`, which is finished: at the gain if there is one, or,
// with a measure still to come, at the gain it gives. Throws ClipFailure when the clip cannot
// be written.
ClipFeed::Result Encode(ClipWriter& writer, const VideoSize& size, const replay::Script& script,
                        const replay::RunOutputs& outputs, uint64_t maxRefreshes,
                        const ClipSpan& span, std::optional<ClipGain>& gain, SoundMeasure* measure,
                        double headroom, Progress& progress) {
  ClipFeed feed(size);
  SoundGate sound(writer, measure, gain, headroom);
  feed.onPicture = [&](const uint32_t* pixels, int pitch, std::span<const RowBand> changed) {
    if (stopSignal != 0) throw ClipFailure{"interrupted"};
    if (!writer.AddPicture(pixels, pitch, changed)) throw ClipFailure{writer.Error()};
    progress.Update(static_cast<uint64_t>(writer.Pictures()));
  };
  feed.onSound = [&](std::span<const int16_t> samples) { sound.Add(samples); };
  if (measure == nullptr && gain && !writer.SetSoundGain(gain->db)) {
    throw ClipFailure{writer.Error()};
  }
  const ClipFeed::Result fed = feed.Run(script, outputs, maxRefreshes, span);
  if (fed.run.end != replay::RunEnd::CheckpointFailed) {
    sound.Open();
    if (!writer.Finish()) throw ClipFailure{writer.Error()};
  }
  return fed;
}

// The one line said when the ceiling held the loudness down.
std::string PeakLimitNotice(const ClipOutcome::Sound& sound) {
  char text[200];
  std::snprintf(text, sizeof text,
                "the clip's sound reaches %.1f LUFS, not %.0f: louder, its peaks would pass "
                "%.0f dBTP",
                sound.loudness, kClipLoudnessLufs, kClipPeakCeilingDbtp);
  return text;
}

}  // namespace

ClipOutcome MakeClip(const replay::Script& script, const replay::RunOutputs& outputs,
                     uint64_t maxRefreshes, const ClipRequest& request) {
  using Status = ClipOutcome::Status;
  const std::string name = QuotedPath(request.path);
  const ClipFormat* format = FormatOfPath(request.path);
  if (format == nullptr) {
    return Refuse(Status::kBadRequest, "cannot write " + name +
                                           ": its extension names no video format (" +
                                           KnownExtensions() + ")");
  }
  ClipPlan plan;
  try {
    plan = PlanClip(script, maxRefreshes, request.from, request.to);
  } catch (const ClipFailure& e) {
    plan.why = e.reason;
  }
  if (plan.failedLine != 0) {
    ClipOutcome outcome = Refuse(Status::kRecordingFails, plan.why);
    outcome.failedLine = plan.failedLine;
    return outcome;
  }
  if (!plan.span) return Refuse(Status::kBadRequest, plan.why);
  const ClipSpan span = *plan.span;
  const bool loud = request.loudness == VideoLoudness::kOn ||
                    (request.loudness == VideoLoudness::kFormatDefault && format->loudByDefault);

  ClipSettings settings;
  settings.width = request.size.raw ? kScreenWidth : request.size.width;
  settings.height = request.size.raw ? kScreenHeight : request.size.height;
  settings.quality = request.quality;
  // The surface pixel for pixel plays at the screen's 4:3, as the window shows it.
  if (request.size.raw) settings.pixelAspect = SurfacePixelAspect();
  const StopSignals signals;
  // A file size limit makes a write fail, as a full disk does, instead of ending the program:
  // from before the first byte, which the header is.
  std::signal(SIGXFSZ, SIG_IGN);
  // Opens the file and writes its header: what cannot be written fails before any run.
  std::unique_ptr<ClipWriter> writer;
  const auto open = [&]() -> std::optional<ClipOutcome> {
    std::string reason;
    writer = ClipWriter::Open(request.path, *format, settings, &reason);
    if (writer == nullptr) {
      return Refuse(Status::kBadRequest, "cannot write " + name + ": " + replay::Printable(reason));
    }
    if (!writer->Begin()) {
      return Refuse(Status::kWriteFailed,
                    "cannot write " + name + ": " + replay::Printable(writer->Error()));
    }
    return std::nullopt;
  };
  if (std::optional<ClipOutcome> refused = open()) return *refused;

  Progress progress(request.progress && isatty(STDERR_FILENO) == 1, span.end - span.first);
  const auto failed = [&](const std::string& reason) {
    progress.Clear();
    writer.reset();
    return Refuse(Status::kWriteFailed, "cannot write " + name + ": " + replay::Printable(reason));
  };

  // The sound brought to the loudness of shared clips: measured by a run of its own, at the
  // chip's level, for the one gain that every sample gets.
  std::optional<ClipGain> gain;
  const replay::Script bare = WithoutDumps(script);
  std::unique_ptr<SoundMeasure> measure;
  if (loud) measure = std::make_unique<SoundMeasure>(bare, maxRefreshes, span);

  ClipOutcome outcome;
  outcome.from = span.first;
  outcome.to = span.end;
  // Where the runs after the first send the script's outputs.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> nowhere(nullptr, &std::fclose);
  // Encodes the clip; once more, at a lower gain, should the encoder have taken the sound's
  // peaks past the ceiling. The script's own outputs come from the first encoding alone.
  for (int encoding = 1;; ++encoding) {
    ClipFeed::Result fed;
    try {
      if (encoding > 1 && nowhere == nullptr) {
        nowhere.reset(std::fopen("/dev/null", "w"));
        if (nowhere == nullptr) throw ClipFailure{"cannot open /dev/null"};
      }
      fed = encoding == 1
                ? Encode(*writer, request.size, script, outputs, maxRefreshes, span, gain,
                         measure.get(), format->peakHeadroom, progress)
                : Encode(*writer, request.size, bare,
                         replay::RunOutputs{nowhere.get(), nullptr, nullptr, nullptr, {}},
                         maxRefreshes, span, gain, nullptr, format->peakHeadroom, progress);
    } catch (const ClipFailure& e) {
      return failed(e.reason);
    }
    if (encoding == 1) {
      outcome.run = fed.run;
      outcome.ending = fed.ending;
    }
    // The first run found every checkpoint held; should this one differ, its clip is not the
    // recording's and takes no file's place.
    if (fed.run.end == replay::RunEnd::CheckpointFailed) {
      progress.Clear();
      writer.reset();
      ClipOutcome failedRun = Refuse(Status::kRecordingFails, fed.run.failure);
      failedRun.failedLine = fed.run.failedLine;
      return failedRun;
    }
    if (!gain) break;
    // The sound as a player decodes it from the file: near enough, or encoded again; its
    // loudness corrected twice at most, its peaks until they are under the ceiling.
    const std::optional<ClipWriter::SoundLevel> encoded = writer->EncodedSound();
    const GainCorrection correction = CorrectClipGain(*gain, encoded->loudness, encoded->truePeak,
                                                      format->peakHeadroom, encoding < 3);
    if (!correction.encodeAgain) {
      outcome.sound = {true, correction.gain.peakLimited, gain->db,
                       encoded->loudness.value_or(-HUGE_VAL), encoded->truePeak};
      break;
    }
    constexpr int kMostEncodings = 10;
    if (encoding == kMostEncodings) {
      return failed("the sound's peaks stay above the ceiling of -1 dBTP");
    }
    gain = correction.gain;
    writer.reset();
    if (std::optional<ClipOutcome> refused = open()) {
      progress.Clear();
      return *refused;
    }
  }
  if (!writer->Commit()) return failed(writer->Error());
  progress.Clear();
  if (outcome.sound.peakLimited) outcome.notice = PeakLimitNotice(outcome.sound);
  return outcome;
}

}  // namespace rowfall::video
