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
