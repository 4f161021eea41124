// src/platform/sdl/ (library rowfall_sdl and the program rowfall): the game at the desktop
// through SDL. Includes the core, chip/, look/, png/, files/, platform/shared/, replay/,
// scores/ and video/; nothing below includes it. Its wings, each with a README.md of what it
// holds, what it may include and which thread runs it: input/ and present/ at the bottom,
// config/ on them, timing/ on config/, sound/ on timing/, window/ on config/, input/ and
// present/; the program's glue here at the top joins them all.
//
// The machine the game runs on at the desktop: the window for the VGA's surface and palette,
// the steady clock for its retrace, the keyboard and controllers for the BIOS keys, the
// real-time clock for DOS's time of day, and SDL's audio for the FM chip.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "headless/headless_machine.h"
#include "look/indexed_picture.h"
#include "machine/machine.h"
#include "machine/run_observers.h"
#include "platform/sdl/config/settings.h"
#include "platform/sdl/input/key_translation.h"
#include "platform/sdl/input/sdl_input.h"
#include "platform/sdl/timing/entry_zero_timeline.h"
#include "platform/sdl/timing/local_clock.h"
#include "platform/sdl/timing/retrace_pacer.h"
#include "platform/sdl/timing/timing_log.h"
#include "platform/sdl/window/game_window.h"
#include "platform/sdl/window/overlay.h"
#include "replay/viewer.h"

namespace rowfall {

class SdlAudio;

// The window's title: "Rowfall", or "Rowfall \u2014 replay of NAME" while the recording NAME
// is shown, with "paused" and "muted" after a dash while they hold.
std::string WindowTitle(bool paused, bool muted, std::string_view replayName = {});

// The platform's own keys act here: P (or Pause) pauses and resumes, M mutes (saying so a
// moment over the picture, and in the title while muted), F11 switches to the full screen and
// back, F12 saves a screenshot. While paused the machine stands inside whichever call the game
// made: no frame pass runs, the time of day the game reads stands still, the sound fades out,
// and the picture stays, dimmed, with the keys to resume or quit drawn over it; in the pause
// P or Pause resumes, H shows the table of best scores, Escape quits and no other key does
// anything. H shows the table the same way from play, and any key closes it, back to where H
// was pressed. Losing the focus pauses too (unless the settings say not to), and only P
// resumes. On the attract screen a
// hint of the keys is drawn over the picture's lower part. Both are drawn on a copy of the surface
// and palette, never on the game's own.
class SdlMachine final : public Display,
                         public Keyboard,
                         public Clock,
                         public FmPort,
                         public RunObserver {
 public:
  // Opens the window; nullptr and a reason in `error` if it cannot. SDL must have been
  // started (SdlLibrary). Register writes go to `audio`, or nowhere when it is null.
  static std::unique_ptr<SdlMachine> Open(SdlAudio* audio, const Settings& settings,
                                          std::string* error);
  ~SdlMachine() override;
  SdlMachine(const SdlMachine&) = delete;
  SdlMachine& operator=(const SdlMachine&) = delete;

  Machine AsMachine() { return Machine{*this, *this, *this, *this, &Events()}; }
  // What the program must be given as its observer: the machine itself first (the hint
  // follows the attract loop), then every listener added, each told of every event in turn.
  RunObserver& Events() { return events_; }
  // A listener (a recorder, a replay) told of every event after the machine and the
  // listeners added before it.
  void AddListener(RunObserver* listener) { events_.Add(listener); }

  // Display.
  void SetGraphicsMode() override;
  uint8_t* Pixels() override { return surface_.data(); }
  void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) override;
  void WaitRetrace() override;
  // Keyboard.
  uint8_t ReadShiftState() override;
  Key PollKey() override;
  // Clock.
  ClockReading ReadClock() override;
  // FM port.
  void WriteRegister(uint8_t reg, uint8_t value) override;
  // Run observer: the machine's own part of Events().
  void OnAttractLoop() override;
  void OnGameStarted() override;
  void BeforeFramePass() override;

  // The best scores, for the hint's "BEST N" and the table that H shows.
  void SetBestScoresTable(BestScoresTable table) { bestScores_ = std::move(table); }
  // Test seams from here to the end of the public part, for the tests alone (some read from
  // another thread); CurrentOverlay is the machine's own too.
  // True while the table of best scores is shown (the game stands still as in a pause).
  bool ShowingScores() const { return showingScores_; }

  // Showing a recording through `viewer` (replay_screen.h) instead of running the game: the
  // title names the recording, the viewer's keys (replay/viewer.h) go to the viewer, and
  // Escape, the window closed or a signal leave it; the focus never pauses it and H is not
  // the viewer's. The overlay draws the replay's mark, and on the attract screen the viewer's
  // hint instead of the game's and its best score.
  void WatchRecording(const std::string& name, replay::ReplayViewer& viewer);
  // The recording's picture now: its surface and palette become the window's.
  void TakePicture(const HeadlessMachine& machine);
  // What the overlay shows of the viewer: the mark's lines, the viewer's pause and whether its
  // panel stands (until the first step), and whether the run stands on the attract screen.
  void SetReplayView(std::vector<std::string> mark, bool paused, bool panel, bool attract);
  // The sound stands still (the chip's writes queue up) while held.
  void HoldSound(bool held);
  // From now on the chip's counters stand where a run's from its start do after `samples`
  // chip samples (SdlAudio::CountAsAfter); the chip passes over `samples` samples without a
  // sound (SdlAudio::PassOver).
  void CountSoundAsAfter(uint64_t samples);
  void PassSoundOver(uint64_t samples);
  // The next retrace wait shows its picture and counts the refreshes afresh from then: after a
  // jump of the recording shown, whose time is no lateness of the pictures.
  void RestartPacing() { pacer_.Restart(); }

