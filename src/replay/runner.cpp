/*
 * Runs the game on a headless machine while a script types its keys, holds its shift masks, takes
 * its dumps and checks its expectations. Refresh lines arrive through the machine's refresh hook
 * and place lines through the ScriptTimeline base class; both meet in Act. Output gathers in text
 * buffers that are written in blocks and emptied when the run ends. A stop line or a failed
 * checkpoint notes its line number and throws PowerCut, which unwinds the whole program back to
 * Run; Run then works out from those noted numbers why the run ended.
 */
#include "replay/runner.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "png/indexed_png.h"
#include "replay/checkpoint.h"
#include "replay/messages.h"

namespace rowfall::replay {
namespace {

// Output is gathered in memory and written in large blocks.
constexpr size_t kFlushBytes = 1 << 16;

// Writes a block of whole lines. A file that takes the block only in part (a full disk, a
// file-size limit) is cut back to the lines before it, so that it never ends inside a line.
void WriteOut(std::FILE* file, std::string& text) {
  if (text.empty()) return;
  const off_t before = ftello(file);  // -1 for a pipe, which cannot be cut back
  // fwrite may only fill the stdio buffer, so the flush is part of the test: a full disk often
  // shows itself only there.
  if (std::fwrite(text.data(), 1, text.size(), file) != text.size() || std::fflush(file) != 0) {
    // After the cut the stream still stands past the new end, so it is moved back to match.
    if (before >= 0 && ftruncate(fileno(file), before) == 0) fseeko(file, before, SEEK_SET);
    throw RunFailure(0, "cannot write the output");
  }
  text.clear();
}

// One line is game, wave, frame, refresh and hash, parted by single blanks. The largest 64-bit
// number has 20 digits, so 24 characters hold any of them.
void AppendHashLine(std::string& out, const RunProgress& p, uint64_t refresh, uint64_t hash) {
  for (const uint64_t number : {static_cast<uint64_t>(p.game), static_cast<uint64_t>(p.wave),
                                static_cast<uint64_t>(p.frame), refresh}) {
    char digits[24];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
    out += ' ';
  }
  AppendHashText(out, hash);
  out += '\n';
}

const char* EndText(RunEnd end) {
  switch (end) {
    case RunEnd::Stopped:
      return "stopped";
    case RunEnd::Bound:
      return "reached the refresh bound";
    case RunEnd::Exited:
      return "the program exited";
    case RunEnd::CheckpointFailed:
      return "a checkpoint failed";
  }
  return "";
}

}  // namespace

// Words given in `how` replace only the end's own text; the line number still follows if the run
// was stopped and the form asks for it. Without countsAlways a count of 0 is left out and 1 reads
// "1 checkpoint held".
std::string RunSummary(const RunResult& result, const SummaryForm& form) {
  std::string summary = form.how != nullptr ? form.how : EndText(result.end);
  if (form.namesStopLine && result.end == RunEnd::Stopped) {
    summary += " by line " + std::to_string(result.stopLine);
  }
  summary += " at refresh " + std::to_string(result.last.refresh) + " (game " +
             std::to_string(result.last.game) + " wave " + std::to_string(result.last.wave) +
             " frame " + std::to_string(result.last.frame) + "), " +
             std::to_string(result.framePasses) + " frame passes";
  if (form.countsAlways) {
    summary += ", " + std::to_string(result.checkpointsHeld) + " checkpoints held";
  } else if (result.checkpointsHeld != 0) {
    summary += ", " + std::to_string(result.checkpointsHeld) + " checkpoint" +
               (result.checkpointsHeld == 1 ? "" : "s") + " held";
  }
  return summary;
}

// The members build on one another in their declared order: the headless machine, the Machine made
// from it, then the game that runs on that. Reordering the declarations in the class would hand a
// constructor something not yet built.
SimRun::SimRun(const Script& script, const RunOutputs& outputs, uint64_t maxRefreshes)
    : ScriptTimeline(script.atFrame),
      script_(script),
      outputs_(outputs),
      hm_(script.clock),
      machine_(hm_.AsMachine(this)),
      game_(machine_) {
  // Places are counted from the start line's game, so a script that begins at game 3 can name its
  // places as "game 3".
  Follow(game_.Progress(), script.start ? script.start->game : 1);
  hm_.maxRefreshes = maxRefreshes;
  hm_.onRefreshBegin = [this](uint64_t refresh) { OnRefreshBegin(refresh); };
  // Always take the writes, so that a long run does not keep them all in the machine.
  hm_.onFmWrite = [this](const HeadlessMachine::FmRecord& r) {
    if (outputs_.fmLog != nullptr) {
      const RunProgress p = Progress();
      AppendFmWrite(fmText_, Moment{r.refresh, p.game, p.wave, p.frame}, r.reg, r.value);
      if (fmText_.size() >= kFlushBytes) FlushFmLog();
    }
    if (outputs_.sound != nullptr) outputs_.sound->Write(r.tick, r.reg, r.value);
    if (onFmWrite) onFmWrite(r);
  };
}

RunResult SimRun::Run() {
  RunResult result;
  try {
    game_.RunProgram();
    result.end = RunEnd::Exited;
  } catch (const PowerCut&) {
    // The order matters: a failed checkpoint is asked for first, then a stop. A PowerCut that left
    // neither line number counts as Bound, and that includes one thrown by a caller's callback
    // such as onAttractPoll.
    result.end = failedLine_ != 0 ? RunEnd::CheckpointFailed
                 : stopLine_ != 0 ? RunEnd::Stopped
                                  : RunEnd::Bound;
  } catch (const RunFailure&) {
    // Whatever was dumped before the failure is still worth having.
    FlushDumps();
    throw;
  }
  FlushDumps();
  FlushFmLog();
  if (outputs_.frameHashes != nullptr) WriteOut(outputs_.frameHashes, hashText_);

  result.stopLine = stopLine_;
  result.last = Now();
  result.endTick = hm_.Ticks();
  result.framePasses = framePasses_;
  result.checkpointsHeld = checkpointsHeld_;
  result.failedLine = failedLine_;
  result.failure = failure_;
  // The end can come in the middle of a pass whose keys were already typed; its dumps, and
  // every line after it, never ran.
  result.unreachedLines = UnreachedLines();
  // Refresh lines are taken in order, so those from nextRefreshLine_ on are exactly the ones that
  // never acted.
  for (size_t i = nextRefreshLine_; i < script_.atRefresh.size(); ++i) {
    result.unreachedLines.push_back(script_.atRefresh[i].line);
  }
  // A repeated hold is one line of the script however many times it acts.
  std::sort(result.unreachedLines.begin(), result.unreachedLines.end());
  // std::unique drops only neighbours that are equal, which is why the sort comes first.
  result.unreachedLines.erase(
      std::unique(result.unreachedLines.begin(), result.unreachedLines.end()),
      result.unreachedLines.end());
  return result;
}

// Relies on the parser having sorted the lines by refresh. The test is for equality, so a refresh
// number that was passed over would hold up every later line.
void SimRun::OnRefreshBegin(uint64_t refresh) {
  const auto& lines = script_.atRefresh;
  while (nextRefreshLine_ < lines.size() && lines[nextRefreshLine_].refresh == refresh) {
    // The index moves on before the action runs, because Act may throw: a stop line that ends the
    // run must not be listed as unreached.
    const RefreshLine& entry = lines[nextRefreshLine_++];
    Act(entry.line, entry.action, "refresh " + std::to_string(entry.refresh));
  }
  if (onRefresh) onRefresh(hm_, refresh);
}

// The pass is counted and hashed before the base class has its turn, so a PowerCut thrown from
// there does not lose the pass that was just drawn.
void SimRun::AfterFramePass() {
  ++framePasses_;
  if (outputs_.frameHashes != nullptr) {
    AppendHashLine(hashText_, Progress(), hm_.Refresh(), SurfaceHash(hm_.Surface()));
    if (hashText_.size() >= kFlushBytes) WriteOut(outputs_.frameHashes, hashText_);
  }
  ScriptTimeline::AfterFramePass();
}

void SimRun::BeforeAttractPoll() {
  ScriptTimeline::BeforeAttractPoll();
  if (onAttractPoll) onAttractPoll(hm_);
}

void SimRun::OnAttractLoop() {
  // The start values go in once, at the first attract loop, and before the base class hears of
  // that loop. Later loops find started_ set and leave the game's state alone.
  if (!started_ && script_.start) ApplyGameStart(*script_.start, game_);
  started_ = true;
  ScriptTimeline::OnAttractLoop();
}

void SimRun::OnGameStarted() {
  ScriptTimeline::OnGameStarted();
  // This asks the game's own count, not the timeline's, which may begin at a later number. So the
  // clock is set for the first game of this run and not again.
  if (script_.start && script_.start->ticks && game_.Progress().game == 1) {
    const uint64_t laterTick = *script_.start->ticks;
    hm_.SetClockTicks(laterTick);
    if (outputs_.sound != nullptr) outputs_.sound->GoOnAsFrom(hm_.Ticks(), laterTick);
    if (onClockSet) onClockSet(hm_.Ticks(), laterTick);
  }
  if (onGameStarted) onGameStarted();
}

Moment SimRun::Now() const {
  const RunProgress p = Progress();
  return Moment{hm_.Refresh(), p.game, p.wave, p.frame};
}

void SimRun::Perform(const FrameLine& entry) {
  Act(entry.line, entry.action, DescribePosition(entry.at));
}

// Stop and a failed Expect leave by an exception and skip the size check at the end; what they
// leave in dumpText_ is written by Run.
void SimRun::Act(int line, const Action& action, const std::string& where) {
  switch (action.kind) {
    case ActionKind::Hold:
      hm_.Hold(action.mask);
      break;
    case ActionKind::Key:
      hm_.Type(action.key);
      break;
    case ActionKind::DumpState:
      AppendStateDump(dumpText_, Now(), game_.state, game_.config, action.items);
      break;
    case ActionKind::DumpPixels:
      AppendPixelsDump(dumpText_, hm_.Surface(), action.x, action.y, action.w, action.h);
      break;
    case ActionKind::DumpPalette:
      AppendPaletteDump(dumpText_, hm_.Palette());
      break;
    case ActionKind::DumpScreen: {
      const auto existing = RegularFileNamed(action.file);
      const auto& kept = outputs_.protectedFiles;
      // Files are compared by FileId and not by the spelling of the path. A name that has no
      // regular file behind it yet cannot be one of the protected ones.
      if (existing && std::find(kept.begin(), kept.end(), *existing) != kept.end()) {
        throw RunFailure(line, "cannot write " + QuotedPath(action.file) +
                                   ": it is the script or another output of the run");
      }
      std::string error;
      if (!outputs_.screensAnywhere) {
        std::FILE* file = OpenInsideWorkingDirectory(action.file, &error);
        if (file == nullptr) {
          throw RunFailure(line, "will not write " + QuotedPath(action.file) + ": " + error);
        }
        if (!WriteIndexedPng(file, hm_.Surface(), hm_.Palette(), &error)) {
          throw RunFailure(line,
                           "cannot write " + QuotedPath(action.file) + ": " + Printable(error));
        }
        // This leaves the switch, so the write by path below is reached only when screenshots may
        // go anywhere.
        break;
      }
      if (!WriteIndexedPng(action.file, hm_.Surface(), hm_.Palette(), &error)) {
        throw RunFailure(line, "cannot write " + QuotedPath(action.file) + ": " + Printable(error));
      }
      break;
    }
    case ActionKind::Stop:
      // The line is noted before the throw because PowerCut carries nothing; Run learns the reason
      // from this field.
      stopLine_ = line;
      throw PowerCut{};
    case ActionKind::Expect: {
      const std::string wrong =
          CheckExpectations(action.expect, game_.state, game_.config, hm_.Surface());
      // An empty text means that every expectation on the line held, so a line with several of
      // them still counts as one checkpoint.
      if (wrong.empty()) {
        ++checkpointsHeld_;
        break;
      }
      // The first checkpoint that fails ends the run on the spot.
      failedLine_ = line;
      failure_ = CheckpointFailure(where, wrong);
      throw PowerCut{};
    }
  }
  if (dumpText_.size() >= kFlushBytes) FlushDumps();
}

void SimRun::FlushDumps() {
  WriteOut(outputs_.dumps, dumpText_);
}

void SimRun::FlushFmLog() {
  if (outputs_.fmLog != nullptr) WriteOut(outputs_.fmLog, fmText_);
}

}  // namespace rowfall::replay
