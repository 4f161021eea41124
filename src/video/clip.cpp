#include "video/clip.h"

#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "chip/log_render.h"
#include "machine/dac.h"
#include "machine/refresh.h"
#include "replay/messages.h"
#include "video/progress.h"

namespace rowfall::video {
namespace {

using sim::QuotedPath;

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
};

// Thrown out of the run when the clip cannot be written.
struct ClipFailure {
  std::string reason;
};

// The script without its dumps, for the runs whose only output is the clip or the map: a
// screenshot is taken once, by the run that keeps the script's outputs.
sim::Script WithoutDumps(const sim::Script& script) {
  sim::Script bare = script;
  const auto isDump = [](const auto& line) {
    const sim::ActionKind k = line.action.kind;
    return k == sim::ActionKind::DumpState || k == sim::ActionKind::DumpPixels ||
           k == sim::ActionKind::DumpPalette || k == sim::ActionKind::DumpScreen;
  };
  std::erase_if(bare.atRefresh, isDump);
  std::erase_if(bare.atFrame, isDump);
  return bare;
}

// Ends the run once the script has nothing left to do and the program waits on its attract
// screen for a key that will never come, as the window's replay does.
bool Idle(const sim::SimRun& run, const HeadlessMachine& hm) {
  return run.game().Progress().game == 0 && run.Finished() && hm.KeysQueued() == 0;
}

RunMap MapRun(const sim::Script& script, uint64_t maxRefreshes) {
  RunMap map;
  const sim::Script bare = WithoutDumps(script);
  // Nothing is dumped, but a run needs somewhere to dump to.
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  if (nowhere == nullptr) throw ClipFailure{"cannot open /dev/null"};
  sim::RunOutputs outputs{nowhere, nullptr, nullptr, nullptr, {}};
  auto run = std::make_unique<sim::SimRun>(bare, outputs, maxRefreshes);
  run->onRefresh = [&](const HeadlessMachine& hm, uint64_t refresh) {
    if (Idle(*run, hm)) throw PowerCut{};
    map.lastRefresh = refresh;
    const RunProgress& p = run->game().Progress();
    if (p.game == 0) return;
    const auto extend = [refresh](Span& span) {
      if (span.end == 0) span.first = refresh;
      span.end = refresh + 1;
    };
    extend(map.games[p.game]);
    if (p.wave != 0) extend(map.waves[{p.game, p.wave}]);
  };
  try {
    run->Run();
  } catch (...) {
    std::fclose(nowhere);
    throw;
  }
  std::fclose(nowhere);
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

// The surface in the DAC's colours, pixel for pixel.
void RawPicture(const HeadlessMachine& hm, std::vector<uint32_t>& out) {
  std::array<uint32_t, kPaletteEntries> colours{};
  const auto& palette = hm.Palette();
  for (size_t i = 0; i < colours.size(); ++i) {
    colours[i] = static_cast<uint32_t>(DacTo8Bit(palette[i][0])) << 16 |
                 static_cast<uint32_t>(DacTo8Bit(palette[i][1])) << 8 | DacTo8Bit(palette[i][2]);
  }
  const auto surface = hm.Surface();
  out.resize(surface.size());
  for (size_t i = 0; i < surface.size(); ++i) out[i] = colours[surface[i]];
}

ClipOutcome Refuse(ClipOutcome::Status status, std::string message) {
  ClipOutcome outcome;
  outcome.status = status;
  outcome.message = std::move(message);
  return outcome;
}

}  // namespace

ClipOutcome MakeClip(const sim::Script& script, const sim::RunOutputs& outputs,
                     uint64_t maxRefreshes, const ClipRequest& request) {
  using Status = ClipOutcome::Status;
  const std::string name = QuotedPath(request.path);
  const ClipFormat* format = FormatOfPath(request.path);
  if (format == nullptr) {
    return Refuse(Status::kBadRequest, "cannot write " + name +
                                           ": its extension names no video format (" +
                                           KnownExtensions() + ")");
  }

  RunMap map;
  try {
    map = MapRun(script, maxRefreshes);
  } catch (const ClipFailure& e) {
    return Refuse(Status::kBadRequest, e.reason);
  }
  std::string why;
  const auto from = Resolve(request.from, true, map, &why);
  if (!from) {
    return Refuse(Status::kBadRequest,
                  "--from " + DescribeCutPoint(request.from) + ": never comes; " + why);
  }
  const auto to = Resolve(request.to, false, map, &why);
  if (!to) {
    return Refuse(Status::kBadRequest,
                  "--to " + DescribeCutPoint(request.to) + ": never comes; " + why);
  }
  if (*to <= *from) {
    return Refuse(Status::kBadRequest, "the clip from refresh " + std::to_string(*from) +
                                           " to refresh " + std::to_string(*to) + " is empty");
  }

  if (!request.size.raw) {
    return Refuse(Status::kBadRequest,
                  "cannot write " + name + ": only the 320 x 200 surface can be drawn yet");
  }
  ClipSettings settings;
  settings.width = request.size.raw ? kScreenWidth : request.size.width;
  settings.height = request.size.raw ? kScreenHeight : request.size.height;
  settings.quality = request.quality;
  std::string reason;
  std::unique_ptr<ClipWriter> writer = ClipWriter::Open(request.path, *format, settings, &reason);
  if (writer == nullptr) {
    return Refuse(Status::kBadRequest, "cannot write " + name + ": " + sim::Printable(reason));
  }
  // A file size limit makes a write fail, as a full disk does, instead of ending the program.
  std::signal(SIGXFSZ, SIG_IGN);

  // The sound of the clip's refreshes: chip samples from the first refresh's first tick.
  const uint64_t firstSample = SampleOfTick(*from * kTicksPerRefresh);
  uint64_t endSample = SampleOfTick(*to * kTicksPerRefresh);
  uint64_t rendered = 0;
  FmLogRenderer renderer([&](const int16_t* samples, size_t count) {
    const uint64_t begin = std::max(rendered, firstSample);
    const uint64_t end = std::min(rendered + count, endSample);
    if (begin < end &&
        !writer->AddSound({samples + (begin - rendered), static_cast<size_t>(end - begin)})) {
      throw ClipFailure{writer->Error()};
    }
    rendered += count;
  });

  Progress progress(request.progress && isatty(STDERR_FILENO) == 1, *to - *from);
  std::vector<uint32_t> picture;
  ClipOutcome outcome;
  outcome.from = *from;
  outcome.to = *to;
  auto run = std::make_unique<sim::SimRun>(script, outputs, maxRefreshes);
  run->onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
    renderer.Write(r.tick, r.reg, r.value);
  };
  run->onRefresh = [&](const HeadlessMachine& hm, uint64_t refresh) {
    if (refresh >= *to || Idle(*run, hm)) {
      outcome.ending =
          refresh >= *to ? ClipOutcome::Ending::kClipEnd : ClipOutcome::Ending::kScriptOver;
      throw PowerCut{};
    }
    if (refresh < *from) return;
    RawPicture(hm, picture);
    if (!writer->AddPicture(picture.data(), kScreenWidth)) throw ClipFailure{writer->Error()};
    progress.Update(refresh + 1 - *from);
  };
  try {
    outcome.run = run->Run();
    // The sound lasts as long as the pictures: to the end of the last one's refresh.
    const uint64_t endTick = (*from + static_cast<uint64_t>(writer->Pictures())) * kTicksPerRefresh;
    endSample = SampleOfTick(endTick);
    renderer.Finish(endTick);
    if (!writer->Finish()) throw ClipFailure{writer->Error()};
  } catch (const ClipFailure& e) {
    progress.Clear();
    writer.reset();
    return Refuse(Status::kWriteFailed, "cannot write " + name + ": " + sim::Printable(e.reason));
  }
  progress.Clear();
  return outcome;
}

}  // namespace rowfall::video
