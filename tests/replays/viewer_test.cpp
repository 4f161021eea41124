// The viewer of recordings on a stand-in screen: the speeds as refreshes per picture shown and
// pictures per refresh, the pause and its steps, the sound heard only at 1x, and every jump
// (back to the start, the next wave and game, any refresh on or back) landing on the picture,
// the game and the chip's registers and writes that a straight run has there.
#include "replay/viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chip/live_fm_renderer.h"
#include "chip/log_render.h"
#include "chip/opl_chip.h"
#include "headless/headless_machine.h"
#include "replay/checkpoint.h"
#include "replay/dumps.h"
#include "replay/runner.h"
#include "replay/script.h"

namespace rowfall::replay {
namespace {

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

const Script& ShipRecording() {
  static const Script script =
      ParseScript(ReadText(ROWFALL_SOURCE_DIR "/docs/recordings/level3_ship.sim"));
  return script;
}

// Two short games, each lost under the formation, then Escape on the attract screen.
const Script& TwoGames() {
  static const Script script = ParseScript(
      "clock 21:00:00.00\n"
      "at attract 1 poll 1 key space\n"
      "at game 1 wave 1 frame 1 hold 0x08\n"
      "at game 1 wave 1 frame 40 hold 0\n"
      "at attract 2 poll 1 key space\n"
      "at game 2 wave 1 frame 1 hold 0x04\n"
      "at game 2 wave 1 frame 30 hold 0\n"
      "at attract 3 poll 1 key esc\n");
  return script;
}

// A kept game of a longer run: its start line sets what the games before it left, its clock
// included, and the games keep the run's numbers.
const Script& KeptGame() {
  static const Script script = ParseScript(
      "clock 08:00:00.00\n"
      "start game 4 ticks=64000 random=0x123456 score=250 rasterMeter=1 ufoExploding=1 "
      "ufoExplosionTimer=5 ufoX=100 ufoSirenPitch=440 fm=ae,00,80,00,00\n"
      "at attract 4 poll 1 key space\n"
      "at game 4 wave 1 frame 1 hold 0x08\n"
      "at game 4 wave 1 frame 40 hold 0\n"
      "at game 4 wave 1 frame 300 hold 0x01\n"
      "at game 4 wave 1 frame 320 hold 0\n");
  return script;
}

// What the screen saw at one refresh: the picture, the game and the chip.
struct Seen {
  uint64_t refresh = 0;
  uint64_t surfaceHash = 0;
  std::array<HeadlessMachine::Rgb, kPaletteEntries> palette{};
  std::string state;
  std::array<uint8_t, 256> registers{};
  std::vector<std::pair<uint8_t, uint8_t>> writesAfter;  // the writes of the next refreshes
};

constexpr uint64_t kWritesCompared = 400;

// A straight run of the script, as rowfall-sim runs it, seen at `at`.
Seen StraightRun(const Script& script, uint64_t at) {
  std::FILE* dumps = std::tmpfile();
  auto run = std::make_unique<SimRun>(script, RunOutputs{dumps, nullptr, nullptr, nullptr, {}}, 0);
  Seen seen;
  std::array<uint8_t, 256> registers{};
  run->onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
    if (r.refresh >= at && r.refresh < at + kWritesCompared)
      seen.writesAfter.emplace_back(r.reg, r.value);
    if (r.refresh < at) registers[r.reg] = r.value;
  };
  run->onRefresh = [&](const HeadlessMachine& m, uint64_t refresh) {
    // A recording's attract loop waits on for a key no line types: the run ends once seen.
    if (refresh >= at + kWritesCompared) throw PowerCut{};
    if (refresh != at) return;
    seen.refresh = refresh;
    seen.surfaceHash = SurfaceHash(m.Surface());
    seen.palette = m.Palette();
    AppendStateDump(seen.state, Moment{}, run->game().state, run->game().config, {});
    seen.registers = registers;
  };
  run->Run();
  std::fclose(dumps);
  return seen;
}

// A screen that counts what it is asked to do, and gives the viewer controls by a plan.
class StandInScreen final : public ViewerScreen {
 public:
  explicit StandInScreen(ReplayViewer& viewer) : viewer_(viewer) {}

