#include "chip/live_fm_renderer.h"

#include <algorithm>
#include <cmath>

namespace rowfall {
namespace {

constexpr double kSamplesPerNs = kOplRateHz / 1e9;

// The mapping is a line from wall time to chip samples, held to the requests by a
// second-order loop: each request's timing error moves the line a little (smoothing the
// requests' jitter) and tilts it a little, so that it learns the pace at which the device
// really takes samples (its crystal is not the wall clock's) and leaves no standing error.
// The two gains make the loop critically damped.
constexpr double kPull = 1.0 / 32;
constexpr double kPacePull = kPull * kPull / 4;

// A millisecond of chip time.
constexpr int64_t kLateSamples = kOplRateHz / 1000;

}  // namespace

LiveFmRenderer::LiveFmRenderer(FmSynth& synth, Timing timing)
    : synth_(synth),
      timing_(timing),
      restNeeded_(std::max<int64_t>(
          1, static_cast<int64_t>(static_cast<double>(timing.restNs) * kSamplesPerNs))) {}

bool LiveFmRenderer::Push(int64_t timeNs, uint8_t reg, uint8_t value) {
  return PushItem(TimedWrite{timeNs, 0, reg, value, Kind::kWrite});
}

bool LiveFmRenderer::PushPass(int64_t timeNs, uint64_t samples) {
  return PushItem(TimedWrite{timeNs, samples, 0, 0, Kind::kPass});
}

bool LiveFmRenderer::PushCount(int64_t timeNs, uint64_t samples) {
  return PushItem(TimedWrite{timeNs, samples, 0, 0, Kind::kCount});
}

bool LiveFmRenderer::PushItem(const TimedWrite& item) {
  if (queue_.TryPush(item)) return true;
  dropped_.fetch_add(1, std::memory_order_relaxed);
  return false;
}

void LiveFmRenderer::RequestClose(int64_t timeNs) {
  closeAtNs_.store(timeNs, std::memory_order_release);
}

void LiveFmRenderer::Sync(int64_t nowNs, int64_t heldFrames) {
  const auto position = static_cast<double>(position_.load(std::memory_order_relaxed) - heldFrames);
  const double predictedNs = anchorNs_ + (position - anchorSample_) * nsPerSample_;
  // How late this request comes against the mapping: 0 when the next sample the device gets is
  // the one that stands for this moment.
  const double errorNs = static_cast<double>(nowNs) - predictedNs;
  if (syncs_ == 0 || std::abs(errorNs) > static_cast<double>(timing_.resyncNs)) {
    // A jump: set the mapping anew. The pace learnt so far stays, for the crystals are the
    // same as before.
    if (syncs_ != 0) resyncs_.fetch_add(1, std::memory_order_relaxed);
    anchorNs_ = static_cast<double>(nowNs);
    anchorSample_ = position;
    syncs_ = 1;
    if (paceSyncs_ == 0) paceSyncs_ = 1;
    return;
  }
  // Right after the mapping is set, the gains of a least-squares fit of a line through all
  // the requests so far, so that neither the first requests' jitter nor the first guess of
  // the pace stays in the mapping for long; they fall to the loop's own within a second.
  ++syncs_;
  ++paceSyncs_;
  const auto n = static_cast<double>(syncs_);
  const auto m = static_cast<double>(paceSyncs_);
  const double pull = std::max(kPull, 2 * (2 * n - 1) / (n * (n + 1)));
  const double pacePull = std::max(kPacePull, 6 / (m * (m + 1)));
  const double samples = position - anchorSample_;
  if (samples > 0) {
    nsPerSample_ = std::clamp(nsPerSample_ + errorNs * pacePull / samples, 0.5 / kSamplesPerNs,
                              2 / kSamplesPerNs);
  }
  anchorNs_ = predictedNs + errorNs * pull;
  anchorSample_ = position;
}

int64_t LiveFmRenderer::PlaceOf(int64_t timeNs) const {
  const double ns = static_cast<double>(timeNs + timing_.delayNs) - anchorNs_;
  return static_cast<int64_t>(std::floor(anchorSample_ + ns / nsPerSample_));
}

void LiveFmRenderer::Render(int16_t* mono, size_t frames) {
  Run(mono, frames);
}

void LiveFmRenderer::Pass(size_t frames) {
  Run(nullptr, frames);
}

void LiveFmRenderer::Run(int16_t* mono, size_t frames) {
  NoticeClose();
  int64_t position = position_.load(std::memory_order_relaxed);
  const int64_t end = position + static_cast<int64_t>(frames);
  while (position < end) {
    int64_t stop = end;
    while (const TimedWrite* w = queue_.Front()) {
      const int64_t place = PlaceOf(w->timeNs);
      if (place > position) {
        stop = std::min(place, end);
        break;
      }
      // The mapping's small corrections can move a write that was in hand by a sample or two
      // behind the rendering; only one that missed its place by more came late.
      if (place < position - kLateSamples) late_.fetch_add(1, std::memory_order_relaxed);
      switch (w->kind) {
        case Kind::kWrite:
          synth_.Write(w->reg, w->value);
          break;
        case Kind::kPass:
          synth_.PassOver(static_cast<size_t>(w->samples));
          break;
        case Kind::kCount:
          synth_.CountAsAfter(w->samples);
          break;
      }
      queue_.Pop();
    }
    const auto n = static_cast<size_t>(stop - position);
    if (mono != nullptr) {
      RenderSpan(position, mono, n);
      mono += n;
    } else {
      PassSpan(position, n);
    }
    position = stop;
    position_.store(position, std::memory_order_relaxed);
  }
}

void LiveFmRenderer::NoticeClose() {
  if (fadeStart_ != kNoClose) return;
  const int64_t closeAt = closeAtNs_.load(std::memory_order_acquire);
  if (closeAt == kNoClose) return;
  // The writes made before the close land no later than the close itself.
  const int64_t from = std::max(PlaceOf(closeAt), position_.load(std::memory_order_relaxed));
  fadeStart_ = from + static_cast<int64_t>(static_cast<double>(timing_.tailNs) * kSamplesPerNs);
  fadeEnd_ = fadeStart_ +
             std::max<int64_t>(
                 1, static_cast<int64_t>(static_cast<double>(timing_.fadeNs) * kSamplesPerNs));
}

void LiveFmRenderer::PassSpan(int64_t start, size_t frames) {
  const int64_t end = start + static_cast<int64_t>(frames);
  if (start >= fadeEnd_) return;
  synth_.PassOver(frames);
  // Whether the chip went quiet is not known: it idles again only after a heard rest.
  restSamples_ = 0;
  if (end >= fadeEnd_) closed_.store(true, std::memory_order_release);
}

void LiveFmRenderer::RenderSpan(int64_t start, int16_t* mono, size_t frames) {
  const int64_t end = start + static_cast<int64_t>(frames);
  if (start >= fadeEnd_) {
    std::fill(mono, mono + frames, int16_t{0});
    return;
  }
  if (Idling() && synth_.Quiet()) {
    // Each span ends at the next write's sample, so nothing can wake the chip inside it.
    synth_.RenderQuiet(mono, frames);
    idle_.fetch_add(frames, std::memory_order_relaxed);
  } else {
    synth_.Render(mono, frames);
    restSamples_ = synth_.Quiet() ? restSamples_ + static_cast<int64_t>(frames) : 0;
  }
  if (end <= fadeStart_) return;
  const int64_t fadeLength = fadeEnd_ - fadeStart_;
  for (size_t i = 0; i < frames; ++i) {
    const int64_t at = start + static_cast<int64_t>(i);
    if (at < fadeStart_) continue;
    const int64_t left = std::max<int64_t>(0, fadeEnd_ - at);
    mono[i] = static_cast<int16_t>(mono[i] * left / fadeLength);
  }
  if (end >= fadeEnd_) closed_.store(true, std::memory_order_release);
}

}  // namespace rowfall
