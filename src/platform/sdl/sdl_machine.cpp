#include "platform/sdl/sdl_machine.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sound/sdl_audio.h"
#include "platform/sdl/timing/local_clock.h"
#include "platform/sdl/timing/monotonic_time.h"
#include "platform/sdl/window/screenshot.h"
#include "png/rgba_png.h"
#include "replay/messages.h"

namespace rowfall {
namespace {

constexpr int64_t kMicrosecondNs = 1'000;
constexpr int64_t kMillisecondNs = 1'000'000;

// The retrace wait sleeps until this close to the deadline, then spins: a sleep wakes a
// little late, a spin does not. Absolute-time sleeps with a tight timer slack wake well
// within this on an idle machine; the spin keeps the wake-ups within a small fraction of a
// millisecond of the deadline, for under 1 % of a core.
constexpr int64_t kSpinNs = 100 * kMicrosecondNs;
// Events are fetched at least this often while the game polls keys or the clock.
constexpr int64_t kPumpIntervalNs = 1 * kMillisecondNs;
// A pause asks the clock over and over with no retrace in between. Two readings this close
// together mean the game is standing in such a loop, and the machine sleeps a little in each
// reading: the pause still ends within a millisecond of its time, without burning a core.
constexpr int64_t kBusyPollGapNs = 2 * kMillisecondNs;
constexpr int64_t kBusyPollSleepNs = 500 * kMicrosecondNs;
// A paused machine waits for events, and looks for a quit signal this often.
constexpr int kPausedWaitMs = 100;

void SleepFor(int64_t ns) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace

std::string WindowTitle(bool paused, bool muted, std::string_view replayName) {
  std::string title = "Rowfall";
  if (!replayName.empty()) title += " \xE2\x80\x94 replay of " + std::string(replayName);
  if (paused || muted) title += " \xE2\x80\x94 ";
  if (paused) title += "paused";
  if (paused && muted) title += ", ";
  if (muted) title += "muted";
  return title;
}

std::unique_ptr<SdlMachine> SdlMachine::Open(SdlAudio* audio, const Settings& settings,
                                             std::string* error) {
  std::unique_ptr<GameWindow> video = GameWindow::Open(settings, error);
  if (video == nullptr) return nullptr;
  return std::unique_ptr<SdlMachine>(new SdlMachine(std::move(video), audio, settings));
}

SdlMachine::SdlMachine(std::unique_ptr<GameWindow> video, SdlAudio* audio, const Settings& settings)
    : video_(std::move(video)),
      audio_(audio),
      settings_(settings),
      hintLines_(HintLines(settings.bindings)),
      muted_(settings.mute) {
  input_.SetBindings(settings.bindings);
  if (audio_ != nullptr) audio_->SetGain(GainForVolume(settings_.volume, muted_));
  TightenTimerSlack();
  timingLog_ = TimingLog::FromEnvironment();
  if (timingLog_ != nullptr) timingLog_->SetPresenter(video_->Presenter().Name());
  const int64_t now = MonotonicNs();
  pictureStartNs_ = now;
  lastPumpNs_ = now;
  SetGraphicsMode();
  ShowTitle();
}

void SdlMachine::ShowTitle() {
  const bool paused = viewer_ != nullptr ? replayPaused_ : inPause_.load();
  video_->SetTitle(WindowTitle(paused, muted_, replayName_).c_str());
}

std::string SdlMachine::Title() const {
  return SDL_GetWindowTitle(video_->Window());
}

SdlMachine::~SdlMachine() {
  if (timingLog_ != nullptr) {
    std::string error;
    if (!timingLog_->Write(&error))
      std::fprintf(stderr, "rowfall: timing log: %s\n", error.c_str());
  }
}

void SdlMachine::SetGraphicsMode() {
  surface_.fill(0);
  palette_.fill(DacColour{});
  entryZero_.Reset(DacColour{});
  entryZeroNow_ = DacColour{};
}

void SdlMachine::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // The DAC keeps six bits of each component.
  const DacColour colour{static_cast<uint8_t>(red & 0x3F), static_cast<uint8_t>(green & 0x3F),
                         static_cast<uint8_t>(blue & 0x3F)};
  if (index == 0) {
    entryZero_.Record(MonotonicNs(), colour);
    entryZeroNow_ = colour;
  } else {
    palette_[index] = colour;
  }
}

void SdlMachine::WaitRetrace() {
  // The frame's work is done: what it drew and the colours entry 0 took on the way make the
  // picture now being scanned. It is shown before waiting, so the wait hides its cost, and
  // only while the next picture has not begun: a late frame gives up its picture, so that
  // showing pictures never slows the game.
  PumpEvents(MonotonicNs());
  const Retrace next = pacer_.Next(MonotonicNs(), presentingNs_);
  presentingNs_ = 0;
  if (next.showPicture) {
    const int64_t presentStart = MonotonicNs();
    Present(pictureStartNs_);
    lastPresentCheckNs_ = MonotonicNs();
    presentingNs_ = lastPresentCheckNs_ - presentStart;
  } else {
    ++skippedPictures_;
  }
  SleepUntilMonotonic(next.deadlineNs, kSpinNs);
  if (timingLog_ != nullptr) {
    timingLog_->Retrace(next.deadlineNs, MonotonicNs(), next.showPicture, next.resynced);
  }
  pictureStartNs_ = next.deadlineNs;
  entryZero_.BeginPicture(next.deadlineNs);
  ++retraces_;
}

uint8_t SdlMachine::ReadShiftState() {
  PumpEventsIfStale(MonotonicNs());
  return input_.ShiftState();
}

Key SdlMachine::PollKey() {
  PumpEventsIfStale(MonotonicNs());
  return input_.PollKey();
}

ClockReading SdlMachine::ReadClock() {
  int64_t now = MonotonicNs();
  if (retraces_ == retracesAtLastClockRead_ && now - lastClockReadNs_ < kBusyPollGapNs) {
    SleepFor(kBusyPollSleepNs);
    now = MonotonicNs();
  }
  lastClockReadNs_ = now;
  retracesAtLastClockRead_ = retraces_;
  PumpEventsIfStale(now);
  // The picture stands still in a pause, but what was drawn just before it (a letter of the
  // typed "GAME OVER") must appear now, not when the pause ends.
  if (now - lastPresentCheckNs_ >= kRefreshPeriodNs) {
    lastPresentCheckNs_ = now;
    Present(PictureStartAt(now));
  }
  return LocalClockReadingAt(RealtimeNs() - pausedTime_.LeftOutNs(MonotonicNs()));
}

void SdlMachine::WriteRegister(uint8_t reg, uint8_t value) {
  if (audio_ != nullptr) audio_->Write(reg, value);
}

void SdlMachine::OnAttractLoop() {
  inAttractLoop_ = true;
}

void SdlMachine::OnGameStarted() {
  inAttractLoop_ = false;
}

void SdlMachine::BeforeFramePass() {
  ++framePasses_;
}

Overlay SdlMachine::CurrentOverlay() const {
  const std::string_view mark = MonotonicNs() < markUntilNs_ ? mark_ : std::string_view();
  if (viewer_ != nullptr) {
    Overlay overlay;
    overlay.hint = settings_.hints && replayAttract_;
    overlay.replayMark = &replayMark_;
    overlay.replayPaused = replayPanel_;
    overlay.mark = mark;
    return overlay;
  }
  return Overlay{inPause_ && !showingScores_, settings_.hints && inAttractLoop_,
                 inPause_ && showingScores_, &bestScores_, mark};
}

void SdlMachine::WatchRecording(const std::string& name, replay::ReplayViewer& viewer) {
  viewer_ = &viewer;
  hintLines_ = ReplayHintLines();
  replayName_ = name;
  ShowTitle();
}

void SdlMachine::TakePicture(const HeadlessMachine& machine) {
  std::memcpy(surface_.data(), machine.Surface().data(), kScreenPixels);
  const auto& palette = machine.Palette();
  for (size_t i = 0; i < palette.size(); ++i) {
    const DacColour colour{static_cast<uint8_t>(palette[i][0] & 0x3F),
                           static_cast<uint8_t>(palette[i][1] & 0x3F),
                           static_cast<uint8_t>(palette[i][2] & 0x3F)};
    if (colour != (i == 0 ? entryZeroNow_ : palette_[i])) {
      SetPaletteEntry(static_cast<uint8_t>(i), colour.red, colour.green, colour.blue);
    }
  }
}

void SdlMachine::SetReplayView(std::vector<std::string> mark, bool paused, bool panel,
                               bool attract) {
  replayMark_ = std::move(mark);
  replayPanel_ = panel;
  replayAttract_ = attract;
  if (paused == replayPaused_) return;
  replayPaused_ = paused;
  ShowTitle();
}

void SdlMachine::HoldSound(bool held) {
  if (audio_ == nullptr) return;
  if (held) {
    audio_->Pause();
  } else {
    audio_->Resume();
  }
}

void SdlMachine::CountSoundAsAfter(uint64_t samples) {
  if (audio_ != nullptr) audio_->CountAsAfter(samples);
}

void SdlMachine::PassSoundOver(uint64_t samples) {
  if (audio_ != nullptr) audio_->PassOver(samples);
}

bool SdlMachine::TakeViewerKey(const SDL_KeyboardEvent& key) {
  if (key.keysym.sym == SDLK_ESCAPE) {
    // Left as the game is: the window goes at once.
    input_.RequestQuit();
    return true;
  }
  const replay::ViewerKey* control = replay::FindViewerKey(SDL_GetKeyName(key.keysym.sym));
  if (control == nullptr) return false;
  // Held down, only a step goes on by itself.
  if (key.repeat == 0 || control->control == replay::ViewerControl::kStep) {
    viewer_->Control(control->control);
  }
  return true;
}

bool SdlMachine::PresentIfChanged() {
  return Present(PictureStartAt(MonotonicNs()));
}

int64_t SdlMachine::PictureStartAt(int64_t nowNs) const {
  if (nowNs <= pictureStartNs_) return pictureStartNs_;
  return pictureStartNs_ + (nowNs - pictureStartNs_) / kRefreshPeriodNs * kRefreshPeriodNs;
}

bool SdlMachine::Present(int64_t pictureStartNs) {
  if (hidden_ || video_->Closed()) return false;
  composed_.pixels = surface_;
  composed_.palette = palette_;
  entryZero_.ShadeRows(pictureStartNs, composed_.entryZeroByRow);
  ComposeOverlay(CurrentOverlay(), composed_, hintLines_);
  // Entry 0 of the palette is never used: the rows carry its colour.
  const bool changed =
      !shownAny_ || composed_.entryZeroByRow != shown_.entryZeroByRow ||
      !std::equal(composed_.palette.begin() + 1, composed_.palette.end(),
                  shown_.palette.begin() + 1) ||
      std::memcmp(composed_.pixels.data(), shown_.pixels.data(), kScreenPixels) != 0;
  if (!changed && !video_->NeedsRepaint()) return false;
  if (changed) {
    shownAny_ = true;
    shown_ = composed_;
  }
  video_->Show(shown_);
  if (insidePresent_) insidePresent_();
  ++presentations_;
  if (timingLog_ != nullptr) timingLog_->Presented(MonotonicNs());
  return true;
}

void SdlMachine::PumpEventsIfStale(int64_t nowNs) {
  if (nowNs - lastPumpNs_ >= kPumpIntervalNs) PumpEvents(nowNs);
}

void SdlMachine::PumpEvents(int64_t nowNs) {
  lastPumpNs_ = nowNs;
  if (TakeQuitSignal()) input_.RequestQuit();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) Dispatch(event);
  CloseWhenLeaving();
  if (viewer_ != nullptr && input_.QuitRequested()) viewer_->Leave();
  if (pauseWanted_ && !inPause_) RunPaused();
}

