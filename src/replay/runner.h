// One run of the real program on the headless machine, driven by a script: the same start-up,
// attract loop, games and frame loop as the window, as fast as the machine allows.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "replay/dumps.h"
#include "replay/files.h"
#include "replay/script.h"
#include "replay/sound_file.h"
#include "replay/timeline.h"

namespace rowfall::replay {

// Where the run's output goes. Only `dumps` is required.
struct RunOutputs {
  std::FILE* dumps = nullptr;
  std::FILE* fmLog = nullptr;
  std::FILE* frameHashes = nullptr;
  SoundFile* sound = nullptr;
  // Files that a screenshot must not overwrite: the script and the other outputs.
  std::vector<FileId> protectedFiles;
  // Screenshots may be written anywhere, through symbolic links too; otherwise only inside
  // the working directory (OpenInsideWorkingDirectory).
  bool screensAnywhere = false;
};

enum class RunEnd { Stopped, Bound, Exited, CheckpointFailed };

struct RunResult {
  RunEnd end = RunEnd::Exited;
  int stopLine = 0;      // the line whose "stop" ended the run
  Moment last;           // where the program stood when the run ended
  uint64_t endTick = 0;  // the virtual clock at the end
  uint64_t framePasses = 0;
  std::vector<int> unreachedLines;  // script lines whose time never came, in order
  int checkpointsHeld = 0;
  int failedLine = 0;   // CheckpointFailed: the line of the checkpoint
  std::string failure;  // CheckpointFailed: the checkpoint and each wrong value
};

// How a run's summary is written: rowfall-sim's, or the page's with its fields in place.
struct SummaryForm {
  const char* how = nullptr;  // words in place of the end's own (a clip that ended first)
  bool namesStopLine = true;  // " by line N" after "stopped"
  bool countsAlways = false;  // ", 0 checkpoints held" too, and "checkpoints" for one
};

// How a run ended, where and how far it went, as one line without its newline:
// "stopped by line 12 at refresh 500 (game 1 wave 1 frame 300), 420 frame passes, 2 checkpoints
// held"; the end is "stopped", "reached the refresh bound", "the program exited" or "a
// checkpoint failed".
std::string RunSummary(const RunResult& result, const SummaryForm& form = {});

// Thrown when a dump cannot be written; the run ends on the spot.
struct RunFailure : std::runtime_error {
  RunFailure(int scriptLine, const std::string& message)
      : std::runtime_error(message), line(scriptLine) {}
  int line;
};

class SimRun final : public ScriptTimeline {
 public:
  // maxRefreshes 0 means no bound. The run keeps a reference to the script, which must
  // outlive it: a temporary script is refused at compile time.
  SimRun(const Script& script, const RunOutputs& outputs, uint64_t maxRefreshes);
  SimRun(Script&&, const RunOutputs&, uint64_t) = delete;
  SimRun(const SimRun&) = delete;
  SimRun& operator=(const SimRun&) = delete;

  // Runs the program to its end; throws RunFailure if an output cannot be written.
  RunResult Run();

  void AfterFramePass() override;
  void BeforeAttractPoll() override;

  const Game& game() const { return game_; }
  // True while a line placed by a refresh number has still to act.
  bool RefreshLinesLeft() const { return nextRefreshLine_ < script_.atRefresh.size(); }
  // A start line's values are set as the first attract loop begins, its clock as the game
  // starts.
  void OnAttractLoop() override;
  void OnGameStarted() override;

  const HeadlessMachine& machine() const { return hm_; }

  // For a runner that shows the run as it goes (the web page): called as each refresh begins,
  // after the script's lines for that refresh, and for every register write.
  std::function<void(const HeadlessMachine&, uint64_t refresh)> onRefresh;
  std::function<void(const HeadlessMachine::FmRecord&)> onFmWrite;
  // Called at each of the attract loop's polls for a key, once the script's lines for that
  // poll have acted; it may throw PowerCut to end the run.
  std::function<void(const HeadlessMachine&)> onAttractPoll;
  // Called as each game starts, before anything of it has run; it may throw PowerCut.
  std::function<void()> onGameStarted;
  // As a game kept alone starts, its clock is set to the longer run's: the machine's own
  // `tick` is `laterTick` there. The sound goes on from there (FmLogRenderer::GoOnAsFrom).
  std::function<void(uint64_t tick, uint64_t laterTick)> onClockSet;

 private:
  void OnRefreshBegin(uint64_t refresh);
  void Perform(const FrameLine& entry) override;
  // `where` names the line's place for a checkpoint's report.
  void Act(int line, const Action& action, const std::string& where);
  Moment Now() const;
  void FlushDumps();
  void FlushFmLog();

  const Script& script_;
  RunOutputs outputs_;
  HeadlessMachine hm_;
  Machine machine_;
  Game game_;

  bool started_ = false;  // the start line has been applied
  size_t nextRefreshLine_ = 0;
  int stopLine_ = 0;
  uint64_t framePasses_ = 0;
  int checkpointsHeld_ = 0;
  int failedLine_ = 0;
  std::string failure_;
  std::string dumpText_;
  std::string fmText_;
  std::string hashText_;
};

}  // namespace rowfall::replay
