/*
 * Runs a recording through the game on a headless machine, once at full speed to note where games
 * and waves begin, and again for a platform to show. While it is watched, the machine calls
 * AtRefresh as each refresh begins, and pausing, speed and jumps take effect there, inside the
 * running game. Controls only set fields, which AtRefresh and ActOnJumps read. Going back throws
 * Restart out of the game to the loop in Run, which builds a new machine, player and game and runs
 * on to target_.
 */
#include "replay/viewer.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <utility>

#include "machine/refresh.h"
#include "machine/run_observers.h"

namespace rowfall::replay {
namespace {

// A recording's run is bounded as rowfall-sim bounds one (about 40 hours of refreshes).
constexpr uint64_t kMostRefreshes = 10'000'000;

char Upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool SameName(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal reads as many characters of b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Upper(x) == Upper(y); });
}

// What the viewer's run hears of the program besides the player: a start line's clock set as
// its game starts, as the headless runner sets it (so that the game's pauses last as they did
// in the run), and, for the map, where each game and wave begins.
class RunNotes final : public RunObserver {
 public:
  using ClockSet = std::function<void(uint64_t tick, uint64_t laterTick)>;
  RunNotes(const Script& script, HeadlessMachine& machine, const ScriptPlayer& player,
           RecordingMap* map, ClockSet onClockSet = {})
      : script_(script),
        machine_(machine),
        player_(player),
        map_(map),
        onClockSet_(std::move(onClockSet)) {}
  void OnGameStarted() override {
    // Only the first game started in a run takes the start line's clock; clockSet_ keeps later
    // games from setting it back.
    if (script_.start && script_.start->ticks && !clockSet_) {
      clockSet_ = true;
      machine_.SetClockTicks(*script_.start->ticks);
      if (onClockSet_) onClockSet_(machine_.Ticks(), *script_.start->ticks);
    }
    Note(true);
  }
  void OnWaveStarted() override { Note(false); }

 private:
  void Note(bool gameStart) {
    if (map_ == nullptr) return;
    const RunProgress p = player_.Progress();
    // The current refresh has already begun, so the first one to begin inside the game or wave is
    // the next: a start during refresh 120 is marked 121.
    map_->marks.push_back(RecordingMark{machine_.Refresh() + 1, p.game, p.wave, gameStart});
  }
  const Script& script_;
  HeadlessMachine& machine_;
  const ScriptPlayer& player_;
  RecordingMap* map_;
  ClockSet onClockSet_;
  bool clockSet_ = false;
};

}  // namespace

const ViewerKey* FindViewerKey(std::string_view name) {
  if (name.empty()) return nullptr;
  for (const ViewerKey& key : kViewerKeys) {
    for (const std::string_view k : key.keys) {
      if (!k.empty() && SameName(k, name)) return &key;
    }
  }
  return nullptr;
}

RecordingMap MapRecording(const Script& script) {
  RecordingMap map;
  HeadlessMachine hm(script.clock);
  ScriptPlayer player(script, hm, hm, hm);
  RunNotes notes(script, hm, player, &map);
  RunObservers events{&player, &notes};
  Machine parts{hm, player, player, hm, &events};
  Game game(parts);
  player.Watch(game);
  hm.maxRefreshes = kMostRefreshes;
  // Nothing is heard: the writes need not be kept.
  hm.onFmWrite = [](const HeadlessMachine::FmRecord&) {};
  // However the run ends, by returning or by either exception, the marks noted so far and the
  // refresh count make up the map.
  try {
    game.RunProgram();
  } catch (const ReplayEnded&) {
  } catch (const PowerCut&) {
  }
  map.refreshes = hm.Refresh();
  return map;
}

std::string WatchedEnd(const ScriptPlayer& player) {
  using End = ScriptPlayer::End;
  std::string how;
  switch (player.end()) {
    case End::kExited:
      how = "the program exited, as recorded";
      break;
    case End::kStopped:
      how = "the recording ends at " + player.Where();
      break;
    case End::kRecordingOver:
      how = "the recording is over";
      break;
    case End::kLeft:
      how = "left at " + player.Where();
      break;
    case End::kCheckpointFailed:
      how = "a checkpoint failed at " + player.Where();
      break;
    case End::kCannotGoOn:
      how = "a line can never come, at " + player.Where();
      break;
  }
  const int held = player.checkpointsHeld(), missed = player.checkpointsNotReached();
  std::string checks;
  if (missed == 0) {
    checks = held == 0 ? "it has no checkpoints"
                       : "every checkpoint held (" + std::to_string(held) + ")";
  } else {
    // With 1 held and 2 missed this reads "1 checkpoint held, 2 not reached".
    checks = std::to_string(held) + " checkpoint" + (held == 1 ? "" : "s") + " held, " +
             std::to_string(missed) + " not reached";
  }
  return how + "; " + checks;
}

