// The FM chip's sound through SDL's default audio device. The game's thread hands over each
// register write as it makes it; SDL's audio thread renders the emulated chip and plays it.
// Without a device the game runs silently: nobody fails to start for want of sound.
#pragma once

#include <SDL.h>

#include <array>
#include <cstdint>
#include <memory>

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
  // False when running silently.
  bool Active() const { return device_ != 0; }

 private:
  static void SDLCALL Callback(void* self, Uint8* stream, int bytes);
  void Fill(Uint8* out, int bytes);
  int64_t NowNs() const;
  void Close();

  // Chip samples rendered at a time between the resampler's feeds.
  static constexpr size_t kChunkFrames = 64;

  int64_t epochNs_ = 0;
  bool ownsSubsystem_ = false;
  SDL_AudioDeviceID device_ = 0;
  SDL_AudioSpec spec_{};
  SDL_AudioStream* resampler_ = nullptr;
  std::unique_ptr<OplChip> chip_;
  std::unique_ptr<LiveFmRenderer> renderer_;
  std::array<int16_t, kChunkFrames> chunk_{};
  uint64_t underruns_ = 0;  // audio thread only
};

}  // namespace rowfall
