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

// The emulator's phase step for one sample (OPL3_PhaseGenerate) at a vibrato position.
uint32_t PhaseStep(const opl3_slot& slot, uint8_t position, uint8_t vibshift) {
  auto fNumber = static_cast<uint16_t>(slot.channel->f_num);
  if (slot.reg_vib != 0) {
    auto range = static_cast<int8_t>((fNumber >> 7) & 7);
    if ((position & 3) == 0) {
      range = 0;
    } else if ((position & 1) != 0) {
      range = static_cast<int8_t>(range >> 1);
    }
    range = static_cast<int8_t>(range >> vibshift);
    if ((position & 4) != 0) range = static_cast<int8_t>(-range);
    fNumber = static_cast<uint16_t>(fNumber + range);
  }
  const uint32_t base = (static_cast<uint32_t>(fNumber) << slot.channel->block) >> 1;
  return (base * kMultiples[slot.reg_mult]) >> 1;
}

void StepPhase(opl3_slot& slot, const opl3_chip& chip) {
  slot.pg_phase += PhaseStep(slot, chip.vibpos, chip.vibshift);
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

// The noise generator's step is linear over the bits (a shift, and a fixed pattern folded in
// where the bit shifted out was set), so 2^k steps are a fixed map too: each bit's image after
// 2^k steps, for every k, so that any number of steps takes one map per bit of the number.
using NoiseMap = std::array<uint32_t, 32>;
constexpr uint32_t Apply(const NoiseMap& map, uint32_t noise) {
  uint32_t out = 0;
  for (size_t bit = 0; bit < 32; ++bit) {
    if (((noise >> bit) & 1) != 0) out ^= map[bit];
  }
  return out;
}
constexpr std::array<NoiseMap, 64> NoiseMaps() {
  std::array<NoiseMap, 64> maps{};
  for (size_t bit = 0; bit < 32; ++bit) {
    const uint32_t noise = uint32_t{1} << bit;
    maps[0][bit] = (noise & 1) != 0 ? (noise ^ 0x800302) >> 1 : noise >> 1;
  }
  for (size_t k = 1; k < 64; ++k) {
    for (size_t bit = 0; bit < 32; ++bit) maps[k][bit] = Apply(maps[k - 1], maps[k - 1][bit]);
  }
  return maps;
}
constexpr std::array<NoiseMap, 64> kNoiseMaps = NoiseMaps();

uint32_t NoiseAfter(uint32_t noise, uint64_t steps) {
  for (size_t k = 0; steps != 0; ++k, steps >>= 1) {
    if ((steps & 1) != 0) noise = Apply(kNoiseMaps[k], noise);
  }
  return noise;
}

// The emulator's envelope stages, and its tables of envelope steps: for a rate's high part,
// the pattern and the shift (steps only on every 2^shift-th timer value, or, below zero, each
// step 2^-shift large); for its low part and the timer, the step.
enum EnvelopeStage : uint8_t { kOff = 0, kAttack = 1, kDecay = 2, kSustain = 3, kRelease = 4 };
constexpr uint8_t kStepPatterns[3][4][8] = {{{0, 0, 0, 0, 0, 0, 0, 0},
                                             {0, 0, 0, 0, 0, 0, 0, 0},
                                             {0, 0, 0, 0, 0, 0, 0, 0},
                                             {0, 0, 0, 0, 0, 0, 0, 0}},
                                            {{0, 1, 0, 1, 0, 1, 0, 1},
                                             {0, 1, 0, 1, 1, 1, 0, 1},
                                             {0, 1, 1, 1, 0, 1, 1, 1},
                                             {0, 1, 1, 1, 1, 1, 1, 1}},
                                            {{1, 1, 1, 1, 1, 1, 1, 1},
                                             {2, 2, 1, 1, 1, 1, 1, 1},
                                             {2, 2, 1, 1, 2, 2, 1, 1},
                                             {2, 2, 2, 2, 2, 2, 1, 1}}};
constexpr uint8_t kStepPattern[16] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2};
constexpr int8_t kStepShift[16] = {0, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 0, -1, -2};

