#include "platform/web/web_frontend.h"

#include <algorithm>

#include "machine/refresh.h"
#include "platform/shared/output_gain.h"

namespace rowfall {
namespace {

// In fast pace the program yields this often, so the page stays responsive.
constexpr double kFastSliceMs = 12;
// While the page is paused it looks this often for the key that resumes it.
constexpr double kPausedPollMs = 50;

}  // namespace

void PlayAtOutputLevel(Browser& browser, const int16_t* samples, size_t count,
                       std::vector<int16_t>& scratch) {
  // The gain works in place, so the caller's read-only samples are copied first.
  scratch.assign(samples, samples + count);
  ApplyOutputGain(scratch);
  browser.Play(scratch.data(), count);
}

WebFrontend::WebFrontend(Browser& browser, Pace pace)
    : browser_(browser), pace_(pace), renderer_([this](const int16_t* samples, size_t count) {
        if (!measure_) {
          PlayAtOutputLevel(browser_, samples, count, raised_);
          return;
        }
        const double start = browser_.NowMs();
        PlayAtOutputLevel(browser_, samples, count, raised_);
        audioInChipMs_ += browser_.NowMs() - start;
      }) {}

void WebFrontend::AtRefresh(const HeadlessMachine& machine, uint64_t refresh) {
  const double start = browser_.NowMs();
  // If the program went on at 100 ms, the refresh came at 110 and chip calls took 3 ms, 1 of it
  // handing samples over, this adds game 7, chip 2, audio 1. The first refresh has no earlier one
  // to count from.
  if (measure_ && programSinceMs_ >= 0) {
    timings_.gameMs += std::max(0.0, start - programSinceMs_ - chipInProgramMs_);
    timings_.chipMs += chipInProgramMs_ - audioInChipMs_;
    timings_.audioMs += audioInChipMs_;
  }
  chipInProgramMs_ = 0;
  audioInChipMs_ = 0;
  ++timings_.refreshes;

  bool show = true;
  if (pace_ == Pace::kRealTime) {
    // The wait comes first, so that the picture shows when its refresh is due.
    Yield(pacer_.WaitFor(refresh, start));
    show = pacer_.PictureDue();
    if (browser_.Paused()) {
      while (browser_.Paused()) Yield(kPausedPollMs);
      // Without a new base the time spent paused would count as lateness.
      pacer_.Restart(refresh, browser_.NowMs());
      show = true;
    }
    // The samples up to this refresh.
    const double chipStart = browser_.NowMs();
    renderer_.Finish(machine.Ticks());
    if (measure_) {
      timings_.chipMs += browser_.NowMs() - chipStart - audioInChipMs_;
      timings_.audioMs += audioInChipMs_;
      // Cleared here, or the next refresh would count it a second time.
      audioInChipMs_ = 0;
    }
  } else {
    show = start - lastYieldMs_ >= kFastSliceMs;
  }
  if (show) {
    // The picture as it stands when the refresh begins.
    const double drawStart = browser_.NowMs();
    Present(machine);
    if (measure_) timings_.drawMs += browser_.NowMs() - drawStart;
    if (pace_ == Pace::kFast) Yield(0);
  }
  programSinceMs_ = browser_.NowMs();
}

// The browser's Sleep may throw to end the run; the lines after it are then skipped.
void WebFrontend::Yield(double ms) {
  const double before = browser_.NowMs();
  browser_.Sleep(ms);
  lastYieldMs_ = browser_.NowMs();
  if (measure_) timings_.idleMs += lastYieldMs_ - before;
}

void WebFrontend::FmWrite(uint64_t tick, uint8_t reg, uint8_t value) {
  // A run at fast pace is not heard.
  if (pace_ == Pace::kFast) return;
  if (!measure_) {
    renderer_.Write(tick, reg, value);
    return;
  }
  const double start = browser_.NowMs();
  renderer_.Write(tick, reg, value);
  chipInProgramMs_ += browser_.NowMs() - start;
}

void WebFrontend::RingOut(uint64_t endTick, double seconds) {
  if (pace_ == Pace::kFast) return;
  // Half a second is about 35 refreshes' worth of ticks; a fraction of a tick is dropped.
  const auto ticks = static_cast<uint64_t>(seconds * static_cast<double>(kRefreshMilliHz) / 1000.0 *
                                           static_cast<double>(kTicksPerRefresh));
  renderer_.Finish(endTick + ticks);
}

void WebFrontend::Present(const HeadlessMachine& machine) {
  picture_.Show(browser_, machine);
}

}  // namespace rowfall
