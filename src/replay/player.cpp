#include "replay/player.h"

#include <algorithm>
#include <span>

#include "replay/checkpoint.h"

namespace rowfall::replay {

ScriptPlayer::ScriptPlayer(const Script& script, Keyboard& keyboard, Clock& clock, Display& display)
    : ScriptTimeline(script.atFrame),
      script_(script),
      keyboard_(keyboard),
      clock_(clock),
      display_(display) {}

void ScriptPlayer::Watch(Game& game) {
  game_ = &game;
  Follow(game.Progress(), script_.start ? script_.start->game : 1);
}

void ScriptPlayer::OnAttractLoop() {
  // The machine's own clock times the pauses, so the start line's clock is not for it.
  if (!started_ && script_.start) ApplyGameStart(*script_.start, *game_);
  started_ = true;
  ScriptTimeline::OnAttractLoop();
}

void ScriptPlayer::EndHere(End end) {
  end_ = end;
  throw ReplayEnded{};
}

uint8_t ScriptPlayer::ReadShiftState() {
  // The machine's own reading keeps its window answering; what it says is the player's.
  static_cast<void>(keyboard_.ReadShiftState());
  return held_;
}

Key ScriptPlayer::PollKey() {
  if (keyboard_.PollKey().IsChar(kEscapeCode)) EndHere(End::kLeft);
  if (keys_.empty()) return Key::None();
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

ClockReading ScriptPlayer::ReadClock() {
  const ClockReading now = clock_.ReadClock();
  if (clockRead_) return now;
  // The first reading seeds the random numbers: the recorded one.
  clockRead_ = true;
  return script_.clock;
}

void ScriptPlayer::BeforeAttractPoll() {
  ScriptTimeline::BeforeAttractPoll();
  if (!keys_.empty()) return;
  // The attract loop waits for a key: only a line of its own can type one, since the
  // player's keys are dropped. Without one, nothing after it can ever come.
  if (NextToAct() == nullptr) EndHere(End::kRecordingOver);
  const FrameLine* stuck = LineThatCannotCome(&failure_);
  if (stuck == nullptr) return;
  failedLine_ = stuck->line;
  EndHere(End::kCannotGoOn);
}

void ScriptPlayer::Perform(const FrameLine& entry) {
  const Action& action = entry.action;
  switch (action.kind) {
    case ActionKind::Hold:
      held_ = action.mask;
      break;
    case ActionKind::Key:
      keys_.push_back(action.key);
      break;
    case ActionKind::Expect: {
      const std::string wrong = CheckExpectations(
          action.expect, game_->state, game_->config,
          std::span<const uint8_t, kScreenPixels>(display_.Pixels(), kScreenPixels));
      if (wrong.empty()) {
        ++checkpointsHeld_;
        break;
      }
      failedLine_ = entry.line;
      failure_ = CheckpointFailure(DescribePosition(entry.at), wrong);
      EndHere(End::kCheckpointFailed);
    }
    case ActionKind::Stop:
      EndHere(End::kStopped);
    case ActionKind::DumpState:
    case ActionKind::DumpPixels:
    case ActionKind::DumpPalette:
    case ActionKind::DumpScreen:
      // Dumps are rowfall-sim's; a replay only shows.
      break;
  }
}

int ScriptPlayer::checkpointsNotReached() const {
  const std::vector<int> unreached = UnreachedLines();
  return static_cast<int>(
      std::count_if(script_.atFrame.begin(), script_.atFrame.end(), [&](const FrameLine& entry) {
        return entry.action.kind == ActionKind::Expect &&
               std::binary_search(unreached.begin(), unreached.end(), entry.line);
      }));
}

std::string ScriptPlayer::Where() const {
  const RunProgress p = Progress();
  if (p.game == 0) return "the attract screen";
  return DescribePosition(FramePosition{p.game, p.wave, p.frame});
}

}  // namespace rowfall::replay
