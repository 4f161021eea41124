// The lines of a script that the program's own events place (frame passes, pauses, the attract
// loop and its polls, a game's end), played as the program reaches their places. Shared by
// every machine that replays a script (the headless runner, the window) and by the recorder,
// which names the same places.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "game/game.h"
#include "machine/machine.h"
#include "replay/script.h"

namespace rowfall::replay {

// Follows the program's events and says where it stands, in a script's terms.
class PlaceTracker : public RunObserver {
 public:
  // The program whose events arrive here; set before it runs. Its first game is `firstGame`
  // of the run a script names (a game replayed alone from its start line).
  void Follow(const RunProgress& progress, int firstGame = 1) {
    progress_ = &progress;
    gamesBefore_ = firstGame - 1;
  }
  // The program's progress, its games counted as the script counts them.
  RunProgress Progress() const;

  void OnWaveStarted() override;
  void BeforeFramePass() override;
  void AfterFramePass() override;
  void OnAttractLoop() override;
  void BeforeAttractPoll() override;
  void OnPause() override;
  void AfterPause() override;

  // Where the program stands now: where a key it takes belongs, or the shift state it reads.
  // In a pause, that pause; once a pause inside a pass has ended, the pause's end; in the
  // attract loop, the loop or its last poll.
  FramePosition Here() const;

 private:
  enum class Span { Opening, Pass, AfterPasses };

  const RunProgress* progress_ = nullptr;
  int gamesBefore_ = 0;
  Span span_ = Span::Opening;
  int pauses_ = 0;  // pauses in the span so far
  bool inPause_ = false;
  int attractLoops_ = 0;
  int polls_ = 0;
};

class ScriptTimeline : public PlaceTracker {
 public:
  explicit ScriptTimeline(const std::vector<FrameLine>& lines) : lines_(lines) {}
  ScriptTimeline(const ScriptTimeline&) = delete;
  ScriptTimeline& operator=(const ScriptTimeline&) = delete;

  // A frame pass: keys and held keys act before it, everything else once it has ended.
  void BeforeFramePass() override;
  void AfterFramePass() override;
  // The other places: every action acts as the program arrives.
  void OnAttractLoop() override;
  void BeforeAttractPoll() override;
  void OnPause() override;
  void AfterPause() override;
  void OnGameEnded() override;

  // The lines that have not acted, in script order: at the end of a run, those whose place
  // never came (the keys of a pass the run ended in have acted).
  std::vector<int> UnreachedLines() const;
  // True once every line has acted or been passed by.
  bool Finished() const;
  // The first line still to act, at the place the program stands or later; nullptr when none
  // is left.
  const FrameLine* NextToAct() const;
  // At an attract poll with no key waiting, where only a line of this attract loop can type
  // the key that starts a game: the first line still to act when it lies beyond the loop, so
  // that its place can never come, with why in *why; nullptr when none is left or the next one
  // belongs to the loop.
  const FrameLine* LineThatCannotCome(std::string* why) const;

 protected:
  // Does what one line says, as its place is reached.
  virtual void Perform(const FrameLine& entry) = 0;

 private:
  enum class Stage { BeforePass, AfterPass, At };

  void Arrive(const FramePosition& here, Stage stage);
  // Moves on to the span of time `here` lies in: lines of earlier spans that have not acted
  // never will (a wave that ended early, a pause that never came).
  void EnterSpan(const FramePosition& here);

  const std::vector<FrameLine>& lines_;
  bool inSpan_ = false;
  FramePosition span_;
  size_t spanBegin_ = 0;  // the lines of the span: spanBegin_ to spanEnd_
  size_t spanEnd_ = 0;
  std::vector<bool> acted_;  // for each line of the span
  std::vector<int> skipped_;
};

}  // namespace rowfall::replay