void SdlMachine::CloseWhenLeaving() {
  // The first thing of leaving: the player sees the window go at the key, and the game's exit
  // (its kept game proved and entered, the recording's last lines, the sound's close, the
  // window's place kept) follows unseen.
  if (input_.QuitRequested() && !video_->Closed()) video_->Close();
}

bool SdlMachine::WindowShown() const {
  return (SDL_GetWindowFlags(video_->Window()) & SDL_WINDOW_SHOWN) != 0;
}

void SdlMachine::Dispatch(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT:
      video_->HandleWindowEvent(event.window);
      input_.HandleEvent(event);
      switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
          hidden_ = true;
          break;
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
          hidden_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // A recording shown never pauses by itself.
          if (settings_.focusPause && viewer_ == nullptr) pauseWanted_ = true;
          break;
        default:
          break;
      }
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      video_->HandleRenderReset(event.type == SDL_RENDER_DEVICE_RESET);
      break;
    case SDL_KEYDOWN:
      if (viewer_ != nullptr && TakeViewerKey(event.key)) break;
      [[fallthrough]];
    case SDL_CONTROLLERBUTTONDOWN:
      // Any key closes the table, and goes no further: the pause's input takes the text the
      // key types, and Escape only closes it. A table opened from the pause goes back to it.
      if (showingScores_ && (event.type != SDL_KEYDOWN || event.key.repeat == 0)) {
        if (scoresFromPause_) {
          showingScores_ = scoresFromPause_ = false;
        } else {
          pauseWanted_ = false;
        }
        break;
      }
      ActOn(input_.HandleEvent(event));
      break;
    default:
      ActOn(input_.HandleEvent(event));
      break;
  }
}

