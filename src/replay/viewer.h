// Watching a recording, for the window and the page alike: a player of recordings over the
// replay library's player. The recording runs on the headless machine's time line, refresh for
// refresh as rowfall-sim runs it, and the platform shows each refresh's picture and plays its
// sound (ViewerScreen). The viewer pauses and resumes, steps one refresh at a time while
// paused, plays slower and faster (1/4x to 8x: several refreshes to a picture shown, or a
// picture shown for several of the display's refreshes), and goes back to the start, on to the
// next wave or game, or to any refresh. A jump runs the recording headless to the place, as fast
// as it goes (from the start again when the place lies behind), so what is shown after it is
// what a straight run shows there: the picture, the game and the chip's registers.
//
// The sound is heard only at 1x and while playing: at other speeds, while paused and during a
// jump the chip's writes are kept but not heard, and when the sound comes back the chip is
// given every register as the run has it and its counters as the run's stand there, so that
// it sounds as a straight run would. A game kept alone, heard from its start, goes on as the
// run it came from did: its sound is its clip's.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "machine/run_observers.h"
#include "replay/player.h"
#include "replay/script.h"

namespace rowfall::replay {

enum class ViewerControl : uint8_t {
  kTogglePause,
  kStep,  // one refresh on, and paused
  kSlower,
  kFaster,
  kToStart,
  kNextWave,
  kNextGame,
};

// The viewer's keys, as both platforms name them (a key's character, or "Home", "Pause"), with
// what they do in the words of the page's list and the window's hint.
struct ViewerKey {
  ViewerControl control;
  std::array<std::string_view, 3> keys;  // empty names are not keys
  std::string_view label;                // the keys as the hint and the lists show them
  std::string_view what;                 // what the control does
};

inline constexpr std::array<ViewerKey, 7> kViewerKeys{{
    {ViewerControl::kTogglePause, {"P", "Pause", ""}, "P", "pause and resume"},
    {ViewerControl::kStep, {".", "", ""}, ".", "one refresh on, paused"},
    {ViewerControl::kSlower, {"-", "[", ""}, "-", "slower (down to 1/4x)"},
    {ViewerControl::kFaster, {"+", "=", "]"}, "+", "faster (up to 8x)"},
    {ViewerControl::kToStart, {"Home", "", ""}, "HOME", "back to the start"},
    {ViewerControl::kNextWave, {"N", "", ""}, "N", "on to the next wave"},
    {ViewerControl::kNextGame, {"G", "", ""}, "G", "on to the next game"},
}};

// The control a key's name gives (letters in either case), or nullptr.
const ViewerKey* FindViewerKey(std::string_view name);

// A speed: how many refreshes run for each picture shown, and for how many of the display's
// refreshes each picture stands.
struct ViewerSpeed {
  int refreshesPerPicture;
  int periodsPerPicture;
  std::string_view name;  // "1/4X" ... "8X"
};
inline constexpr std::array<ViewerSpeed, 6> kViewerSpeeds{{
    {1, 4, "1/4X"},
    {1, 2, "1/2X"},
    {1, 1, "1X"},
    {2, 1, "2X"},
    {4, 1, "4X"},
    {8, 1, "8X"},
}};
inline constexpr size_t kNormalSpeed = 2;

// Where a recording's games and waves begin, and how long it runs: found by one headless run of
// it, as fast as it goes.
struct RecordingMark {
  uint64_t refresh;  // the first refresh that begins inside the game or wave
  int game;
  int wave;
  bool gameStart;
};
struct RecordingMap {
  std::vector<RecordingMark> marks;
  uint64_t refreshes = 0;  // the refreshes the recording's run begins
};
RecordingMap MapRecording(const Script& script);

// How a replay that was watched ended and what its checkpoints said, in the words both
// platforms use: "the program exited, as recorded; every checkpoint held (3)". For a failed
// checkpoint or a line that can never come, the player's failedLine() and failure() say it.
std::string WatchedEnd(const ScriptPlayer& player);

// The time of a refresh from the run's start, as "M:SS" (or "H:MM:SS" past the hour).
std::string ViewerTimeText(uint64_t refresh);

// What a platform does for the viewer. Every call may hand controls to the viewer
// (ReplayViewer::Control and the rest), which act once the call has returned.
class ViewerScreen {
 public:
  virtual ~ViewerScreen() = default;
  // Shows the machine's picture for `periods` of the display's refreshes, paced.
  virtual void Show(const HeadlessMachine& machine, int periods) = 0;
  // Paused: shows the picture and waits a moment for a control.
  virtual void WaitPaused(const HeadlessMachine& machine) = 0;
  // The sound goes on or off at `tick` of the run's clock, which starts again from 0 when the
  // run does (the sound is off between); a register write, while it is on, at its tick.
  virtual void SetHeard(bool heard, uint64_t tick) = 0;
  virtual void Hear(uint64_t tick, uint8_t reg, uint8_t value) = 0;
  // As the sound goes on, with the run's clock at `tick` (a kept game's start line included):
  // the chip's free-running counters are to stand where a chip that had sounded the run from
  // its start has them there (FmSynth::CountAsAfter of SampleOfTick(tick)), as a clip's have.
  virtual void HearFrom(uint64_t tick) { (void)tick; }
  // A game kept alone starts, heard: the run's own `tick` is `laterTick` of the run it came
  // from, and the chip passes over the samples between the two without a sound, as a clip's
  // does (FmLogRenderer::GoOnAsFrom), the sound going on with no gap.
  virtual void GoOnAsFrom(uint64_t tick, uint64_t laterTick) {
    (void)tick;
    (void)laterTick;
  }
};

class ReplayViewer {
 public:
  // `script` must outlive the viewer.
  ReplayViewer(const Script& script, RecordingMap map);
  ReplayViewer(Script&&, RecordingMap) = delete;
  ReplayViewer(const ReplayViewer&) = delete;
  ReplayViewer& operator=(const ReplayViewer&) = delete;
  ~ReplayViewer();