  struct Shown {
    uint64_t refresh;
    int periods;
    bool heard;
  };
  std::vector<Shown> shown;
  std::vector<uint64_t> pausedAt;
  std::vector<std::pair<uint64_t, bool>> heardChanges;  // refresh, on or off
  size_t writesHeard = 0;
  size_t writesWhileSilent = 0;
  uint64_t jumpFrom = 0;  // set by the plan with noteNext: the refresh the jump is asked in
  size_t heardInJump = 0;
  // Called at every picture shown and every wait while paused, with the count of calls so far.
  std::function<void(ReplayViewer&, const HeadlessMachine&, size_t call)> plan;
  // Set by the plan: the next picture is noted as where a jump lands.
  bool noteNext = false;
  Seen landed;
  bool landedAny = false;

  void Show(const HeadlessMachine& m, int periods) override {
    shown.push_back({m.Refresh(), periods, heard_});
    Call(m);
    // The chip as the screen's sound has it, once it is heard after the jump.
    if (landedAny && heard_ && !chipNoted_) {
      chipNoted_ = true;
      landed.registers = chip_;
    }
  }
  void WaitPaused(const HeadlessMachine& m) override {
    pausedAt.push_back(m.Refresh());
    Call(m);
  }
  void SetHeard(bool heard, uint64_t) override {
    heard_ = heard;
    heardChanges.emplace_back(viewer_.Refresh(), heard);
    resync_ = heard ? 256 : 0;
  }
  void Hear(uint64_t, uint8_t reg, uint8_t value) override {
    if (!heard_) ++writesWhileSilent;
    // Between the refresh a jump is asked in and the chip given every register as it lands,
    // nothing of the run's is heard.
    if (noteNext && resync_ == 0 && viewer_.Refresh() != jumpFrom) ++heardInJump;
    chip_[reg] = value;
    ++writesHeard;
    // The chip is given every register first, then what the run writes.
    if (resync_ > 0) {
      --resync_;
      return;
    }
    if (landedAny && viewer_.Refresh() < landed.refresh + kWritesCompared &&
        landedAt_ == landed.refresh) {
      landed.writesAfter.emplace_back(reg, value);
    }
  }

 private:
  void Call(const HeadlessMachine& m) {
    if (noteNext) {
      noteNext = false;
      landedAny = true;
      landed.refresh = m.Refresh();
      landedAt_ = m.Refresh();
      landed.surfaceHash = SurfaceHash(m.Surface());
      landed.palette = m.Palette();
      landed.state = stateOf ? stateOf() : "";
    }
    if (plan) plan(viewer_, m, calls_++);
  }

 public:
  std::function<std::string()> stateOf;

 private:
  ReplayViewer& viewer_;
  bool heard_ = false;
  int resync_ = 0;
  std::array<uint8_t, 256> chip_{};
  bool chipNoted_ = false;
  uint64_t landedAt_ = 0;
  size_t calls_ = 0;
};

// The sound of a recording as a clip has it: every write at its tick's sample, a kept game's
// chip passed over to the run's samples at the game's start; the first `refreshes` refreshes.
std::vector<int16_t> ClipSound(const Script& script, uint64_t refreshes) {
  std::FILE* dumps = std::tmpfile();
  auto run = std::make_unique<SimRun>(script, RunOutputs{dumps, nullptr, nullptr, nullptr, {}}, 0);
  FmLogRenderer renderer;
  run->onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
    renderer.Write(r.tick, r.reg, r.value);
  };
  run->onClockSet = [&](uint64_t tick, uint64_t laterTick) {
    EXPECT_TRUE(renderer.GoOnAsFrom(tick, laterTick));
  };
  run->onRefresh = [&](const HeadlessMachine&, uint64_t refresh) {
    if (refresh > refreshes) throw PowerCut{};
  };
  run->Run();
  renderer.Finish(run->machine().Ticks());
  std::fclose(dumps);
  return renderer.Samples();
}

