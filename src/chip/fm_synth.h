// What the sound paths need of an FM chip: register writes in, samples out, in chip time. The
// emulator implements it; tests stand in for it to see where each write lands.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rowfall {

// The chip's own output rate: its 14.318 MHz / 4 clock divided by 72 operator slots.
inline constexpr uint32_t kOplRateHz = 49716;

class FmSynth {
 public:
  virtual ~FmSynth() = default;
  // Takes effect from the next sample rendered on.
  virtual void Write(uint8_t reg, uint8_t value) = 0;
  // The next `frames` mono samples at kOplRateHz.
  virtual void Render(int16_t* mono, size_t frames) = 0;
  // True when nothing sounds and no write waits, so that RenderQuiet can stand in for Render;
  // a synthesizer that cannot tell says false.
  virtual bool Quiet() const { return false; }
  // While Quiet(): the next samples, the same as Render gives, without all of its work.
  virtual void RenderQuiet(int16_t* mono, size_t frames) { Render(mono, frames); }
  // True when the output is zero and stays zero until the next write, so that Skip can stand
  // in for Render; a synthesizer that cannot tell says false.
  virtual bool AtRest() const { return false; }
  // The next `frames` samples, not heard: the state moves on as Render would move it, the
  // writes taking effect at their samples, and no sample comes out. A synthesizer that cannot
  // do it with less work renders them.
  virtual void PassOver(size_t frames) {
    int16_t scratch[256];
    while (frames > 0) {
      const size_t n = frames < 256 ? frames : 256;
      Render(scratch, n);
      frames -= n;
    }
  }
  // From here on the free-running counters (what paces the envelopes, the tremolo and vibrato
  // positions, the noise) are those of a synthesizer that has rendered `samples` samples since
  // its reset, as if it had sounded a longer run from its start; nothing else changes. A
  // synthesizer without such counters ignores it.
  virtual void CountAsAfter(uint64_t samples) { (void)samples; }
  // The next `frames` samples, all zero, passed over as if rendered; only while AtRest().
  virtual void Skip(size_t frames) {
    int16_t scratch[256];
    while (frames > 0) {
      const size_t n = frames < 256 ? frames : 256;
      Render(scratch, n);
      frames -= n;
    }
  }
};

}  // namespace rowfall
