#include "platform/sdl/sdl_machine.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/sdl/local_clock.h"
#include "platform/sdl/monotonic_time.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_audio.h"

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

void SleepFor(int64_t ns) {
  std::this_thread::sleep_for(std::chrono::nanoseconds(ns));
}

}  // namespace

std::unique_ptr<SdlMachine> SdlMachine::Open(SdlAudio* audio, const Settings& settings,
                                             std::string* error, PresenterChoice presenter) {
  std::unique_ptr<SdlVideo> video = SdlVideo::Open(settings, error, presenter);
  if (video == nullptr) return nullptr;
  return std::unique_ptr<SdlMachine>(new SdlMachine(std::move(video), audio, settings));
}

SdlMachine::SdlMachine(std::unique_ptr<SdlVideo> video, SdlAudio* audio, const Settings& settings)
    : video_(std::move(video)), audio_(audio), settings_(settings) {
  if (audio_ != nullptr) audio_->SetGain(GainForVolume(settings_.volume, settings_.mute));
  TightenTimerSlack();
  const int64_t now = MonotonicNs();
  pictureStartNs_ = now;
  lastPumpNs_ = now;
  SetGraphicsMode();
}

SdlMachine::~SdlMachine() = default;

void SdlMachine::SetGraphicsMode() {
  surface_.fill(0);
  palette_.fill(DacColour{});
  entryZero_.Reset(DacColour{});
}

void SdlMachine::SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) {
  // The DAC keeps six bits of each component.
  const DacColour colour{static_cast<uint8_t>(red & 0x3F), static_cast<uint8_t>(green & 0x3F),
                         static_cast<uint8_t>(blue & 0x3F)};
  if (index == 0) {
    entryZero_.Record(MonotonicNs(), colour);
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
  return ReadLocalClock();
}

void SdlMachine::WriteRegister(uint8_t reg, uint8_t value) {
  if (audio_ != nullptr) audio_->Write(reg, value);
}

bool SdlMachine::PresentIfChanged() {
  return Present(PictureStartAt(MonotonicNs()));
}

int64_t SdlMachine::PictureStartAt(int64_t nowNs) const {
  if (nowNs <= pictureStartNs_) return pictureStartNs_;
  return pictureStartNs_ + (nowNs - pictureStartNs_) / kRefreshPeriodNs * kRefreshPeriodNs;
}

bool SdlMachine::Present(int64_t pictureStartNs) {
  std::array<DacColour, kScreenHeight> entryZero{};
  entryZero_.ShadeRows(pictureStartNs, entryZero);
  // Entry 0 of the palette is never used: the rows carry its colour.
  const bool changed =
      !shownAny_ || entryZero != shown_.entryZeroByRow ||
      !std::equal(palette_.begin() + 1, palette_.end(), shown_.palette.begin() + 1) ||
      std::memcmp(surface_.data(), shown_.pixels.data(), kScreenPixels) != 0;
  if (!changed && !video_->NeedsRepaint()) return false;
  if (changed) {
    shownAny_ = true;
    shown_.pixels = surface_;
    shown_.palette = palette_;
    shown_.entryZeroByRow = entryZero;
  }
  video_->Show(shown_);
  ++presentations_;
  return true;
}

void SdlMachine::PumpEventsIfStale(int64_t nowNs) {
  if (nowNs - lastPumpNs_ >= kPumpIntervalNs) PumpEvents(nowNs);
}

void SdlMachine::PumpEvents(int64_t nowNs) {
  lastPumpNs_ = nowNs;
  if (TakeQuitSignal()) input_.RequestQuit();
  SDL_Event event;
  while (SDL_PollEvent(&event) != 0) {
    switch (event.type) {
      case SDL_WINDOWEVENT:
        video_->HandleWindowEvent(event.window);
        input_.HandleEvent(event);
        break;
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        video_->HandleRenderReset(event.type == SDL_RENDER_DEVICE_RESET);
        break;
      default:
        if (input_.HandleEvent(event)) video_->ToggleFullScreen();
        break;
    }
  }
}

}  // namespace rowfall