// The window's live sound of the viewer, on the headless pieces: the viewer's writes, counts
// and passes go to the live renderer and its chip as the window's sound hands them over, and a
// device takes the samples at the chip's own pace. The device's time line runs without a gap
// through a kept game's start (as the window's wall clock does), and each item is stamped
// with the middle of the sample its tick falls in there, so that every write lands on the
// sample a clip gives it, a fixed delay later; the chip has sounded for a while before the
// recording begins, as the window's has since it opened.
class LiveSoundScreen final : public ViewerScreen {
 public:
  LiveSoundScreen(ReplayViewer& viewer, uint64_t refreshes, bool passes, size_t before)
      : viewer_(viewer),
        refreshes_(refreshes),
        passes_(passes),
        renderer_(chip_, Timing()),
        before_(before) {
    Render(before_ + kDelaySamples);
  }

  void Show(const HeadlessMachine& m, int) override {
    if (m.Refresh() > refreshes_) {
      viewer_.Leave();
      return;
    }
    // Up to the refresh's start: every write placed before it is in hand.
    Render(before_ + static_cast<size_t>(Place(m.ClockTicks())));
  }
  void WaitPaused(const HeadlessMachine&) override {}
  void SetHeard(bool, uint64_t) override {}
  void Hear(uint64_t, uint8_t reg, uint8_t value) override {
    renderer_.Push(TimeOf(viewer_.RunMachine()->ClockTicks()), reg, value);
  }
  void HearFrom(uint64_t tick) override { renderer_.PushCount(TimeOf(tick), SampleOfTick(tick)); }
  void GoOnAsFrom(uint64_t tick, uint64_t laterTick) override {
    const uint64_t samples = SampleOfTick(laterTick) - SampleOfTick(tick);
    if (passes_) renderer_.PushPass(TimeOf(tick), samples);
    passed_ += samples;
  }

  // The samples from the recording's first tick on, a clip's first sample first.
  std::vector<int16_t> Sound() const {
    return std::vector<int16_t>(out_.begin() + static_cast<std::ptrdiff_t>(before_ + kDelaySamples),
                                out_.end());
  }
  const OplChip& Chip() const { return chip_; }

 private:
  static constexpr int64_t kDelaySamples = 710;
  static constexpr double kNsPerSample = 1e9 / kOplRateHz;
  static LiveFmRenderer::Timing Timing() {
    LiveFmRenderer::Timing timing;
    timing.delayNs = std::llround(kDelaySamples * kNsPerSample);
    return timing;
  }
  // The device's sample at the run's clock tick.
  int64_t Place(uint64_t clockTick) const {
    return static_cast<int64_t>(SampleOfTick(clockTick) - passed_);
  }
  int64_t TimeOf(uint64_t clockTick) const {
    return std::llround(
        (static_cast<double>(before_ + static_cast<size_t>(Place(clockTick))) + 0.5) *
        kNsPerSample);
  }
  void Render(size_t to) {
    while (out_.size() < to) {
      renderer_.Sync(std::llround(static_cast<double>(out_.size()) * kNsPerSample));
      const size_t at = out_.size();
      out_.resize(at + 64);
      renderer_.Render(out_.data() + at, 64);
    }
  }

  ReplayViewer& viewer_;
  uint64_t refreshes_;
  bool passes_;
  OplChip chip_;
  LiveFmRenderer renderer_;
  size_t before_;
  uint64_t passed_ = 0;
  std::vector<int16_t> out_;
};

struct LiveSoundCase {
  const char* name;
  const Script& (*script)();
  bool passes;  // the chip passes over a kept game's skipped samples
  // The most the live sound may differ from the clip's, or -1 where it must differ by more.
  int bound;
};

void PrintTo(const LiveSoundCase& c, std::ostream* os) {
  *os << c.name;
}

class LiveSound : public ::testing::TestWithParam<LiveSoundCase> {};

