// src/chip/ (library rowfall_chip): the emulated FM chip, hardware beside the game, and what
// plays it: the live renderer, offline rendering of a register log, WAV. Includes machine/ alone.
//
// The FM chip of an AdLib-compatible card, emulated by the Nuked OPL3 core that Debian's adplug
// ships, driven through its C functions as adplug's own CNemuopl drives it (OPL3_Reset at the
// chip's rate, each write through its write queue, samples through OPL3_GenerateStream), so
// that the chip's state is at hand. An OPL3 left in its OPL2-compatible mode (the "NEW" bit of
// register 0x105 never set, and this class never writes the second register bank) plays an
// OPL2 register stream as the OPL2 does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "chip/fm_synth.h"

extern "C" {
struct _opl3_chip;
}

namespace rowfall {

class OplChip final : public FmSynth {
 public:
  OplChip();
  ~OplChip() override;
  OplChip(const OplChip&) = delete;
  OplChip& operator=(const OplChip&) = delete;

  // The emulator keeps a short queue of writes and lets two samples pass between two of them,
  // much as a real chip needs its access time between writes: a burst such as the 245 writes
  // of a chip reset spreads over about 10 ms, and a lone write lands on the next sample.
  void Write(uint8_t reg, uint8_t value) override;
  // Never allocates, so that it can run in an audio callback.
  void Render(int16_t* mono, size_t frames) override;

  // True when nothing sounds: no write waits in the queue, every operator's envelope is at
  // rest with its key off, the rhythm section and the OPL3's own mode are off. Each operator's
  // output is then 0 or -1 (the chip's "negative zero"), by its waveform and its phase alone,
  // and the phases go on turning at the channels' pitches.
  bool Quiet() const override;
  // While Quiet(): the same samples and the same state as Render, worked out from the phases
  // alone, without the envelopes, the sine and exponential tables; while AtRest() as Skip.
  void RenderQuiet(int16_t* mono, size_t frames) override;
  // True when the output is zero and stays zero until the next write: no write waits in the
  // queue, every operator's envelope is at rest with its key off, no operator's phase moves
  // (every channel's frequency gives it no step), no operator's output or feedback is other
  // than zero, the rhythm section and the OPL3's own mode are off, and the last samples out
  // were zero. Then every sample repeats the last but for the counters that run freely.
  bool AtRest() const override;
  // While AtRest(): `frames` samples of silence without emulating them, the free-running
  // counters moved on as rendering would move them (the timer that paces the envelopes and
  // the tremolo and vibrato positions it steps, the noise generator, the write queue's clock),
  // so that whatever follows is what a continuous run gives, sample for sample.
  void Skip(size_t frames) override;

 private:
  // The emulator renders interleaved stereo; this many frames at a time.
  static constexpr size_t kChunkFrames = 256;

  // One sample of OPL3_Generate while Quiet(), into the chip's two samples.
  void GenerateQuiet(const bool (&moving)[18]);
  // The free-running counters' step after each sample.
  void StepCounters();

  std::unique_ptr<_opl3_chip> opl_;
  std::array<int16_t, 2 * kChunkFrames> stereo_{};
};

}  // namespace rowfall
