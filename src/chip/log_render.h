// Offline rendering of a log of FM register writes made on the headless machine, whose virtual
// clock counts ticks of 1/64 of a display refresh at 70.086 Hz. Each write is applied at the
// chip sample its tick falls in, so writes keep their own times within a frame and the same
// log gives the same samples, bit for bit.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "chip/fm_synth.h"
#include "chip/opl_chip.h"
#include "machine/refresh.h"

namespace rowfall {

// The chip sample that tick t falls in: floor(t x 49716 / (64 x 70.086)), in exact integers
// (without overflow for runs of up to some millions of years).
uint64_t SampleOfTick(uint64_t tick);

struct TimedFmWrite {
  uint64_t tick;
  uint8_t reg;
  uint8_t value;
};

// Renders a log whose ticks never go back; the result holds SampleOfTick(endTick) samples.
// Mono at kOplRateHz. A test seam: the programs render through FmLogRenderer.
std::vector<int16_t> RenderFmLog(const std::vector<TimedFmWrite>& writes, uint64_t endTick);

// The same rendering as the writes come, for runs too long to keep their log. Samples go to
// the sink as they are rendered, in blocks; without a sink they are kept in Samples().
class FmLogRenderer {
 public:
  using Sink = std::function<void(const int16_t* samples, size_t count)>;

  FmLogRenderer();
  explicit FmLogRenderer(Sink sink);
  // For tests: renders through another synthesizer, which must outlive the renderer.
  FmLogRenderer(FmSynth& synth, Sink sink);

  // Renders up to the write's sample, then applies it. A tick earlier than one already passed
  // cannot be honoured; such a write takes effect at once, after the writes before it.
  void Write(uint64_t tick, uint8_t reg, uint8_t value);
  // Renders up to endTick's sample and hands any samples still held to the sink.
  void Finish(uint64_t endTick);
  // From `tick` on, the log goes on as a longer run's went on from `laterTick` (a game kept
  // alone, replayed from its start line): the chip, at rest, passes over the samples between
  // the two without a sound, so that its free-running counters and the grid of samples are
  // the longer run's, and every later write is placed at its tick in that run. The samples
  // handed on stay one stream. False, with nothing moved, when the chip is not at rest or
  // `laterTick` lies behind the samples already rendered.
  bool GoOnAsFrom(uint64_t tick, uint64_t laterTick);

  // A test seam.
  uint64_t SamplesRendered() const { return position_; }
  const std::vector<int16_t>& Samples() const { return kept_; }

 private:
  void RenderTo(uint64_t sample);
  void Flush();

  OplChip ownChip_;
  FmSynth& synth_;
  Sink sink_;
  uint64_t position_ = 0;
  // Added to each tick: the ticks of the longer run that this one passed over.
  uint64_t tickShift_ = 0;
  std::vector<int16_t> kept_;
  // Rendered samples not yet handed to the sink.
  std::array<int16_t, 4096> block_{};
  size_t blockFill_ = 0;
};

}  // namespace rowfall