// Watched in the window, a recording sounds as its clip: the chip's counters are set to the
// run's as the sound comes on (the window's chip has run since the window opened), and a kept
// game's chip passes over the samples of the run before it, as a clip's does. A whole run
// sounds as its clip sample for sample. A kept game's start line gives voices their pitch
// before the first refresh, and the window's chip gets those registers with the rest as the
// sound comes on at the first refresh, some hundred samples after a clip's: the phases of
// those voices turn from a little later, and while a voice is silent its output is the sign
// of its waveform at its phase (0 or -1), so until it is next keyed (which sets its phase
// anew) the two may differ by one step for each of the five. Without the pass a kept game's
// sound is far from its clip's.
TEST_P(LiveSound, TheWindowsSoundOfARecordingIsItsClips) {
  const LiveSoundCase& c = GetParam();
  constexpr uint64_t kRefreshes = 2500;
  const std::vector<int16_t> clip = ClipSound(c.script(), kRefreshes);
  ReplayViewer viewer(c.script(), MapRecording(c.script()));
  LiveSoundScreen screen(viewer, kRefreshes, c.passes, 123457);
  viewer.Run(screen);
  const std::vector<int16_t> live = screen.Sound();
  const size_t both = std::min(live.size(), clip.size());
  ASSERT_GT(both, static_cast<size_t>(kOplRateHz) * 30);
  int worst = 0;
  size_t first = both;
  for (size_t i = 0; i < both; ++i) {
    const int d = std::abs(live[i] - clip[i]);
    if (d != 0 && first == both) first = i;
    worst = std::max(worst, d);
  }
  EXPECT_TRUE(std::any_of(clip.begin(), clip.end(), [](int16_t x) { return std::abs(x) > 1000; }))
      << "the recording's notes sound";
  if (c.bound >= 0) {
    EXPECT_LE(worst, c.bound) << "first at sample " << first << " of " << both;
  } else {
    EXPECT_GT(worst, 100);
  }
}