void SdlMachine::ActOn(KeyPress::Kind request) {
  // Leaving, the window's own keys have nothing left to act on.
  if (video_->Closed()) return;
  switch (request) {
    case KeyPress::Kind::kToggleFullScreen:
      video_->ToggleFullScreen();
      break;
    case KeyPress::Kind::kTogglePause:
      // The viewer pauses a recording itself.
      if (viewer_ == nullptr) pauseWanted_ = !pauseWanted_;
      break;
    case KeyPress::Kind::kToggleMute:
      muted_ = !muted_;
      if (audio_ != nullptr) audio_->SetGain(GainForVolume(settings_.volume, muted_));
      mark_ = muted_ ? kSoundOffMark : kSoundOnMark;
      markUntilNs_ = MonotonicNs() + kMarkNs;
      ShowTitle();
      break;
    case KeyPress::Kind::kScreenshot:
      TakeScreenshot();
      break;
    case KeyPress::Kind::kShowScores:
      // The viewer's own best scores are no part of a recording.
      if (viewer_ != nullptr) break;
      if (!pauseWanted_) {
        scoresWanted_ = pauseWanted_ = true;
      } else if (inPause_ && !showingScores_) {
        showingScores_ = scoresFromPause_ = true;
      }
      break;
    default:
      break;
  }
}