std::string ViewerTimeText(uint64_t refresh) {
  // Whole seconds since the run's start, in exact integers.
  const uint64_t seconds = refresh * 1000 / static_cast<uint64_t>(kRefreshMilliHz);
  char text[32];
  // 125 seconds give "2:05" and 3725 give "1:02:05"; the minutes are padded only when hours stand
  // before them.
  if (seconds >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu",
                  static_cast<unsigned long long>(seconds / 3600),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60));
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(seconds / 60),
                  static_cast<unsigned long long>(seconds % 60));
  }
  return text;
}

ReplayViewer::ReplayViewer(const Script& script, RecordingMap map)
    : script_(script), map_(std::move(map)) {}

ReplayViewer::~ReplayViewer() {
  // The game first: it holds the machine's parts.
  game_.reset();
}

void ReplayViewer::Control(ViewerControl control) {
  switch (control) {
    case ViewerControl::kTogglePause:
      paused_ = !paused_;
      break;
    case ViewerControl::kStep:
      // While playing, setting paused_ is enough, as the run then stops at the next refresh.
      // Already paused, it needs stepOnce_ to let one refresh through the wait.
      if (paused_) stepOnce_ = true;
      paused_ = true;
      break;
    case ViewerControl::kSlower:
      if (speed_ > 0) --speed_;
      sinceShown_ = 0;
      break;
    case ViewerControl::kFaster:
      // The speed stays at the table's last entry rather than wrapping round, and the count
      // towards the next picture starts afresh.
      if (speed_ + 1 < kViewerSpeeds.size()) ++speed_;
      sinceShown_ = 0;
      break;
    case ViewerControl::kToStart:
      restart_ = true;
      // Zero means no jump, so the new run plays from its first refresh instead of running on
      // unseen.
      target_ = 0;
      break;
    case ViewerControl::kNextWave:
    case ViewerControl::kNextGame:
      if (const RecordingMark* mark = NextMark(control == ViewerControl::kNextGame)) {
        JumpTo(mark->refresh);
      }
      break;
  }
}

void ReplayViewer::JumpTo(uint64_t refresh) {
  // At least 1, since a target_ of 0 means none, and at most the last refresh: asking for 500 of
  // 300 goes to 300.
  refresh = std::clamp<uint64_t>(refresh, 1, std::max<uint64_t>(map_.refreshes, 1));
  // The current refresh has already begun, so even a jump to that same one has to come round again
  // from the start.
  if (refresh <= refresh_) restart_ = true;
  target_ = refresh;
}

const RecordingMark* ReplayViewer::NextMark(bool gameStart) const {
  // The place a jump already heads for counts as where the run stands.
  const uint64_t from = std::max(refresh_, target_);
  for (const RecordingMark& mark : map_.marks) {
    // Marks stand in the order of the run, so the first match is the nearest. A search for a wave
    // also accepts a game's start.
    if (mark.refresh > from && (mark.gameStart || !gameStart)) return &mark;
  }
  return nullptr;
}

RunProgress ReplayViewer::Progress() const {
  // In the recording's numbering of the games (a kept game's start line names its own).
  return player_ != nullptr ? player_->Progress() : RunProgress{};
}

std::vector<std::string> ReplayViewer::MarkLines() const {
  std::vector<std::string> lines{"REPLAY " + ViewerTimeText(refresh_)};
  const RunProgress p = Progress();
  std::string second;
  if (p.game > 0) second = "GAME " + std::to_string(p.game) + " WAVE " + std::to_string(p.wave);
  const std::string_view how = paused_ ? "PAUSED" : speed_ != kNormalSpeed ? Speed().name : "";
  if (!how.empty()) second += (second.empty() ? "" : " \xB7 ") + std::string(how);
  if (!second.empty()) lines.push_back(second);
  return lines;
}

