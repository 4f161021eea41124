// Scripted runs of the real program: when each line acts, what the dumps show of where the
// program stands, how a run ends, and the register log and frame hashes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "machine/numbers.h"
#include "machine/random.h"
#include "replay/runner.h"
#include "replay/script.h"

namespace rowfall::replay {
namespace {

// An in-memory stream for one output of a run.
class MemoryFile {
 public:
  MemoryFile() : file_(open_memstream(&data_, &size_)) {}
  ~MemoryFile() {
    std::fclose(file_);
    std::free(data_);
  }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  std::FILE* get() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

struct Ran {
  RunResult result;
  std::vector<std::string> dumps;
  std::vector<std::string> fm;
  std::vector<std::string> hashes;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The register log and the frame hashes are taken only when asked for, as they cost time.
enum class Logs { None, All };

Ran RunScript(const std::string& text, uint64_t maxRefreshes = 20000, Logs logs = Logs::None) {
  const Script script = ParseScript(text);
  MemoryFile dumps, fm, hashes;
  const bool all = logs == Logs::All;
  auto run = std::make_unique<SimRun>(
      script,
      RunOutputs{dumps.get(), all ? fm.get() : nullptr, all ? hashes.get() : nullptr, nullptr, {}},
      maxRefreshes);
  Ran ran;
  ran.result = run->Run();
  ran.dumps = Lines(dumps.Text());
  ran.fm = Lines(fm.Text());
  ran.hashes = Lines(hashes.Text());
  return ran;
}

// The number after "key=" in a line.
long Field(const std::string& line, const std::string& key) {
  const size_t at = line.find(key + "=");
  EXPECT_NE(at, std::string::npos) << key << " in " << line;
  return at == std::string::npos ? -1 : std::stol(line.substr(at + key.size() + 1));
}

// A key at refresh 1 is read once the attract loop's first flicker cycle ends, at refresh 3.
constexpr const char* kStartAtOnce = "at refresh 1 key space\n";

TEST(SimRun, RefreshLinesActAsTheirRefreshBeginsWhereverTheProgramIs) {
  const Ran ran = RunScript(std::string(kStartAtOnce) +
                            "at refresh 2 dump state level\n"
                            "at refresh 30 dump state level\n"
                            "at refresh 30 dump state bombLimit\n"
                            "at refresh 200 dump state level\n"
                            "at refresh 200 stop\n");
  const std::vector<std::string> want = {
      "refresh=2 game=0 wave=0 frame=0 level=0",
      "refresh=30 game=1 wave=1 frame=0 level=1",  // the wave's opening pause
      "refresh=30 game=1 wave=1 frame=0 bombLimit=13",
  };
  ASSERT_EQ(ran.dumps.size(), 4u);
  EXPECT_EQ(std::vector(ran.dumps.begin(), ran.dumps.begin() + 3), want);
  // The pause of 0.6 seconds spans 0.6 x 70.086 = 42 refreshes, give or take one, so by
  // refresh 200 the wave has run some 150 passes.
  EXPECT_NEAR(static_cast<double>(Field(ran.dumps[3], "frame")), 200 - 3 - 42, 1);
  EXPECT_EQ(ran.result.end, RunEnd::Stopped);
  EXPECT_EQ(ran.result.stopLine, 6);
  EXPECT_EQ(ran.result.last.refresh, 200u);
}

TEST(SimRun, FrameDumpsAreTakenWhenTheirPassHasEnded) {
  // The frame counter of the mystery ship is increased at the very end of each pass.
  for (const int frame : {1, 2, 77}) {
    const std::string f = std::to_string(frame);
    const Ran ran = RunScript(std::string(kStartAtOnce) + "at wave 1 frame " + f +
                                  " dump state ufoTimer\nat wave 1 frame " + f + " stop\n",
                              20000, Logs::All);
    ASSERT_EQ(ran.dumps.size(), 1u) << frame;
    EXPECT_EQ(Field(ran.dumps[0], "game"), 1);
    EXPECT_EQ(Field(ran.dumps[0], "wave"), 1);
    EXPECT_EQ(Field(ran.dumps[0], "frame"), frame);
    EXPECT_EQ(Field(ran.dumps[0], "ufoTimer"), frame);
    EXPECT_EQ(ran.result.framePasses, static_cast<uint64_t>(frame));
    EXPECT_EQ(ran.hashes.size(), static_cast<size_t>(frame)) << "a hash per pass";
  }
}

TEST(SimRun, FrameKeysAndHoldsActJustBeforeTheirPass) {
  const Ran ran = RunScript(std::string(kStartAtOnce) +
                            "at wave 1 frame 2 dump state rasterMeter\n"
                            "at wave 1 frame 3 key =\n"
                            "at wave 1 frame 3 dump state rasterMeter\n"
                            "at wave 1 frame 4 dump state keyFlags cannonX\n"
                            "at wave 1 frame 5 hold 0x08\n"
                            "at wave 1 frame 5 dump state keyFlags cannonX\n"
                            "at wave 1 frame 9 dump state cannonX\n"
                            "at wave 1 frame 9 stop\n");
  const std::vector<long> want = {0, 1, 0, 50, 8, 51, 55};
  std::vector<long> got;
  for (const std::string& line : ran.dumps) {
    got.push_back(std::stol(line.substr(line.rfind('=') + 1)));
  }
  EXPECT_EQ(got, want);
}

TEST(SimRun, StopEndsTheRunAtItsPlaceInTheScript) {
  const Ran ran = RunScript(std::string(kStartAtOnce) +
                            "at wave 1 frame 10 dump state score\n"
                            "at wave 1 frame 10 stop\n"
                            "at wave 1 frame 10 dump state lives\n"
                            "at wave 1 frame 11 dump state score\n"
                            "at refresh 5000 dump state score\n");
  EXPECT_EQ(ran.result.end, RunEnd::Stopped);
  EXPECT_EQ(ran.result.stopLine, 3);
  EXPECT_EQ(ran.result.last.frame, 10);
  EXPECT_EQ(ran.dumps.size(), 1u);
  EXPECT_EQ(ran.result.unreachedLines, (std::vector<int>{4, 5, 6}));
}

TEST(SimRun, EscapeEndsTheProgramFromAFrameOrAPause) {
  const Ran inFrame = RunScript(std::string(kStartAtOnce) +
                                "at wave 1 frame 4 key esc\n"
                                "at wave 1 frame 4 dump state quitRequested\n"
                                "at wave 1 frame 5 dump state quitRequested\n");
  EXPECT_EQ(inFrame.result.end, RunEnd::Exited);
  EXPECT_EQ(inFrame.result.framePasses, 4u);
  ASSERT_EQ(inFrame.dumps.size(), 1u) << "the pass that read Escape still ends";
  EXPECT_EQ(Field(inFrame.dumps[0], "quitRequested"), 1);
  EXPECT_EQ(inFrame.result.unreachedLines, (std::vector<int>{4}));

  // Escape during the wave's opening pause: not one pass of the wave runs.
  const Ran inPause =
      RunScript(std::string(kStartAtOnce) + "at refresh 20 key esc\n", 20000, Logs::All);
  EXPECT_EQ(inPause.result.end, RunEnd::Exited);
  EXPECT_EQ(inPause.result.framePasses, 0u);
  EXPECT_LT(inPause.result.last.refresh, 25u);
  // The exit keys off the five voices and resets the chip: the log ends with 0x01 to 0xf5.
  ASSERT_GE(inPause.fm.size(), 245u);
  EXPECT_NE(inPause.fm.back().find("reg=0xf5 val=0x00"), std::string::npos);
}

TEST(SimRun, TheBoundEndsTheRunAfterItsLastRefresh) {
  const Ran ran = RunScript("at refresh 50 dump state score\nat refresh 51 dump state score\n", 50);
  EXPECT_EQ(ran.result.end, RunEnd::Bound);
  EXPECT_EQ(ran.result.last.refresh, 50u);
  EXPECT_EQ(ran.dumps.size(), 1u);
  EXPECT_EQ(ran.result.unreachedLines, (std::vector<int>{2}));

  const Ran pattern = RunScript("at refresh 40 hold 1 2 every 5 times 3\n", 50);
  EXPECT_EQ(pattern.result.unreachedLines, (std::vector<int>{1}))
      << "a pattern whose later holds never came is one line never reached";
}

// A game left alone is lost; keys typed now and then are ignored during play and start the
// next game once the attract loop is back. The frame that game 1 never reached is passed by.
TEST(SimRun, LinesOfPassesThatNeverCameArePassedBy) {
  std::string script = "at game 1 wave 1 frame 900000 dump state score\n";
  script += "at game 2 wave 1 frame 1 dump state gameOver lives level\n";
  script += "at game 2 wave 1 frame 1 stop\n";
  for (int r = 1; r <= 100000; r += 2000) {
    script += "at refresh " + std::to_string(r) + " key space\n";
  }
  const Ran ran = RunScript(script, 100000);
  ASSERT_EQ(ran.result.end, RunEnd::Stopped) << "game 2 never began";
  ASSERT_EQ(ran.dumps.size(), 3u);
  for (const char* line : {"gameOver=0", "lives=3", "level=1"}) {
    EXPECT_NE(std::find_if(ran.dumps.begin(), ran.dumps.end(),
                           [&](const std::string& d) {
                             return d.find("game=2 wave=1 frame=1 ") != std::string::npos &&
                                    d.ends_with(line);
                           }),
              ran.dumps.end())
        << line;
  }
  ASSERT_FALSE(ran.result.unreachedLines.empty());
  EXPECT_EQ(ran.result.unreachedLines.front(), 1);
}

TEST(SimRun, TheClockSeedsTheRandomNumbers) {
  const auto tables = [](const char* clock) {
    return RunScript(std::string("clock ") + clock + "\nat refresh 1 dump state erosionDX\n", 1)
        .dumps;
  };
  const auto noon = tables("12:00:00.00");
  EXPECT_EQ(noon.size(), 256u);
  EXPECT_EQ(noon, tables("12:00:00.00"));
  // The seed sees the time to about 1/32 of a second near noon.
  EXPECT_NE(noon, tables("12:00:01.00"));
  EXPECT_EQ(noon, RunScript("at refresh 1 dump state erosionDX\n", 1).dumps) << "noon by default";
}

// A game replayed alone from its start line finds what the games before it left: the last
// score on the attract screen, the random numbers (the erosion cursor is its first draw), the
// raster meter on, a ship's points display that runs out in its first frames with the siren's
// voice, and the chip's pitches, written before the game starts. The lines and the logs count
// the games as the run did.
TEST(SimRun, AStartLineSetsWhatTheGamesBeforeLeft) {
  const Ran ran = RunScript(
      "clock 08:00:00.00\n"
      "start game 4 ticks=64000 random=0x123456 score=250 rasterMeter=1 ufoExploding=1 "
      "ufoExplosionTimer=5 ufoX=100 ufoSirenPitch=440 fm=ae,00,80,00,00\n"
      "at attract 4 poll 1 expect score=250\n"
      "at attract 4 poll 1 key space\n"
      "at game 4 wave 1 frame 1 dump state erosionCursor rasterMeter\n"
      "at game 4 wave 1 frame 4 expect ufoExploding=1 ufoExplosionTimer=1\n"
      "at game 4 wave 1 frame 5 expect ufoExploding=0\n"
      "at game 4 wave 1 frame 5 stop\n",
      20000, Logs::All);
  EXPECT_EQ(ran.result.end, RunEnd::Stopped);
  EXPECT_EQ(ran.result.checkpointsHeld, 3) << ran.result.failure;
  Random random;
  random.SetState(0x123456);
  const int cursor = RoundToInt16(Single(random.NextRandom()) * 200);
  ASSERT_EQ(ran.dumps.size(), 2u);
  EXPECT_NE(ran.dumps[0].find(" game=4 wave=1 frame=1 erosionCursor=" + std::to_string(cursor)),
            std::string::npos)
      << ran.dumps[0];
  EXPECT_EQ(Field(ran.dumps[1], "rasterMeter"), 1);
  // The pitches are written before the game; the siren's voice sounds in the first four
  // frames (block 4) and is keyed off in the fifth.
  const auto written = [&](const char* where, const char* what) {
    return std::count_if(ran.fm.begin(), ran.fm.end(), [&](const std::string& line) {
      return line.find(where) != std::string::npos && line.find(what) != std::string::npos;
    });
  };
  EXPECT_EQ(written("game=0 wave=0 frame=0", "reg=0xa0 val=0xae"), 1);
  EXPECT_EQ(written("game=0 wave=0 frame=0", "reg=0xa2 val=0x80"), 1);
  EXPECT_EQ(written("game=4 wave=1", "reg=0xb3 val=0x31"), 4);
  EXPECT_EQ(written("game=4 wave=1 frame=5", "reg=0xb3 val=0x00"), 1);
  EXPECT_EQ(ran.hashes.front().rfind("4 1 1 ", 0), 0u) << ran.hashes.front();
}

TEST(SimRun, TheRegisterLogNamesEachWriteAndWhereItWasMade) {
  const Ran ran =
      RunScript(std::string(kStartAtOnce) + "at wave 1 frame 300 stop\n", 20000, Logs::All);
  for (const std::string& line : ran.fm) {
    // Read the numbers back and print them in the expected format: the line must come back.
    unsigned long refresh = 0;
    int game = 0, wave = 0, frame = 0;
    unsigned reg = 0, value = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "refresh=%lu game=%d wave=%d frame=%d reg=0x%x val=0x%x",
                          &refresh, &game, &wave, &frame, &reg, &value),
              6)
        << line;
    char again[96];
    std::snprintf(again, sizeof again, "refresh=%lu game=%d wave=%d frame=%d reg=0x%02x val=0x%02x",
                  refresh, game, wave, frame, reg, value);
    ASSERT_EQ(line, again);
  }
  // The start-up resets the chip before the first refresh, register 0x01 first.
  ASSERT_GT(ran.fm.size(), 245u);
  EXPECT_EQ(ran.fm[0], "refresh=0 game=0 wave=0 frame=0 reg=0x01 val=0x00");
  EXPECT_EQ(ran.fm[244], "refresh=0 game=0 wave=0 frame=0 reg=0xf5 val=0x00");
  // The march plays during the wave: key-ons of voice 1 inside frame passes.
  EXPECT_NE(std::find_if(ran.fm.begin(), ran.fm.end(),
                         [](const std::string& line) {
                           return line.find("game=1 wave=1") != std::string::npos &&
                                  Field(line, "frame") > 0 &&
                                  line.find("reg=0xb0") != std::string::npos;
                         }),
            ran.fm.end());
}

TEST(SimRun, FrameHashesFollowThePasses) {
  const Ran ran =
      RunScript(std::string(kStartAtOnce) + "at wave 1 frame 3 stop\n", 20000, Logs::All);
  ASSERT_EQ(ran.hashes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    int game = 0, wave = 0, frame = 0;
    unsigned long refresh = 0;
    unsigned long long hash = 0;
    const char* line = ran.hashes[i].c_str();
    ASSERT_EQ(std::sscanf(line, "%d %d %d %lu %llx", &game, &wave, &frame, &refresh, &hash), 5)
        << line;
    char again[96];
    std::snprintf(again, sizeof again, "%d %d %d %lu %016llx", game, wave, frame, refresh, hash);
    EXPECT_EQ(ran.hashes[i], again);
    EXPECT_EQ((std::array{game, wave, frame}), (std::array{1, 1, static_cast<int>(i + 1)}));
  }
  EXPECT_NE(ran.hashes[0].substr(ran.hashes[0].size() - 16),
            ran.hashes[1].substr(ran.hashes[1].size() - 16))
      << "the march draws an invader in each pass";
}

TEST(SimRun, AScreenThatCannotBeWrittenEndsTheRunNamingItsLine) {
  const Script script = ParseScript(
      "at refresh 1 dump state score\n"
      "at refresh 2 dump screen /nonexistent-dir/screen.png\n");
  MemoryFile dumps;
  auto run =
      std::make_unique<SimRun>(script, RunOutputs{dumps.get(), nullptr, nullptr, nullptr, {}}, 100);
  try {
    run->Run();
    ADD_FAILURE() << "the run went on";
  } catch (const RunFailure& e) {
    EXPECT_EQ(e.line, 2);
    EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/screen.png"), std::string::npos);
  }
  EXPECT_EQ(dumps.Text(), "refresh=1 game=0 wave=0 frame=0 score=0\n")
      << "what was dumped before is kept";
}

// Both summaries of a run's end: rowfall-sim's names the stop's line and counts checkpoints
// only when some held, the page's always counts them; a clip's own end replaces the run's.
TEST(SimRun, TheSummarySaysHowWhereAndHowFarTheRunWent) {
  RunResult stopped;
  stopped.end = RunEnd::Stopped;
  stopped.stopLine = 12;
  stopped.last = {500, 1, 2, 300};
  stopped.framePasses = 420;
  RunResult bound = stopped;
  bound.end = RunEnd::Bound;
  bound.checkpointsHeld = 1;
  RunResult exited = stopped;
  exited.end = RunEnd::Exited;
  exited.checkpointsHeld = 2;
  RunResult failed = stopped;
  failed.end = RunEnd::CheckpointFailed;
  SummaryForm page;
  page.namesStopLine = false;
  page.countsAlways = true;
  SummaryForm clip;
  clip.how = "the clip ended";
  const struct {
    const RunResult& result;
    SummaryForm form;
    const char* summary;
  } kCases[] = {
      {stopped,
       {},
       "stopped by line 12 at refresh 500 (game 1 wave 2 frame 300), 420 frame passes"},
      {bound,
       {},
       "reached the refresh bound at refresh 500 (game 1 wave 2 frame 300), 420 frame "
       "passes, 1 checkpoint held"},
      {exited,
       {},
       "the program exited at refresh 500 (game 1 wave 2 frame 300), 420 frame passes, "
       "2 checkpoints held"},
      {failed,
       {},
       "a checkpoint failed at refresh 500 (game 1 wave 2 frame 300), 420 frame passes"},
      {bound, clip,
       "the clip ended at refresh 500 (game 1 wave 2 frame 300), 420 frame passes, 1 checkpoint "
       "held"},
      {stopped, page,
       "stopped at refresh 500 (game 1 wave 2 frame 300), 420 frame passes, 0 "
       "checkpoints held"},
      {bound, page,
       "reached the refresh bound at refresh 500 (game 1 wave 2 frame 300), 420 frame "
       "passes, 1 checkpoints held"},
  };
  for (const auto& c : kCases) EXPECT_EQ(RunSummary(c.result, c.form), c.summary);
}

}  // namespace
}  // namespace rowfall::replay
