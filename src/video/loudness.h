// How loud a clip's sound is, as EBU R128 measures it (libebur128): its integrated loudness
// in LUFS, gated as the recommendation says, and its true peak in dBTP, between the samples as
// well as on them. And the one gain that brings a clip's sound to the loudness shared video is
// heard at, without letting its peaks past the ceiling that keeps a player's decoder from
// clipping: where both cannot hold, the ceiling wins.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace rowfall::video {

// The loudness a shared clip is brought to, and the ceiling its true peak stays under.
inline constexpr double kClipLoudnessLufs = -16.0;
inline constexpr double kClipPeakCeilingDbtp = -1.0;

// Mono sound at one rate, measured as it comes.
class LoudnessMeter {
 public:
  explicit LoudnessMeter(int rateHz);
  ~LoudnessMeter();
  LoudnessMeter(const LoudnessMeter&) = delete;
  LoudnessMeter& operator=(const LoudnessMeter&) = delete;

  void Add(std::span<const int16_t> samples);
  // Full scale is 1.
  void Add(std::span<const float> samples);

  // The integrated loudness, LUFS; none when no 400 ms block passes the gates (silence, or a
  // sound shorter than one block).
  std::optional<double> Integrated() const;
  // The true peak, dBTP; minus infinity for silence.
  double TruePeak() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

struct ClipGain {
  double db = 0;
  // The ceiling set the gain: the sound stays below the loudness asked for.
  bool peakLimited = false;
};

// How near the loudness asked for an encoded clip's sound must come; and how far below the
// ceiling its true peak must stay by this meter, for another meter (FFmpeg's, which
// oversamples through its own resampler) to find it under the ceiling too.
inline constexpr double kClipLoudnessTolerance = 0.5;
inline constexpr double kClipMeterMargin = 0.1;

// The gain, in dB, that takes a sound of `loudness` and `truePeak` to kClipLoudnessLufs, or
// as near as the ceiling allows with `headroom` dB kept below it (for what an encoder adds to
// the peaks); none for a sound with no loudness to measure, which is kept as it is.
std::optional<ClipGain> ChooseClipGain(std::optional<double> loudness, double truePeak,
                                       double headroom);

// After an encoding at `gain` whose sound, decoded again, measured `loudness` and `truePeak`:
// whether to encode again, and at what gain. Again when its true peak passed the ceiling (less
// the meter's margin), always, lower; or when its loudness missed by more than
// kClipLoudnessTolerance and `mayCorrectLoudness`, as near as the ceiling allows with
// `headroom` kept. An encoder's effect on the level is close to proportional, so each
// correction is the difference measured. The gain says whether the ceiling held it down.
struct GainCorrection {
  ClipGain gain;
  bool encodeAgain = false;
};
GainCorrection CorrectClipGain(const ClipGain& gain, std::optional<double> loudness,
                               double truePeak, double headroom, bool mayCorrectLoudness);

}  // namespace rowfall::video
