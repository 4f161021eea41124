/*
 * Turns register writes stamped with ticks into chip samples. Write, Finish and GoOnAsFrom convert
 * ticks to sample positions, and RenderTo brings the synthesizer up to them before anything else
 * changes its state. Samples collect in kept_, or pass through block_ to the sink; Finish must
 * come last there, to hand over a part-filled block.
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
  // Tick 64, one refresh, gives 64 x 49716000 / 4485504 = 709.36, so sample 709.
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
  RenderTo(SampleOfTick(tick + tickShift_));
  synth_.Write(reg, value);
}

void FmLogRenderer::Finish(uint64_t endTick) {
  RenderTo(SampleOfTick(endTick + tickShift_));
  Flush();
}

bool FmLogRenderer::GoOnAsFrom(uint64_t tick, uint64_t laterTick) {
  RenderTo(SampleOfTick(tick + tickShift_));
  // No shift here: laterTick already counts in the longer run.
  const uint64_t later = SampleOfTick(laterTick);
  if (later < position_ || laterTick < tick || !synth_.Quiet()) return false;
  // Quiet, the chip is passed over as it would run on: at rest without a sound, otherwise
  // with only its phases turning.
  std::array<int16_t, 4096> scratch;
  for (uint64_t left = later - position_; left > 0;) {
    const size_t n = static_cast<size_t>(std::min<uint64_t>(left, scratch.size()));
    // Asked before each chunk, since a quiet chip may come to rest on the way.
    if (synth_.AtRest()) {
      synth_.Skip(static_cast<size_t>(left));
      break;
    }
    synth_.RenderQuiet(scratch.data(), n);
    left -= n;
  }
  // Counts the passed samples too, though neither kept_ nor the sink receives them.
  position_ = later;
  // Replaces any earlier shift: with 100 and 1000 it is 900, so a write at 110 lands at 1010.
  tickShift_ = laterTick - tick;
  return true;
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
    if (blockFill_ == block_.size()) Flush();
  }
}

void FmLogRenderer::Flush() {
  // Without a sink block_ stays empty, so Finish never calls an empty std::function, which would
  // throw.
  if (blockFill_ == 0) return;
  sink_(block_.data(), blockFill_);
  blockFill_ = 0;
}

}  // namespace rowfall
