/*
 * Measures the loudness and true peak of mono sound with libebur128 and turns such figures into a
 * gain in dB. Added samples build up in one meter, so both readings cover everything given so far.
 * The gain functions hold no state: one picks a gain, the other adjusts it from a new measurement.
 */
#include "video/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace rowfall::video {

struct LoudnessMeter::State {
  ebur128_state* meter = nullptr;
  ~State() { ebur128_destroy(&meter); }
};

LoudnessMeter::LoudnessMeter(int rateHz) : state_(std::make_unique<State>()) {
  state_->meter =
      ebur128_init(1, static_cast<unsigned long>(rateHz), EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  if (state_->meter == nullptr) throw std::bad_alloc();
}

LoudnessMeter::~LoudnessMeter() = default;

void LoudnessMeter::Add(std::span<const int16_t> samples) {
  if (ebur128_add_frames_short(state_->meter, samples.data(), samples.size()) != EBUR128_SUCCESS) {
    throw std::bad_alloc();
  }
}

void LoudnessMeter::Add(std::span<const float> samples) {
  if (ebur128_add_frames_float(state_->meter, samples.data(), samples.size()) != EBUR128_SUCCESS) {
    throw std::bad_alloc();
  }
}

std::optional<double> LoudnessMeter::Integrated() const {
  double lufs = 0;
  // Silence measures as minus infinity, which counts as no loudness.
  if (ebur128_loudness_global(state_->meter, &lufs) != EBUR128_SUCCESS || !std::isfinite(lufs)) {
    return std::nullopt;
  }
  return lufs;
}

double LoudnessMeter::TruePeak() const {
  double peak = 0;
  ebur128_true_peak(state_->meter, 0, &peak);
  // The library's peak is linear: 1.0 gives 0 dB, 0.5 about -6.
  return peak > 0 ? 20 * std::log10(peak) : -HUGE_VAL;
}

std::optional<ClipGain> ChooseClipGain(std::optional<double> loudness, double truePeak,
                                       double headroom) {
  if (!loudness || !std::isfinite(truePeak)) return std::nullopt;
  const double toLoudness = kClipLoudnessLufs - *loudness;
  const double toCeiling = kClipPeakCeilingDbtp - headroom - truePeak;
  // The smaller gain wins: with 8 dB wanted and 5 dB of room, it is 5 and peak-limited.
  return ClipGain{std::min(toLoudness, toCeiling), toCeiling < toLoudness};
}

GainCorrection CorrectClipGain(const ClipGain& gain, std::optional<double> loudness,
                               double truePeak, double headroom, bool mayCorrectLoudness) {
  // More than the difference is taken off peaks that passed: an encoder's rise in them is not
  // quite proportional to the gain.
  constexpr double kMore = 0.25;
  const double ceiling = kClipPeakCeilingDbtp - kClipMeterMargin;
  // Peaks come first, whatever the loudness: 0.5 dB over at a gain of 6 gives 5.25.
  if (truePeak > ceiling) return {{gain.db - (truePeak - ceiling) - kMore, true}, true};
  const double toLoudness = loudness ? kClipLoudnessLufs - *loudness : 0;
  if (gain.peakLimited || !mayCorrectLoudness || std::abs(toLoudness) <= kClipLoudnessTolerance) {
    return {gain, false};
  }
  const double toCeiling = ceiling - headroom - truePeak;
  // The headroom leaves no room to go louder, so the gain stays and is only marked as
  // peak-limited.
  if (toLoudness > 0 && toCeiling <= 0) return {{gain.db, true}, false};
  return {{gain.db + std::min(toLoudness, toCeiling), toCeiling < toLoudness}, true};
}

}  // namespace rowfall::video