INSTANTIATE_TEST_SUITE_P(Recordings, LiveSound,
                         ::testing::Values(LiveSoundCase{"AWholeRun", TwoGames, true, 0},
                                           LiveSoundCase{"AKeptGame", KeptGame, true, 5},
                                           LiveSoundCase{"AKeptGameWithoutThePass", KeptGame, false,
                                                         -1}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(Viewer, MapsTheRecordingsGamesAndWaves) {
  const RecordingMap map = MapRecording(ShipRecording());
  EXPECT_EQ(map.refreshes, 11366u);  // rowfall-sim's run of it exits at that refresh
  std::vector<std::pair<int, int>> places;
  for (const RecordingMark& mark : map.marks) places.emplace_back(mark.game, mark.wave);
  EXPECT_EQ(places, (std::vector<std::pair<int, int>>{{1, 0}, {1, 1}, {1, 2}, {1, 3}}));
  EXPECT_TRUE(map.marks.front().gameStart);
  EXPECT_FALSE(map.marks[1].gameStart);
}

TEST(Viewer, MapsAKeptGameByTheRunsNumbers) {
  const RecordingMap map = MapRecording(KeptGame());
  ASSERT_FALSE(map.marks.empty());
  EXPECT_EQ(map.marks.front().game, 4);
  EXPECT_TRUE(map.marks.front().gameStart);
}

TEST(Viewer, PlaysTheWholeRecordingWithEveryCheckpoint) {
  ReplayViewer viewer(ShipRecording(), MapRecording(ShipRecording()));
  StandInScreen screen(viewer);
  viewer.Run(screen);
  EXPECT_EQ(viewer.Player().end(), ScriptPlayer::End::kExited);
  EXPECT_EQ(viewer.Player().checkpointsHeld(), 4);
  // At 1x every refresh is shown once, for one of the display's refreshes.
  ASSERT_EQ(screen.shown.size(), 11366u);
  for (size_t i = 0; i < screen.shown.size(); ++i) {
    ASSERT_EQ(screen.shown[i].refresh, i + 1);
    ASSERT_EQ(screen.shown[i].periods, 1);
  }
  EXPECT_EQ(screen.writesWhileSilent, 0u);
}

struct SpeedCase {
  int faster;  // presses of Faster (negative: of Slower) from 1x
  uint64_t refreshesPerPicture;
  int periodsPerPicture;
  bool heard;
};

TEST(Viewer, SpeedsAreRefreshesPerPictureShown) {
  const SpeedCase cases[] = {
      {-3, 1, 4, false}, {-2, 1, 4, false}, {-1, 1, 2, false}, {0, 1, 1, true},
      {1, 2, 1, false},  {2, 4, 1, false},  {3, 8, 1, false},  {4, 8, 1, false},
  };
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE("faster " + std::to_string(c.faster));
    ReplayViewer viewer(ShipRecording(), MapRecording(ShipRecording()));
    StandInScreen screen(viewer);
    constexpr size_t kChangeAt = 100, kEnd = 300;
    screen.plan = [&](ReplayViewer& v, const HeadlessMachine&, size_t call) {
      if (call == kChangeAt) {
        for (int i = 0; i < c.faster; ++i) v.Control(ViewerControl::kFaster);
        for (int i = 0; i > c.faster; --i) v.Control(ViewerControl::kSlower);
      }
      if (call == kEnd) v.Leave();
    };
    viewer.Run(screen);
    EXPECT_EQ(viewer.Player().end(), ScriptPlayer::End::kLeft);
    for (size_t i = kChangeAt + 2; i < screen.shown.size(); ++i) {
      ASSERT_EQ(screen.shown[i].refresh - screen.shown[i - 1].refresh, c.refreshesPerPicture);
      ASSERT_EQ(screen.shown[i].periods, c.periodsPerPicture);
    }
    // The sound is heard at 1x alone.
    EXPECT_EQ(screen.shown.back().heard, c.heard);
  }
}

TEST(Viewer, PausesStepsOneRefreshAndResumes) {
  ReplayViewer viewer(ShipRecording(), MapRecording(ShipRecording()));
  StandInScreen screen(viewer);
  uint64_t pausedAt = 0;
  screen.plan = [&](ReplayViewer& v, const HeadlessMachine& m, size_t call) {
    if (call == 500) {
      v.Control(ViewerControl::kTogglePause);
      pausedAt = m.Refresh();
    }
    // A few waits standing still, then two steps, then on.
    if (call == 505 || call == 508) v.Control(ViewerControl::kStep);
    if (call == 512) v.Control(ViewerControl::kTogglePause);
    if (call == 600) v.Leave();
  };
  viewer.Run(screen);
  ASSERT_GT(pausedAt, 0u);
  std::vector<uint64_t> expected;
  for (int i = 0; i < 5; ++i) expected.push_back(pausedAt + 1);  // calls 501 to 505
  for (int i = 0; i < 3; ++i) expected.push_back(pausedAt + 2);  // 506 to 508
  for (int i = 0; i < 4; ++i) expected.push_back(pausedAt + 3);  // 509 to 512
  EXPECT_EQ(screen.pausedAt, expected);
  // After the pause the pictures go on from the refresh it stood at.
  bool resumed = false;
  for (const auto& s : screen.shown) resumed = resumed || s.refresh == pausedAt + 3;
  EXPECT_TRUE(resumed);
  // Silent while paused, heard again after, and silent once the replay is left.
  std::vector<bool> changes;
  for (const auto& [refresh, on] : screen.heardChanges) changes.push_back(on);
  EXPECT_EQ(changes, (std::vector<bool>{true, false, true, false}));
  EXPECT_EQ(screen.writesWhileSilent, 0u);
}

TEST(Viewer, StepWhilePlayingPauses) {
  ReplayViewer viewer(ShipRecording(), MapRecording(ShipRecording()));
  StandInScreen screen(viewer);
  screen.plan = [&](ReplayViewer& v, const HeadlessMachine&, size_t call) {
    if (call == 50) v.Control(ViewerControl::kStep);
    if (call == 53) v.Leave();
  };
  viewer.Run(screen);
  EXPECT_EQ(screen.pausedAt, (std::vector<uint64_t>{52, 52, 52}));
}

struct JumpCase {
  const char* name;
  const Script& (*script)();
  size_t at;  // the picture at which the control is given
  std::function<void(ReplayViewer&)> jump;
  uint64_t lands;  // 0: wherever the map says (checked against it below)
  bool paused;     // given while paused
};

TEST(Viewer, JumpsLandWhereAStraightRunStands) {
  const JumpCase cases[] = {
      {"back to the start", ShipRecording, 3000,
       [](ReplayViewer& v) { v.Control(ViewerControl::kToStart); }, 1, false},
      {"back to the start, paused", ShipRecording, 3000,
       [](ReplayViewer& v) { v.Control(ViewerControl::kToStart); }, 1, true},
      {"back to refresh 1234", ShipRecording, 6000, [](ReplayViewer& v) { v.JumpTo(1234); }, 1234,
       false},
      {"on to refresh 9000", ShipRecording, 100, [](ReplayViewer& v) { v.JumpTo(9000); }, 9000,
       false},
      {"on to refresh 9000, paused", ShipRecording, 100, [](ReplayViewer& v) { v.JumpTo(9000); },
       9000, true},
      {"the next wave", ShipRecording, 2000,
       [](ReplayViewer& v) { v.Control(ViewerControl::kNextWave); }, 0, false},
      {"the next game", TwoGames, 200, [](ReplayViewer& v) { v.Control(ViewerControl::kNextGame); },
       0, false},
      {"a kept game, back to refresh 100", KeptGame, 3000, [](ReplayViewer& v) { v.JumpTo(100); },
       100, false},
      {"a kept game, on to refresh 2500", KeptGame, 50, [](ReplayViewer& v) { v.JumpTo(2500); },
       2500, false},
  };
  for (const JumpCase& c : cases) {
    SCOPED_TRACE(c.name);
    const Script& script = c.script();
    ReplayViewer viewer(script, MapRecording(script));
    StandInScreen screen(viewer);
    uint64_t from = 0;
    size_t landedCall = 0;
    bool leaving = false;
    screen.plan = [&](ReplayViewer& v, const HeadlessMachine& m, size_t call) {
      if (call + 1 == c.at && c.paused) v.Control(ViewerControl::kTogglePause);
      if (call == c.at) {
        from = m.Refresh();
        screen.jumpFrom = from;
        c.jump(v);
        screen.noteNext = true;
        landedCall = call + 1;
      }
      if (landedCall != 0 && call == landedCall && c.paused) {
        v.Control(ViewerControl::kTogglePause);
      }
      if (!leaving && screen.landedAny && m.Refresh() > screen.landed.refresh + kWritesCompared) {
        leaving = true;
        v.Leave();
      }
    };
    screen.stateOf = [&] {
      std::string text;
      AppendStateDump(text, Moment{}, viewer.CurrentGame()->state, viewer.CurrentGame()->config,
                      {});
      return text;
    };
    viewer.Run(screen);
    ASSERT_TRUE(screen.landedAny);
    uint64_t lands = c.lands;
    if (lands == 0) {
      const bool game = std::string(c.name) == "the next game";
      for (const RecordingMark& mark : viewer.Map().marks) {
        if (mark.refresh > from && (mark.gameStart || !game)) {
          lands = mark.refresh;
          break;
        }
      }
    }
    EXPECT_EQ(screen.landed.refresh, lands);
    const Seen straight = StraightRun(script, lands);
    EXPECT_EQ(screen.landed.surfaceHash, straight.surfaceHash);
    EXPECT_EQ(screen.landed.palette, straight.palette);
    EXPECT_EQ(screen.landed.state, straight.state);
    EXPECT_EQ(screen.landed.registers, straight.registers);
    EXPECT_EQ(screen.landed.writesAfter, straight.writesAfter);
    EXPECT_FALSE(straight.writesAfter.empty());
    EXPECT_EQ(screen.heardInJump, 0u) << "the run was heard on its way to the place";
    EXPECT_EQ(viewer.Restarts(), lands <= from ? 1u : 0u);
    EXPECT_EQ(viewer.Jumps(), 1u);
  }
}

TEST(Viewer, TheNextWaveFromTheLastIsNothing) {
  ReplayViewer viewer(ShipRecording(), MapRecording(ShipRecording()));
  StandInScreen screen(viewer);
  screen.plan = [&](ReplayViewer& v, const HeadlessMachine&, size_t call) {
    // The third and last wave began at refresh 10840.
    if (call == 11000) v.Control(ViewerControl::kNextWave);
    if (call == 11001) v.Leave();
  };
  viewer.Run(screen);
  ASSERT_GE(screen.shown.size(), 2u);
  EXPECT_EQ(screen.shown.back().refresh, screen.shown[screen.shown.size() - 2].refresh + 1);
}

TEST(Viewer, MarkSaysReplaySpeedTimeGameAndWave) {
  ReplayViewer viewer(ShipRecording(), MapRecording(ShipRecording()));
  StandInScreen screen(viewer);
  std::vector<std::vector<std::string>> marks;
  std::vector<std::string> attract;
  screen.plan = [&](ReplayViewer& v, const HeadlessMachine&, size_t call) {
    if (call == 10) {
      marks.push_back(v.MarkLines());
      v.Control(ViewerControl::kSlower);
    }
    if (call == 11) {
      attract = v.MarkLines();
      v.Control(ViewerControl::kFaster);
    }
    if (call == 4300) {
      marks.push_back(v.MarkLines());
      v.Control(ViewerControl::kFaster);
    }
    if (call == 4301) {
      marks.push_back(v.MarkLines());
      v.Control(ViewerControl::kTogglePause);
    }
    if (call == 4302) {
      marks.push_back(v.MarkLines());
      v.Leave();
    }
  };
  viewer.Run(screen);
  ASSERT_EQ(marks.size(), 4u);
  EXPECT_EQ(attract, (std::vector<std::string>{"REPLAY 0:00", "1/2X"}));
  EXPECT_EQ(marks[0], (std::vector<std::string>{"REPLAY 0:00"}));
  EXPECT_EQ(marks[1], (std::vector<std::string>{"REPLAY 1:01", "GAME 1 WAVE 1"}));
  EXPECT_EQ(marks[2], (std::vector<std::string>{"REPLAY 1:01", "GAME 1 WAVE 1 \xB7 2X"}));
  EXPECT_EQ(marks[3], (std::vector<std::string>{"REPLAY 1:01", "GAME 1 WAVE 1 \xB7 PAUSED"}));
}

TEST(Viewer, TimeText) {
  EXPECT_EQ(ViewerTimeText(0), "0:00");
  EXPECT_EQ(ViewerTimeText(70), "0:00");
  EXPECT_EQ(ViewerTimeText(71), "0:01");
  EXPECT_EQ(ViewerTimeText(4205), "0:59");  // 4205.16 refreshes to the minute
  EXPECT_EQ(ViewerTimeText(4206), "1:00");
  EXPECT_EQ(ViewerTimeText(252310), "1:00:00");
}

TEST(Viewer, KeysByEitherPlatformsName) {
  EXPECT_EQ(FindViewerKey("p")->control, ViewerControl::kTogglePause);
  EXPECT_EQ(FindViewerKey("Pause")->control, ViewerControl::kTogglePause);
  EXPECT_EQ(FindViewerKey(".")->control, ViewerControl::kStep);
  EXPECT_EQ(FindViewerKey("=")->control, ViewerControl::kFaster);
  EXPECT_EQ(FindViewerKey("[")->control, ViewerControl::kSlower);
  EXPECT_EQ(FindViewerKey("home")->control, ViewerControl::kToStart);
  EXPECT_EQ(FindViewerKey("n")->control, ViewerControl::kNextWave);
  EXPECT_EQ(FindViewerKey("G")->control, ViewerControl::kNextGame);
  EXPECT_EQ(FindViewerKey("x"), nullptr);
  EXPECT_EQ(FindViewerKey(""), nullptr);
}

}  // namespace
}  // namespace rowfall::replay