  // The controls, given at any time; they act at the refresh they are given in.
  void Control(ViewerControl control);
  // On to (or back to) refresh `refresh` of the run, from 1 to the recording's last.
  void JumpTo(uint64_t refresh);
  // Ends the replay as the player's Escape does.
  void Leave() { leave_ = true; }

  // Plays the recording through `screen` until it ends or is left.
  void Run(ViewerScreen& screen);
  // The player of the last run, which tells how it ended (after Run) and where it stands.
  const ScriptPlayer& Player() const { return *player_; }

  bool Paused() const { return paused_; }
  const ViewerSpeed& Speed() const { return kViewerSpeeds[speed_]; }
  // The refresh on the screen now, and where the program stands.
  uint64_t Refresh() const { return refresh_; }
  RunProgress Progress() const;
  // The game of the run in progress (null before the first), as the run has it now.
  const Game* CurrentGame() const { return game_.get(); }
  const RecordingMap& Map() const { return map_; }
  // The mark the platforms show over the picture: "REPLAY 1:23", then "GAME 1 WAVE 2" once a
  // game has begun, with the speed when it is not 1x, or PAUSED ("GAME 1 WAVE 2 \xB7 2X"; the
  // dot is the font's middle dot, byte 0xB7).
  std::vector<std::string> MarkLines() const;

  // The machine of the run in progress (null before the first): a test seam.
  const HeadlessMachine* RunMachine() const { return machine_.get(); }
  // The chip's registers as the run has written them (for a test of the sound after a jump).
  const std::array<uint8_t, 256>& Registers() const { return registers_; }
  // How often the run began again from the start, and how many jumps have landed (each begins
  // a new stretch of pictures, which the platform paces afresh).
  uint64_t Restarts() const { return restarts_; }
  uint64_t Jumps() const { return jumps_; }

 private:
  struct Restart {};
  void AtRefresh(uint64_t refresh);
  // After a call to the screen: a control that moves the run elsewhere acts now.
  void ActOnJumps();
  void SetHeard(bool heard);
  const RecordingMark* NextMark(bool gameStart) const;

  const Script& script_;
  RecordingMap map_;
  ViewerScreen* screen_ = nullptr;

  std::unique_ptr<HeadlessMachine> machine_;
  std::unique_ptr<ScriptPlayer> player_;
  std::unique_ptr<RunObserver> notes_;
  std::unique_ptr<RunObservers> events_;
  std::unique_ptr<Machine> parts_;
  std::unique_ptr<Game> game_;

  bool paused_ = false;
  bool stepOnce_ = false;
  size_t speed_ = kNormalSpeed;
  bool leave_ = false;
  bool restart_ = false;
  uint64_t target_ = 0;  // the refresh a jump runs on to; 0 for none
  uint64_t refresh_ = 0;
  int sinceShown_ = 0;  // refreshes run since the last picture shown
  bool heard_ = false;
  std::array<uint8_t, 256> registers_{};
  uint64_t restarts_ = 0;
  uint64_t jumps_ = 0;
};

}  // namespace rowfall::replay