// The emulator's effective rate of an operator's envelope (OPL3_EnvelopeCalcRate and
// OPL3_EnvelopeUpdateRate), for its present stage.
void UpdateRate(opl3_slot& slot) {
  uint8_t reg = slot.reg_rr;
  if (slot.eg_gen == kOff || slot.eg_gen == kAttack) {
    reg = slot.reg_ar;
  } else if (slot.eg_gen == kDecay) {
    reg = slot.reg_dr;
  }
  if (reg == 0) {
    slot.eg_rate = 0;
    return;
  }
  const int ksv = slot.reg_ksr != 0 ? slot.channel->ksv : slot.channel->ksv >> 2;
  slot.eg_rate = static_cast<uint8_t>(std::min((reg << 2) + ksv, 0x3c));
}

// The envelope's step at a timer value (OPL3_EnvelopeCalc's increment).
uint8_t EnvelopeStep(uint8_t rate, uint16_t timer) {
  const int high = rate >> 2;
  const int low = rate & 3;
  const int shift = kStepShift[high];
  const uint8_t(&pattern)[8] = kStepPatterns[kStepPattern[high]][low];
  if (shift > 0) {
    if ((timer & ((1 << shift) - 1)) != 0) return 0;
    return pattern[(timer >> shift) & 7];
  }
  return static_cast<uint8_t>(pattern[timer & 7] << -shift);
}

// Whether the envelope's next sample moves it to another stage, whatever its step.
bool StageEnds(const opl3_slot& slot) {
  switch (slot.eg_gen) {
    case kAttack:
      return slot.eg_rout == 0;
    case kDecay:
      return slot.eg_rout >= slot.reg_sl << 4;
    case kSustain:
      return slot.reg_type == 0 && slot.eg_rout >= 0x1ff;
    case kRelease:
      return slot.eg_rout >= 0x1ff;
    default:
      return false;
  }
}

// One sample of an operator's envelope at a timer value, as OPL3_EnvelopeCalc and its stages
// take it (the attenuation it outputs is worked out anew from this state whenever it is used).
void EnvelopeSample(opl3_slot& slot, uint16_t timer) {
  const uint8_t step = EnvelopeStep(slot.eg_rate, timer);
  slot.eg_inc = step;
  int level = slot.eg_rout;
  switch (slot.eg_gen) {
    case kOff:
      level = 0x1ff;
      break;
    case kAttack:
      if (level == 0) {
        slot.eg_gen = kDecay;
        UpdateRate(slot);
        return;
      }
      level += (~level * step) >> 3;
      level = std::max(level, 0);
      break;
    case kDecay:
      if (level >= slot.reg_sl << 4) {
        slot.eg_gen = kSustain;
        UpdateRate(slot);
        return;
      }
      level += step;
      break;
    case kSustain:
    case kRelease:
      if (slot.eg_gen == kSustain && slot.reg_type != 0) return;
      if (level >= 0x1ff) {
        slot.eg_gen = kOff;
        slot.eg_rout = 0x1ff;
        UpdateRate(slot);
        return;
      }
      level += step;
      break;
    default:
      return;
  }
  slot.eg_rout = static_cast<int16_t>(level);
}

// An operator's envelope over `frames` samples from timer value `timer` on. Only the samples
// that can change it are taken: each stage's first, and those at which its rate steps.
void AdvanceEnvelope(opl3_slot& slot, uint16_t timer, uint64_t frames) {
  uint64_t at = 0;
  while (at < frames) {
    if (!StageEnds(slot)) {
      // At rest, sustained, or at a rate that never steps, the envelope stands still.
      if (slot.eg_gen == kOff) {
        slot.eg_rout = 0x1ff;
        return;
      }
      if ((slot.eg_gen == kSustain && slot.reg_type != 0) || (slot.eg_rate >> 2) == 0) return;
      const int shift = kStepShift[slot.eg_rate >> 2];
      if (shift > 0) {
        const uint32_t mask = (uint32_t{1} << shift) - 1;
        at += (0u - static_cast<uint16_t>(timer + at)) & mask;
        if (at >= frames) return;
      }
    }
    EnvelopeSample(slot, static_cast<uint16_t>(timer + at));
    ++at;
  }
}

}  // namespace

