#include "chip/opl_chip.h"

extern "C" {
#include <adplug/nukedopl.h>
}

#include <algorithm>

namespace rowfall {
namespace {

// The emulator's own markings: a queued write's register carries this bit until it has been
// applied; an envelope at rest is in its "off" stage; register 0xBD's rhythm bit.
constexpr uint16_t kQueuedWrite = 0x200;
constexpr uint8_t kEnvelopeOff = 0;
constexpr int16_t kEnvelopeSilent = 0x1ff;
constexpr uint8_t kRhythmMode = 0x20;

// The step an operator's phase takes each sample at its channel's frequency, with the widest
// vibrato added: 0 when its phase stands still whatever the vibrato's position.
uint32_t LargestPhaseBase(const opl3_slot& slot) {
  uint32_t fNumber = slot.channel->f_num;
  if (slot.reg_vib != 0) fNumber += (fNumber >> 7) & 7;
  return (fNumber << slot.channel->block) >> 1;
}

// The emulator's tremolo depth for a position of its 210-step triangle.
uint8_t TremoloAt(uint8_t position, uint8_t shift) {
  return static_cast<uint8_t>((position < 105 ? position : 210 - position) >> shift);
}

// The emulator's frequency multiples, twice over (its table "mt").
constexpr uint8_t kMultiples[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// An operator's output at rest: its envelope's full attenuation leaves nothing of the waveform
// but its sign, which the emulator keeps (-1 where the waveform is negative at `phase`).
int16_t RestingOutput(uint8_t waveform, uint16_t phase) {
  if (((phase & 0x200) != 0 && (waveform == 1 || waveform == 4 || waveform == 5)) ||
      ((phase & 0x100) != 0 && waveform == 3)) {
    return 0;
  }
  bool negative = false;
  if (waveform == 4) {
    negative = (phase & 0x100) != 0;
  } else if (waveform == 0 || waveform >= 6) {
    negative = (phase & 0x200) != 0;
  }
  return negative ? int16_t{-1} : int16_t{0};
}

// The emulator's phase step for one sample (OPL3_PhaseGenerate), the vibrato included.
void StepPhase(opl3_slot& slot, const opl3_chip& chip) {
  auto fNumber = static_cast<uint16_t>(slot.channel->f_num);
  if (slot.reg_vib != 0) {
    auto range = static_cast<int8_t>((fNumber >> 7) & 7);
    const uint8_t position = chip.vibpos;
    if ((position & 3) == 0) {
      range = 0;
    } else if ((position & 1) != 0) {
      range = static_cast<int8_t>(range >> 1);
    }
    range = static_cast<int8_t>(range >> chip.vibshift);
    if ((position & 4) != 0) range = static_cast<int8_t>(-range);
    fNumber = static_cast<uint16_t>(fNumber + range);
  }
  const uint32_t base = (static_cast<uint32_t>(fNumber) << slot.channel->block) >> 1;
  slot.pg_phase += (base * kMultiples[slot.reg_mult]) >> 1;
}

// One operator's sample at rest: its feedback, its phase's step, its output.
void QuietSlot(opl3_slot& slot, const opl3_chip& chip) {
  const uint8_t feedback = slot.channel->fb;
  slot.fbmod = 0;
  if (feedback != 0) slot.fbmod = static_cast<int16_t>((slot.prout + slot.out) >> (9 - feedback));
  slot.prout = slot.out;
  StepPhase(slot, chip);
  slot.out = RestingOutput(
      slot.reg_wf, static_cast<uint16_t>(static_cast<uint16_t>(slot.pg_phase >> 9) + *slot.mod));
}

int16_t Clip(int32_t sample) {
  return static_cast<int16_t>(std::clamp(sample, -32768, 32767));
}

// The channels' outputs summed, each masked to its side as the emulator does.
int32_t Mix(const opl3_chip& chip, bool right) {
  int32_t mix = 0;
  for (const opl3_channel& channel : chip.channel) {
    int16_t sum = 0;
    for (const int16_t* out : channel.out) sum = static_cast<int16_t>(sum + *out);
    mix += static_cast<int16_t>(sum & (right ? channel.chb : channel.cha));
  }
  return mix;
}

// How many of the timer values t, t + 1, ..., t + n - 1 end in `period` - 1 (a power of two
// dividing the timer's 65 536): the samples at which a counter stepped by the timer steps.
uint64_t StepsIn(uint64_t t, uint64_t n, uint64_t period) {
  return (t + n) / period - t / period;
}

}  // namespace

static_assert(sizeof(_opl3_chip) == sizeof(opl3_chip));

OplChip::OplChip() : opl_(std::make_unique<opl3_chip>()) {
  OPL3_Reset(opl_.get(), kOplRateHz);
}

OplChip::~OplChip() = default;

void OplChip::Write(uint8_t reg, uint8_t value) {
  OPL3_WriteRegBuffered(opl_.get(), reg, value);
}

void OplChip::Render(int16_t* mono, size_t frames) {
  while (frames > 0) {
    const size_t n = std::min(frames, kChunkFrames);
    // The stream fills n stereo frames, left then right. In OPL2 mode every channel feeds both
    // outputs, but the core computes the right output one sample after the left, so the right
    // channel is the left one delayed by a sample. Averaging the two would filter the treble;
    // the left channel alone is the OPL2's single output.
    OPL3_GenerateStream(opl_.get(), stereo_.data(), static_cast<Bit32u>(n));
    for (size_t i = 0; i < n; ++i) mono[i] = stereo_[2 * i];
    mono += n;
    frames -= n;
  }
}

bool OplChip::AtRest() const {
  const opl3_chip& chip = *opl_;
  if ((chip.writebuf[chip.writebuf_cur].reg & kQueuedWrite) != 0) return false;
  if ((chip.rhy & kRhythmMode) != 0 || chip.newm != 0) return false;
  if (chip.mixbuff[0] != 0 || chip.mixbuff[1] != 0) return false;
  for (int side = 0; side < 2; ++side) {
    if (chip.samples[side] != 0 || chip.oldsamples[side] != 0) return false;
  }
  // Each operator's output is zero, as were the two before it (its feedback holds them), and
  // its phase stands still: then every operator's next output is worked out from the same
  // phase and the same zero modulation as its last, and is zero again.
  return std::all_of(std::begin(chip.slot), std::end(chip.slot), [](const opl3_slot& slot) {
    return slot.eg_gen == kEnvelopeOff && slot.key == 0 && slot.eg_rout == kEnvelopeSilent &&
           slot.out == 0 && slot.prout == 0 && slot.fbmod == 0 && LargestPhaseBase(slot) == 0;
  });
}

bool OplChip::Quiet() const {
  const opl3_chip& chip = *opl_;
  if ((chip.writebuf[chip.writebuf_cur].reg & kQueuedWrite) != 0) return false;
  if ((chip.rhy & kRhythmMode) != 0 || chip.newm != 0) return false;
  return std::all_of(std::begin(chip.slot), std::end(chip.slot), [](const opl3_slot& slot) {
    return slot.eg_gen == kEnvelopeOff && slot.key == 0 && slot.eg_rout == kEnvelopeSilent;
  });
}

void OplChip::RenderQuiet(int16_t* mono, size_t frames) {
  if (AtRest()) {
    Skip(frames);
    std::fill(mono, mono + frames, int16_t{0});
    return;
  }
  opl3_chip& chip = *opl_;
  // A channel whose operators stand still at 0 stays so: its work can be left out.
  bool moving[18];
  for (size_t c = 0; c < 18; ++c) {
    moving[c] = std::any_of(std::begin(chip.channel[c].slots), std::end(chip.channel[c].slots),
                            [](const opl3_slot* slot) {
                              return slot->out != 0 || slot->prout != 0 || slot->fbmod != 0 ||
                                     LargestPhaseBase(*slot) != 0;
                            });
  }
  for (size_t i = 0; i < frames; ++i) {
    // OPL3_GenerateResampled at the chip's own rate: a sample made, the one before it out.
    while (chip.samplecnt >= chip.rateratio) {
      chip.oldsamples[0] = chip.samples[0];
      chip.oldsamples[1] = chip.samples[1];
      GenerateQuiet(moving);
      chip.samplecnt -= chip.rateratio;
    }
    mono[i] = static_cast<int16_t>((chip.oldsamples[0] * (chip.rateratio - chip.samplecnt) +
                                    chip.samples[0] * chip.samplecnt) /
                                   chip.rateratio);
    chip.samplecnt += 1 << 10;
  }
}

void OplChip::GenerateQuiet(const bool (&moving)[18]) {
  opl3_chip& chip = *opl_;
  chip.samples[1] = Clip(chip.mixbuff[1]);
  // OPL3_Generate's order: the left side is mixed before the carriers of channels 6 to 8 have
  // their sample, the right before those of channels 15 to 17.
  const auto run = [&](size_t from, size_t to) {
    for (size_t s = from; s < to; ++s) {
      opl3_slot& slot = chip.slot[s];
      if (moving[slot.channel - chip.channel]) QuietSlot(slot, chip);
    }
  };
  run(0, 15);
  chip.mixbuff[0] = Mix(chip, false);
  run(15, 18);
  chip.samples[0] = Clip(chip.mixbuff[0]);
  run(18, 33);
  chip.mixbuff[1] = Mix(chip, true);
  run(33, 36);
  StepCounters();
}

void OplChip::StepCounters() {
  opl3_chip& chip = *opl_;
  if ((chip.noise & 1) != 0) chip.noise ^= 0x800302;
  chip.noise >>= 1;
  if ((chip.timer & 0x3f) == 0x3f)
    chip.tremolopos = static_cast<uint8_t>((chip.tremolopos + 1) % 210);
  chip.tremolo = TremoloAt(chip.tremolopos, chip.tremoloshift);
  if ((chip.timer & 0x3ff) == 0x3ff) chip.vibpos = static_cast<uint8_t>((chip.vibpos + 1) & 7);
  ++chip.timer;
  ++chip.writebuf_samplecnt;
}

void OplChip::Skip(size_t frames) {
  opl3_chip& chip = *opl_;
  const uint64_t n = frames;
  // The sample's own steps, as OPL3_Generate takes them: the tremolo position every 64 timer
  // values and the vibrato position every 1 024, each on the timer's value before it counts
  // on (both periods divide the 16-bit timer's wrap, so the wrap changes nothing).
  const uint64_t timer = chip.timer;
  chip.tremolopos = static_cast<uint8_t>((chip.tremolopos + StepsIn(timer, n, 64)) % 210);
  chip.tremolo = TremoloAt(chip.tremolopos, chip.tremoloshift);
  chip.vibpos = static_cast<uint8_t>((chip.vibpos + StepsIn(timer, n, 1024)) & 7);
  chip.timer = static_cast<uint16_t>((timer + n) & 0xffff);
  // The noise generator, a 23-bit shift register, steps once a sample.
  uint32_t noise = chip.noise;
  for (uint64_t i = 0; i < n; ++i) {
    if ((noise & 1) != 0) noise ^= 0x800302;
    noise >>= 1;
  }
  chip.noise = noise;
  chip.writebuf_samplecnt += n;
}

}  // namespace rowfall
