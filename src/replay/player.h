// Replaying a script on a machine with a real keyboard and clock (the window): the script's
// held keys and typed keys stand in for the player's, its clock line seeds the random numbers,
// and the pauses last as long as the machine's own clock says. The player's keys are read and
// dropped, but Escape (or the window closed) leaves the replay. Checkpoints are checked on the
// way; the first that fails ends the replay.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "game/game.h"
#include "machine/machine.h"
#include "replay/script.h"
#include "replay/timeline.h"

namespace rowfall::replay {

// Thrown out of the program to end a replay on the spot: at a stop, a failed checkpoint, the
// end of the recording, or when the player leaves.
struct ReplayEnded {};

class ScriptPlayer final : public Keyboard, public Clock, public ScriptTimeline {
 public:
  enum class End {
    kExited,            // the program exited, as it did when recorded
    kStopped,           // at a stop line: where a killed game's recording ends
    kRecordingOver,     // no line is left and the attract loop waits for a key
    kCannotGoOn,        // a line waits for a place that can never come: see failure()
    kLeft,              // the player pressed Escape or closed the window
    kCheckpointFailed,  // see failure()
  };

  // `script` must outlive the player. The machine's keyboard and clock are read through it,
  // and its display's surface is what the checkpoints hash.
  ScriptPlayer(const Script& script, Keyboard& keyboard, Clock& clock, Display& display);

  // The game whose state the checkpoints read, and which a start line's values are set in;
  // set before the program runs.
  void Watch(Game& game);

  uint8_t ReadShiftState() override;
  Key PollKey() override;
  ClockReading ReadClock() override;
  void BeforeAttractPoll() override;
  void OnAttractLoop() override;

  // After the run (RunProgram returned, or ReplayEnded was caught): how it ended.
  End end() const { return end_; }
  int checkpointsHeld() const { return checkpointsHeld_; }
  int checkpointsNotReached() const;
  // kCheckpointFailed: the checkpoint's line and what it found; kCannotGoOn: the line that
  // waits, and for what.
  int failedLine() const { return failedLine_; }
  const std::string& failure() const { return failure_; }
  // The place where the replay ended, as a script names it.
  std::string Where() const;

  // Marks the run as over when the program returned by itself.
  void ProgramExited() { end_ = End::kExited; }
  // Ends the replay on the spot, as the player's Escape does.
  [[noreturn]] void Leave() { EndHere(End::kLeft); }

 protected:
  void Perform(const FrameLine& entry) override;

 private:
  [[noreturn]] void EndHere(End end);

  const Script& script_;
  Keyboard& keyboard_;
  Clock& clock_;
  Display& display_;
  Game* game_ = nullptr;
  bool started_ = false;  // the start line has been applied

  uint8_t held_ = 0;
  std::deque<Key> keys_;
  bool clockRead_ = false;
  End end_ = End::kExited;
  int checkpointsHeld_ = 0;
  int failedLine_ = 0;
  std::string failure_;
};

}  // namespace rowfall::replay