  bool Paused() const { return inPause_; }
  // How often the machine has stood in a pause, and the frame passes the game has begun.
  uint64_t Pauses() const { return pauses_; }
  uint64_t FramePasses() const { return framePasses_; }
  // What is drawn over the picture now.
  Overlay CurrentOverlay() const;
  // The window's title as it stands (for tests).
  std::string Title() const;
  // Whether the window is on the desktop, as SDL has it: from the first call after a request
  // to quit (Escape, a controller's Back, the window closed, a signal) it is not.
  bool WindowShown() const;

  // Shows the picture now being scanned if the surface or the palette has changed since the
  // last one shown, or the window needs drawing again; true if it showed one.
  bool PresentIfChanged();
  uint64_t Retraces() const { return retraces_; }
  uint64_t Presentations() const { return presentations_; }
  // Retrace waits that found the next picture already begun and showed nothing.
  uint64_t SkippedPictures() const { return skippedPictures_; }
  // The last picture shown.
  const IndexedPicture& LastPicture() const { return shown_; }
  // How often the retrace waits gave up lost time after a stall.
  uint64_t Resyncs() const { return pacer_.Resyncs(); }
  // Runs inside every picture shown, where a driver that blocks or a stop of the process
  // would stand (for tests).
  void SetInsidePresent(std::function<void()> hook) { insidePresent_ = std::move(hook); }

 private:
  SdlMachine(std::unique_ptr<GameWindow> video, SdlAudio* audio, const Settings& settings);

  void PumpEvents(int64_t nowNs);
  // Closes the window once the player has asked to quit.
  void CloseWhenLeaving();
  void PumpEventsIfStale(int64_t nowNs);
  void Dispatch(const SDL_Event& event);
  void ActOn(KeyPress::Kind request);
  // A key of the viewer's while a recording is shown: true if it was the viewer's.
  bool TakeViewerKey(const SDL_KeyboardEvent& key);
  // Stands still until the player resumes or asks to quit.
  void RunPaused();
  // F12: the surface through the palette as it stands, into the pictures folder.
  void TakeScreenshot();
  // When the picture the beam is drawing at `nowNs` began: pictures go on while the game
  // stands in a pause and calls no retrace wait.
  int64_t PictureStartAt(int64_t nowNs) const;
  bool Present(int64_t pictureStartNs);
  void ShowTitle();

  std::unique_ptr<GameWindow> video_;
  SdlInput input_;
  SdlAudio* audio_;
  Settings settings_;
  RunObservers events_{this};
  replay::ReplayViewer* viewer_ = nullptr;
  std::string replayName_;
  std::vector<std::string> replayMark_;
  bool replayPaused_ = false;
  bool replayPanel_ = false;
  bool replayAttract_ = false;
  // The attract screen's hint, from the keys bound.
  std::vector<std::string> hintLines_;
  std::function<void()> insidePresent_;

  bool muted_ = false;
  bool pauseWanted_ = false;
  // H asks for the table of best scores: a pause that shows it, which any key ends.
  bool scoresWanted_ = false;
  std::atomic<bool> showingScores_{false};
  // The table shown was asked for in a pause, which it goes back to.
  bool scoresFromPause_ = false;
  // The mark of the last key of the window's own, and until when it shows.
  std::string_view mark_;
  int64_t markUntilNs_ = 0;
  BestScoresTable bestScores_;
  // Read by tests from another thread.
  std::atomic<bool> inPause_{false};
  bool inAttractLoop_ = false;
  // Minimised or hidden: nothing is presented.
  bool hidden_ = false;
  PausedTime pausedTime_;
  uint64_t pauses_ = 0;
  std::atomic<uint64_t> framePasses_{0};
  RetracePacer pacer_;
  std::unique_ptr<TimingLog> timingLog_;
  EntryZeroTimeline entryZero_;

  std::array<uint8_t, kScreenPixels> surface_{};
  DacPalette palette_{};
  // The colour last loaded into entry 0.
  DacColour entryZeroNow_{};
  // The picture to show: the game's surface and palette with the overlay drawn on copies.
  IndexedPicture composed_;

  // What the window shows now, to tell whether a new picture would differ.
  bool shownAny_ = false;
  IndexedPicture shown_;

  int64_t pictureStartNs_ = 0;
  uint64_t retraces_ = 0;
  uint64_t presentations_ = 0;
  uint64_t skippedPictures_ = 0;
  // How long the last retrace wait spent showing its picture.
  int64_t presentingNs_ = 0;
  int64_t lastPumpNs_ = 0;
  int64_t lastPresentCheckNs_ = 0;
  int64_t lastClockReadNs_ = 0;
  uint64_t retracesAtLastClockRead_ = 0;
};

}  // namespace rowfall
