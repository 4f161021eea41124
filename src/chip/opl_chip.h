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
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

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
  // Samples nobody hears (the sound muted), passed over without emulating them: the operators'
  // phases and envelopes, the free-running counters and the write queue are moved on in closed
  // form, each write applied at the sample the queue gives it, so that the chip's state is
  // what Render leaves. Only the outputs of the last samples, which the mix keeps a sample or
  // two, cannot be worked out so; the last kSettleSamples passed over are therefore held back
  // and emulated, unheard, before the chip next sounds (or before a write that needs them).
  // Where an operator feeds back its own output, or the rhythm section plays, the outputs
  // themselves are state, and the samples are emulated as Render emulates them.
  void PassOver(size_t frames) override;
  static constexpr size_t kSettleSamples = 3;

  // True when nothing sounds: no write waits in the queue, every operator's envelope is at
  // rest with its key off, the rhythm section and the OPL3's own mode are off. Each operator's
  // output is then 0 or -1 (the chip's "negative zero"), by its waveform and its phase alone,
  // and the phases go on turning at the channels' pitches. False while samples passed over are
  // held back (PassOver), as AtRest is.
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
  // The timer, the tremolo and vibrato positions and the noise generator set to a freshly
  // reset chip's after `samples` samples rendered; the registers, the phases, the envelopes
  // and the write queue stay as they are.
  void CountAsAfter(uint64_t samples) override;

  // A test seam: the samples emulated so far, through the emulator's own generator (Render,
  // and the samples passed over that had to be emulated).
  uint64_t EmulatedSamples() const { return emulated_.load(std::memory_order_relaxed); }
  // A test seam: the chip's whole state as numbers (its pointers as offsets within it), equal
  // for two chips that will go on alike.
  std::vector<int64_t> State() const;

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
  // The free-running counters moved on by `frames` samples at once.
  void SkipCounters(uint64_t frames);
  // Through the emulator, the samples dropped.
  void Emulate(size_t frames);
  // True when PassOver can move the chip on in closed form: no operator feeds back, the
  // rhythm section and the OPL3's own mode are off, and no write waiting in the queue changes
  // that.
  bool Passable() const;
  // The samples held back by PassOver, emulated unheard.
  void Settle();
  // `frames` samples moved on in closed form, and the writes that fall among them applied.
  void Advance(uint64_t frames);
  // `frames` samples in which no write is applied: every operator's phase and envelope, and
  // the counters.
  void AdvanceSpan(uint64_t frames);

  std::unique_ptr<_opl3_chip> opl_;
  std::array<int16_t, 2 * kChunkFrames> stereo_{};
  // Samples passed over but not yet moved on: the last ones, emulated by Settle.
  size_t owed_ = 0;
  std::atomic<uint64_t> emulated_{0};
};

}  // namespace rowfall