static_assert(sizeof(_opl3_chip) == sizeof(opl3_chip));

OplChip::OplChip() : opl_(std::make_unique<opl3_chip>()) {
  OPL3_Reset(opl_.get(), kOplRateHz);
}

OplChip::~OplChip() = default;

void OplChip::Write(uint8_t reg, uint8_t value) {
  opl3_chip& chip = *opl_;
  // A write that finds the queue full applies the oldest at once: the samples held back are
  // emulated first. Any other is queued where it would be after them, by the queue's clock
  // theirs ahead (a write that turns on feedback or the rhythm section is seen waiting in the
  // queue by PassOver, which then emulates them).
  if (owed_ != 0 && (chip.writebuf[chip.writebuf_last].reg & kQueuedWrite) != 0) Settle();
  chip.writebuf_samplecnt += owed_;
  OPL3_WriteRegBuffered(&chip, reg, value);
  chip.writebuf_samplecnt -= owed_;
}

void OplChip::Render(int16_t* mono, size_t frames) {
  Settle();
  emulated_.fetch_add(frames, std::memory_order_relaxed);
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

void OplChip::Emulate(size_t frames) {
  emulated_.fetch_add(frames, std::memory_order_relaxed);
  while (frames > 0) {
    const size_t n = std::min(frames, kChunkFrames);
    OPL3_GenerateStream(opl_.get(), stereo_.data(), static_cast<Bit32u>(n));
    frames -= n;
  }
}

void OplChip::Settle() {
  if (owed_ == 0) return;
  // Emulated from the state the closed form left, the first sample works out every
  // operator's output afresh (no operator feeds back), the second the mix of the outputs that
  // the first left a sample late, the third the resampler's sample before it.
  const size_t owed = owed_;
  owed_ = 0;
  Emulate(owed);
}

bool OplChip::Passable() const {
  const opl3_chip& chip = *opl_;
  if ((chip.rhy & kRhythmMode) != 0 || chip.newm != 0) return false;
  if (std::any_of(std::begin(chip.channel), std::end(chip.channel),
                  [](const opl3_channel& channel) { return channel.fb != 0; })) {
    return false;
  }
  for (uint32_t n = 0, i = chip.writebuf_cur; n < OPL_WRITEBUF_SIZE;
       ++n, i = (i + 1) % OPL_WRITEBUF_SIZE) {
    const opl3_writebuf& w = chip.writebuf[i];
    if ((w.reg & kQueuedWrite) == 0) break;
    const uint16_t reg = w.reg & 0x1ff;
    if ((reg >= 0xC0 && reg <= 0xC8 && (w.data & 0x0E) != 0) ||
        (reg == 0xBD && (w.data & kRhythmMode) != 0) || reg > 0xff) {
      return false;
    }
  }
  return true;
}

void OplChip::PassOver(size_t frames) {
  if (!Passable()) {
    Settle();
    Emulate(frames);
    return;
  }
  owed_ += frames;
  if (owed_ <= kSettleSamples) return;
  Advance(owed_ - kSettleSamples);
  owed_ = kSettleSamples;
}

void OplChip::Advance(uint64_t frames) {
  opl3_chip& chip = *opl_;
  if (frames > 0 && chip.samplecnt < chip.rateratio) {
    // A chip that has never sounded gives its first sample before it generates one.
    chip.samplecnt += 1 << 10;
    --frames;
  }
  while (frames > 0) {
    // The emulator applies the writes due at the end of each sample, by the queue's clock
    // before it counts that sample.
    uint64_t span = frames;
    const opl3_writebuf& next = chip.writebuf[chip.writebuf_cur];
    if ((next.reg & kQueuedWrite) != 0) {
      const uint64_t due =
          (next.time > chip.writebuf_samplecnt ? next.time - chip.writebuf_samplecnt : 0) + 1;
      span = std::min(span, due);
    }
    AdvanceSpan(span);
    const uint64_t last = chip.writebuf_samplecnt - 1;
    while ((chip.writebuf[chip.writebuf_cur].reg & kQueuedWrite) != 0 &&
           chip.writebuf[chip.writebuf_cur].time <= last) {
      opl3_writebuf& w = chip.writebuf[chip.writebuf_cur];
      w.reg &= 0x1ff;
      OPL3_WriteReg(&chip, w.reg, w.data);
      chip.writebuf_cur = (chip.writebuf_cur + 1) % OPL_WRITEBUF_SIZE;
    }
    frames -= span;
  }
}

void OplChip::AdvanceSpan(uint64_t frames) {
  opl3_chip& chip = *opl_;
  // The samples at each vibrato position: it steps after every timer value ending in 1023.
  uint64_t atPosition[8] = {};
  {
    uint64_t timer = chip.timer;
    uint8_t position = chip.vibpos;
    uint64_t left = frames;
    while (left > 0) {
      if (left >= 8192 && (timer & 1023) == 0) {
        const uint64_t rounds = left / 8192;
        for (uint64_t& n : atPosition) n += rounds * 1024;
        left -= rounds * 8192;
        continue;
      }
      const uint64_t n = std::min<uint64_t>(left, 1024 - (timer & 1023));
      atPosition[position] += n;
      left -= n;
      timer += n;
      if ((timer & 1023) == 0) position = static_cast<uint8_t>((position + 1) & 7);
    }
  }
  for (opl3_slot& slot : chip.slot) {
    // No operator feeds back (Passable), so the feedback is zero; the outputs are worked out
    // anew by the samples that Settle emulates.
    slot.fbmod = 0;
    uint64_t step = 0;
    if (slot.reg_vib != 0) {
      for (uint8_t position = 0; position < 8; ++position) {
        step += atPosition[position] * PhaseStep(slot, position, chip.vibshift);
      }
    } else {
      step = frames * PhaseStep(slot, 0, chip.vibshift);
    }
    slot.pg_phase = static_cast<uint32_t>(slot.pg_phase + step);
    AdvanceEnvelope(slot, chip.timer, frames);
  }
  SkipCounters(frames);
}

std::vector<int64_t> OplChip::State() const {
  const opl3_chip& chip = *opl_;
  const auto base = reinterpret_cast<const char*>(&chip);
  const auto at = [base](const void* p) {
    return static_cast<int64_t>(static_cast<const char*>(p) - base);
  };
  std::vector<int64_t> s;
  for (const opl3_slot& slot : chip.slot) {
    for (const int64_t v : {at(slot.channel),       at(slot.mod),           at(slot.trem),
                            int64_t{slot.out},      int64_t{slot.fbmod},    int64_t{slot.prout},
                            int64_t{slot.eg_rout},  int64_t{slot.eg_out},   int64_t{slot.eg_inc},
                            int64_t{slot.eg_gen},   int64_t{slot.eg_rate},  int64_t{slot.eg_ksl},
                            int64_t{slot.reg_vib},  int64_t{slot.reg_type}, int64_t{slot.reg_ksr},
                            int64_t{slot.reg_mult}, int64_t{slot.reg_ksl},  int64_t{slot.reg_tl},
                            int64_t{slot.reg_ar},   int64_t{slot.reg_dr},   int64_t{slot.reg_sl},
                            int64_t{slot.reg_rr},   int64_t{slot.reg_wf},   int64_t{slot.key},
                            int64_t{slot.pg_phase}}) {
      s.push_back(v);
    }
  }
  for (const opl3_channel& channel : chip.channel) {
    for (const void* p :
         {static_cast<const void*>(channel.slots[0]), static_cast<const void*>(channel.slots[1]),
          static_cast<const void*>(channel.pair), static_cast<const void*>(channel.out[0]),
          static_cast<const void*>(channel.out[1]), static_cast<const void*>(channel.out[2]),
          static_cast<const void*>(channel.out[3])}) {
      s.push_back(p == nullptr ? -1 : at(p));
    }
    for (const int64_t v : {int64_t{channel.chtype}, int64_t{channel.f_num}, int64_t{channel.block},
                            int64_t{channel.fb}, int64_t{channel.con}, int64_t{channel.alg},
                            int64_t{channel.ksv}, int64_t{channel.cha}, int64_t{channel.chb}}) {
      s.push_back(v);
    }
  }
  for (const int64_t v : {int64_t{chip.timer},
                          int64_t{chip.newm},
                          int64_t{chip.nts},
                          int64_t{chip.rhy},
                          int64_t{chip.vibpos},
                          int64_t{chip.vibshift},
                          int64_t{chip.tremolo},
                          int64_t{chip.tremolopos},
                          int64_t{chip.tremoloshift},
                          int64_t{chip.noise},
                          int64_t{chip.zeromod},
                          int64_t{chip.mixbuff[0]},
                          int64_t{chip.mixbuff[1]},
                          int64_t{chip.rateratio},
                          int64_t{chip.samplecnt},
                          int64_t{chip.oldsamples[0]},
                          int64_t{chip.oldsamples[1]},
                          int64_t{chip.samples[0]},
                          int64_t{chip.samples[1]},
                          static_cast<int64_t>(chip.writebuf_samplecnt),
                          int64_t{chip.writebuf_cur},
                          int64_t{chip.writebuf_last},
                          static_cast<int64_t>(chip.writebuf_lasttime),
                          static_cast<int64_t>(owed_)}) {
    s.push_back(v);
  }
  for (const opl3_writebuf& w : chip.writebuf) {
    s.push_back(static_cast<int64_t>(w.time));
    s.push_back(w.reg);
    s.push_back(w.data);
  }
  return s;
}

bool OplChip::AtRest() const {
  const opl3_chip& chip = *opl_;
  if (owed_ != 0) return false;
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
  if (owed_ != 0) return false;
  if ((chip.writebuf[chip.writebuf_cur].reg & kQueuedWrite) != 0) return false;
  if ((chip.rhy & kRhythmMode) != 0 || chip.newm != 0) return false;
  return std::all_of(std::begin(chip.slot), std::end(chip.slot), [](const opl3_slot& slot) {
    return slot.eg_gen == kEnvelopeOff && slot.key == 0 && slot.eg_rout == kEnvelopeSilent;
  });
}

void OplChip::RenderQuiet(int16_t* mono, size_t frames) {
  Settle();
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
  Settle();
  SkipCounters(frames);
}

void OplChip::CountAsAfter(uint64_t samples) {
  Settle();
  opl3_chip& chip = *opl_;
  // A fresh chip gives its first sample before it generates one, and its counters start at
  // zero but for the noise generator's seed.
  const uint64_t generated = samples > 0 ? samples - 1 : 0;
  chip.timer = 0;
  chip.tremolopos = 0;
  chip.vibpos = 0;
  chip.noise = 0x306600;
  const uint64_t queue = chip.writebuf_samplecnt;
  SkipCounters(generated);
  chip.writebuf_samplecnt = queue;
}

void OplChip::SkipCounters(uint64_t n) {
  opl3_chip& chip = *opl_;
  // The sample's own steps, as OPL3_Generate takes them: the tremolo position every 64 timer
  // values and the vibrato position every 1 024, each on the timer's value before it counts
  // on (both periods divide the 16-bit timer's wrap, so the wrap changes nothing).
  const uint64_t timer = chip.timer;
  chip.tremolopos = static_cast<uint8_t>((chip.tremolopos + StepsIn(timer, n, 64)) % 210);
  chip.tremolo = TremoloAt(chip.tremolopos, chip.tremoloshift);
  chip.vibpos = static_cast<uint8_t>((chip.vibpos + StepsIn(timer, n, 1024)) & 7);
  chip.timer = static_cast<uint16_t>((timer + n) & 0xffff);
  // The noise generator, a 23-bit shift register, steps once a sample.
  chip.noise = NoiseAfter(chip.noise, n);
  chip.writebuf_samplecnt += n;
}

}  // namespace rowfall
