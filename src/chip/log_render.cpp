/*
 * Turns timed register writes into samples by alternating two steps: render up to the sample a
 * write's tick falls in, then pass the write to the synthesizer. With a sink, samples go through
 * block_ and leave whenever it fills; without one they gather in kept_. Finish comes last, as it
 * sends out the partly filled block.
 */
#include "chip/log_render.h"

#include <algorithm>
#include <utility>

namespace rowfall {
namespace {

constexpr uint64_t kSamplesNumerator = uint64_t{kOplRateHz} * 1000;
constexpr uint64_t kSamplesDenominator = kTicksPerRefresh * kRefreshMilliHz;

}  // namespace

uint64_t SampleOfTick(uint64_t tick) {
  // floor(t N / D) = (t / D) N + floor((t mod D) N / D); the second product stays below D N.
  const uint64_t whole = tick / kSamplesDenominator;
  const uint64_t rest = tick % kSamplesDenominator;
  // With 64 ticks per refresh at 70.086 Hz, tick 1 gives 11.08, so sample 11, and tick 64 gives
  // 709.36, so sample 709.
  return whole * kSamplesNumerator + rest * kSamplesNumerator / kSamplesDenominator;
}

std::vector<int16_t> RenderFmLog(const std::vector<TimedFmWrite>& writes, uint64_t endTick) {
  FmLogRenderer renderer;
  for (const TimedFmWrite& w : writes) renderer.Write(w.tick, w.reg, w.value);
  renderer.Finish(endTick);
  return renderer.Samples();
}

FmLogRenderer::FmLogRenderer() : FmLogRenderer(Sink{}) {}

FmLogRenderer::FmLogRenderer(Sink sink) : synth_(ownChip_), sink_(std::move(sink)) {}

FmLogRenderer::FmLogRenderer(FmSynth& synth, Sink sink) : synth_(synth), sink_(std::move(sink)) {}

void FmLogRenderer::Write(uint64_t tick, uint8_t reg, uint8_t value) {
  RenderTo(SampleOfTick(tick));
  synth_.Write(reg, value);
}

void FmLogRenderer::Finish(uint64_t endTick) {
  RenderTo(SampleOfTick(endTick));
  Flush();
}

void FmLogRenderer::RenderTo(uint64_t sample) {
  while (position_ < sample) {
    if (!sink_) {
      const size_t n = static_cast<size_t>(sample - position_);
      const size_t at = kept_.size();
      kept_.resize(at + n);
      synth_.Render(kept_.data() + at, n);
      position_ = sample;
      return;
    }
    const size_t n =
        static_cast<size_t>(std::min<uint64_t>(sample - position_, block_.size() - blockFill_));
    synth_.Render(block_.data() + blockFill_, n);
    blockFill_ += n;
    position_ += n;
    // Emptying a full block leaves room for the next pass; otherwise n would be 0 and the loop
    // would never end.
    if (blockFill_ == block_.size()) Flush();
  }
}

void FmLogRenderer::Flush() {
  // Without a sink blockFill_ stays 0, so this return also keeps Finish from calling an empty
  // std::function, which would throw.
  if (blockFill_ == 0) return;
  sink_(block_.data(), blockFill_);
  blockFill_ = 0;
}

}  // namespace rowfall