void ReplayViewer::SetHeard(bool heard) {
  if (heard == heard_) return;
  heard_ = heard;
  screen_->SetHeard(heard, machine_ != nullptr ? machine_->Ticks() : 0);
  if (!heard) return;
  // The chip missed the writes made meanwhile: it is given every register as the run has it,
  // and its counters as the run's stand here.
  screen_->HearFrom(machine_->ClockTicks());
  for (size_t reg = 0; reg < registers_.size(); ++reg) {
    screen_->Hear(machine_->Ticks(), static_cast<uint8_t>(reg), registers_[reg]);
  }
}

void ReplayViewer::Run(ViewerScreen& screen) {
  screen_ = &screen;
  for (;;) {
    restart_ = false;
    refresh_ = 0;
    sinceShown_ = 0;
    registers_.fill(0);
    // Done while the old machine still exists, so that the sound goes off at a tick of the old
    // run's clock.
    SetHeard(false);
    game_.reset();
    machine_ = std::make_unique<HeadlessMachine>(script_.clock);
    player_ = std::make_unique<ScriptPlayer>(script_, *machine_, *machine_, *machine_);
    notes_ = std::make_unique<RunNotes>(script_, *machine_, *player_, nullptr,
                                        [this](uint64_t tick, uint64_t laterTick) {
                                          // While the sound is off nothing is passed on: when it
                                          // returns, HearFrom is given ClockTicks, which takes in
                                          // the start line's clock.
                                          if (heard_) screen_->GoOnAsFrom(tick, laterTick);
                                        });
    events_ = std::make_unique<RunObservers>(
        std::initializer_list<RunObserver*>{player_.get(), notes_.get()});
    parts_ =
        std::make_unique<Machine>(Machine{*machine_, *player_, *player_, *machine_, events_.get()});
    game_ = std::make_unique<Game>(*parts_);
    player_->Watch(*game_);
    machine_->maxRefreshes = kMostRefreshes;
    machine_->onRefreshBegin = [this](uint64_t refresh) { AtRefresh(refresh); };
    machine_->onFmWrite = [this](const HeadlessMachine::FmRecord& r) {
      // Kept whether heard or not, because SetHeard sends these values to the chip when the sound
      // comes back.
      registers_[r.reg] = r.value;
      if (heard_) screen_->Hear(r.tick, r.reg, r.value);
    };
    try {
      game_->RunProgram();
      // Reached only when RunProgram returns by itself; an end by exception passes it by.
      player_->ProgramExited();
    } catch (const Restart&) {
      ++restarts_;
      // A return to the start has no target for AtRefresh to land on, so its landing is counted
      // here; other jumps are counted there.
      if (target_ == 0) ++jumps_;
      continue;
    } catch (const ReplayEnded&) {
    } catch (const PowerCut&) {
      // The bound of a run: as far as a recording can be watched.
    }
    SetHeard(false);
    return;
  }
}

void ReplayViewer::ActOnJumps() {
  if (leave_) player_->Leave();
  // Unwinds the game from within the refresh callback. Run clears restart_ for the new run but
  // leaves target_, so a jump back still knows where to land.
  if (restart_) throw Restart{};
}

void ReplayViewer::AtRefresh(uint64_t refresh) {
  refresh_ = refresh;
  ActOnJumps();
  if (target_ != 0) {
    // A jump runs on unseen and unheard.
    SetHeard(false);
    if (refresh < target_) return;
    // Having landed, this refresh goes on as an ordinary one: a run that was paused before the
    // jump waits here, still paused.
    target_ = 0;
    sinceShown_ = 0;
    ++jumps_;
  }
  while (paused_) {
    // Returning lets the game run one refresh; paused_ is still set, so the next call waits again
    // and shows the new picture.
    if (stepOnce_) {
      stepOnce_ = false;
      return;
    }
    SetHeard(false);
    screen_->WaitPaused(*machine_);
    ActOnJumps();
    // A jump ahead needs no restart: the game is let go, and the next call runs it on towards the
    // target.
    if (target_ != 0) return;
  }
  SetHeard(speed_ == kNormalSpeed);
  const ViewerSpeed& speed = Speed();
  // At 4X three refreshes return here and the fourth is shown; at 1/4X each one is shown, for four
  // of the display's periods.
  if (++sinceShown_ < speed.refreshesPerPicture) return;
  sinceShown_ = 0;
  screen_->Show(*machine_, speed.periodsPerPicture);
  // Controls given during Show that leave or restart act before the game runs any further.
  ActOnJumps();
}

}  // namespace rowfall::replay
