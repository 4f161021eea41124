// The FM chip's sound through SDL's default audio device. The game's thread hands over each
// register write as it makes it; SDL's audio thread renders the emulated chip and plays it.
// Without a device the game runs silently: nobody fails to start for want of sound.
#pragma once

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/sdl/sound/sound_level.h"
#include "platform/sdl/timing/local_clock.h"

namespace rowfall {

class LiveFmRenderer;
class OplChip;

class SdlAudio {
 public:
  // Opens the default audio device. On failure prints one line on stderr and stays silent.
  SdlAudio();
  // Lets the chip's last sound ring out briefly, fades it, closes the device.
  ~SdlAudio();
  SdlAudio(const SdlAudio&) = delete;
  SdlAudio& operator=(const SdlAudio&) = delete;

  // A register write, taking effect at the time of the call. From one thread only.
  void Write(uint8_t reg, uint8_t value);
  // At the time of the call, as a write is placed: the chip's free-running counters set to
  // where they stand after `samples` samples of a run rendered from its start
  // (OplChip::CountAsAfter); the chip passed over `samples` samples without a sound, the
  // device's sound going on with no gap (OplChip::PassOver). The same thread as Write.
  void CountAsAfter(uint64_t samples);
  void PassOver(uint64_t samples);
  // False when running silently. A test seam, as ChipSamples is.
  bool Active() const { return device_ != 0; }

  // The level after the chip (GainForVolume), reached within a few milliseconds.
  void SetGain(float gain);
  // While paused the sound fades out within a few milliseconds and the chip stands still,
  // its notes held; on resuming they sound on from where they were. The time the writes are
  // stamped with leaves out the paused span, so the spacing of the writes around it holds.
  void Pause();
  void Resume();
  // The chip samples rendered so far (0 when running silently), and of them those the chip
  // passed over idle, emulating none of them. Test seams.
  int64_t ChipSamples() const;
  int64_t IdleSamples() const;
  // Of the chip samples, those emulated whole (the rest were idle or muted). A test seam.
  int64_t EmulatedSamples() const;

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int bytes);
  void Fill(Uint8* out, int bytes);
  int64_t NowNs() const;
  // The steady clock less the epoch, pauses and all.
  int64_t SteadyNs() const;
  void Close();

  // Chip samples rendered at a time between the resampler's feeds.
  static constexpr size_t kChunkFrames = 64;

  int64_t epochNs_ = 0;
  // The player's pauses, on the steady clock less the epoch; their ended spans are left out of
  // NowNs, added before paused_ is cleared.
  PausedTime pausedTime_;
  std::atomic<bool> paused_{false};
  float gain_ = 1;
  SoundLevel level_;
  bool ownsSubsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  SDL_AudioStream* resampler_ = nullptr;
  std::unique_ptr<OplChip> chip_;
  std::unique_ptr<LiveFmRenderer> renderer_;
  std::array<int16_t, kChunkFrames> chunk_{};
  // A whole request's chip samples while the chip idles, and the fraction of
  // a chip sample (in units of 1 / device rate) that the requests so far have left over.
  std::vector<int16_t> quiet_;
  int64_t quietCarry_ = 0;
  uint64_t underruns_ = 0;  // audio thread only
  std::atomic<int64_t> chipSamples_{0};
};

}  // namespace rowfall
