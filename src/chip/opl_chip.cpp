#include "chip/opl_chip.h"

#include <adplug/nemuopl.h>

#include <algorithm>

namespace rowfall {

OplChip::OplChip() : opl_(std::make_unique<CNemuopl>(static_cast<int>(kOplRateHz))) {}

OplChip::~OplChip() = default;

void OplChip::Write(uint8_t reg, uint8_t value) {
  opl_->write(reg, value);
}

void OplChip::Render(int16_t* mono, size_t frames) {
  while (frames > 0) {
    const size_t n = std::min(frames, kChunkFrames);
    // update() fills n stereo frames, left then right. In OPL2 mode every channel feeds both
    // outputs, but the core computes the right output one sample after the left, so the right
    // channel is the left one delayed by a sample. Averaging the two would filter the treble;
    // the left channel alone is the OPL2's single output.
    opl_->update(stereo_.data(), static_cast<int>(n));
    for (size_t i = 0; i < n; ++i) mono[i] = stereo_[2 * i];
    mono += n;
    frames -= n;
  }
}

}  // namespace rowfall