void SdlMachine::TakeScreenshot() {
  SixBitPalette palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    const DacColour colour = i == 0 ? entryZeroNow_ : palette_[i];
    palette[i] = {colour.red, colour.green, colour.blue};
  }
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string error = "no home folder to put it in";
  std::string warning;
  const std::optional<std::string> folder = ScreenshotFolder(&warning);
  if (!warning.empty()) std::fprintf(stderr, "rowfall: %s\n", warning.c_str());
  std::optional<std::string> path;
  if (folder && settings_.screenshot == ScreenshotKind::kSurface) {
    path = SaveScreenshot(*folder, local, surface_, palette, &error);
  } else if (folder) {
    // The game's picture without the hint or the pause, entry 0 as it stands now.
    IndexedPicture picture;
    picture.pixels = surface_;
    picture.palette = palette_;
    picture.palette[0] = entryZeroNow_;
    picture.entryZeroByRow.fill(entryZeroNow_);
    PixelSize window{};
    SDL_GetWindowSizeInPixels(video_->Window(), &window.w, &window.h);
    const WindowPicture shown = PictureAsShown(picture, window, settings_.look);
    path = SaveScreenshot(
        *folder, local,
        [&shown](const std::string& file, std::string* why) {
          return WriteRgbPng(file, shown.size.w, shown.size.h, shown.pixels, why);
        },
        &error);
  }
  if (path) {
    std::fprintf(stderr, "rowfall: screenshot saved as %s\n", replay::Printable(*path).c_str());
  } else {
    std::fprintf(stderr, "rowfall: cannot save the screenshot: %s\n",
                 replay::Printable(error).c_str());
  }
}

void SdlMachine::RunPaused() {
  showingScores_ = scoresWanted_;
  scoresWanted_ = false;
  inPause_ = true;
  ++pauses_;
  pausedTime_.Begin(MonotonicNs());
  if (audio_ != nullptr) audio_->Pause();
  input_.SetPaused(true);
  ShowTitle();
  Present(PictureStartAt(MonotonicNs()));
  while (pauseWanted_ && !input_.QuitRequested()) {
    SDL_Event event;
    if (SDL_WaitEventTimeout(&event, kPausedWaitMs) != 0) {
      do {
        Dispatch(event);
      } while (SDL_PollEvent(&event) != 0);
    }
    if (TakeQuitSignal()) input_.RequestQuit();
    CloseWhenLeaving();
    // Only what the window needs: a repaint after it was uncovered or resized, a change of the
    // overlay. The game's picture cannot change, for the game is not running.
    Present(PictureStartAt(MonotonicNs()));
  }
  pauseWanted_ = false;
  input_.SetPaused(false);
  if (audio_ != nullptr) audio_->Resume();
  pausedTime_.End(MonotonicNs());
  inPause_ = false;
  showingScores_ = scoresFromPause_ = false;
  ShowTitle();
  lastPumpNs_ = MonotonicNs();
}

}  // namespace rowfall
