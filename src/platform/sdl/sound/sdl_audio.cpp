#include "platform/sdl/sound/sdl_audio.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <thread>

#include "chip/live_fm_renderer.h"
#include "chip/opl_chip.h"

namespace rowfall {
namespace {

// The latency budget, from a register write to its sound leaving SDL for the sound server:
//   the renderer's fixed delay, one display refresh, so that the    14.3 ms
//   writes of a whole frame are in hand before they are needed
//   the device buffer, 256 frames, up to two of them queued         10.7 ms at 48 kHz
//   the last part-chunk of chip samples and the resampler's
//   look-ahead                                                        1.4 ms
// about 26 ms in all, inside the 30 ms beyond which a sound starts to lag its key press.
constexpr Uint16 kDeviceFrames = 256;
// A change of level, a pause and a resume take this long to fade, so that none of them clicks.
constexpr int64_t kFadeFrames = kOplRateHz * 4 / 1000;

void SayNoSound(const char* why) {
  std::fprintf(stderr, "rowfall: no audio device (%s); running without sound\n", why);
}

}  // namespace

SdlAudio::SdlAudio() : epochNs_(0), level_(kFadeFrames) {
  epochNs_ = SteadyNs();
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      SayNoSound(SDL_GetError());
      return;
    }
    ownsSubsystem_ = true;
  }

  // The chip renders at its own rate, and SDL's stream converts at the edge to whatever the
  // device likes best, so the device need not resample twice and the chip's sound never
  // depends on the device's rate.
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kOplRateHz);
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = kDeviceFrames;
  want.callback = &SdlAudio::Callback;
  want.userdata = this;
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &spec_,
                                SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_FORMAT_CHANGE |
                                    SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
  if (device_ == 0) {
    SayNoSound(SDL_GetError());
    Close();
    return;
  }
  resampler_ = SDL_NewAudioStream(AUDIO_S16SYS, 1, static_cast<int>(kOplRateHz), spec_.format,
                                  spec_.channels, spec_.freq);
  if (resampler_ == nullptr) {
    const std::string why = SDL_GetError();
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SayNoSound(why.c_str());
    Close();
    return;
  }
  // A request's chip samples at once, for the quiet path of Fill.
  quiet_.resize(static_cast<size_t>(int64_t{spec_.samples} * kOplRateHz / std::max(spec_.freq, 1)) +
                2);
  chip_ = std::make_unique<OplChip>();
  renderer_ = std::make_unique<LiveFmRenderer>(*chip_, LiveFmRenderer::Timing{});
  SDL_PauseAudioDevice(device_, 0);
}

SdlAudio::~SdlAudio() {
  if (device_ != 0) {
    // ShutDown has keyed the voices off and reset the chip: let the release ring out, then
    // the fade, then give the device time to play what it holds before it goes.
    renderer_->RequestClose(NowNs());
    using std::chrono::milliseconds;
    const auto limit = std::chrono::steady_clock::now() + milliseconds(400);
    while (!renderer_->Closed() && std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(milliseconds(2));
    }
    if (renderer_->Closed()) {
      const int bufferMs = 1000 * spec_.samples / std::max(spec_.freq, 1);
      std::this_thread::sleep_for(milliseconds(2 * bufferMs + 5));
    }
  }
  const uint64_t dropped = renderer_ ? renderer_->DroppedWrites() : 0;
  Close();
  // Only now is the audio thread done with the counters.
  if (dropped != 0 || underruns_ != 0) {
    std::fprintf(stderr, "rowfall: the sound lost %llu chip writes and ran dry %llu times\n",
                 static_cast<unsigned long long>(dropped),
                 static_cast<unsigned long long>(underruns_));
  }
}

void SdlAudio::Close() {
  // Closing the device waits for a running callback to return, so nothing below is in use.
  if (device_ != 0) SDL_CloseAudioDevice(device_);
  device_ = 0;
  if (resampler_ != nullptr) SDL_FreeAudioStream(resampler_);
  resampler_ = nullptr;
  if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  ownsSubsystem_ = false;
}

void SdlAudio::Write(uint8_t reg, uint8_t value) {
  if (device_ == 0) return;
  renderer_->Push(NowNs(), reg, value);
}

void SdlAudio::CountAsAfter(uint64_t samples) {
  if (device_ == 0) return;
  renderer_->PushCount(NowNs(), samples);
}

void SdlAudio::PassOver(uint64_t samples) {
  if (device_ == 0) return;
  renderer_->PushPass(NowNs(), samples);
}

int64_t SdlAudio::SteadyNs() const {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::nanoseconds>(now).count() - epochNs_;
}

int64_t SdlAudio::NowNs() const {
  return SteadyNs() - pausedTime_.EndedNs();
}

int64_t SdlAudio::ChipSamples() const {
  return chipSamples_.load(std::memory_order_relaxed);
}

int64_t SdlAudio::IdleSamples() const {
  return renderer_ ? static_cast<int64_t>(renderer_->IdleSamples()) : 0;
}

int64_t SdlAudio::EmulatedSamples() const {
  return chip_ ? static_cast<int64_t>(chip_->EmulatedSamples()) : 0;
}

void SdlAudio::SetGain(float gain) {
  gain_ = gain;
  if (!paused_.load(std::memory_order_relaxed)) level_.SetTarget(gain);
}

void SdlAudio::Pause() {
  if (paused_.load(std::memory_order_relaxed)) return;
  pausedTime_.Begin(SteadyNs());
  level_.SetTarget(0);
  paused_.store(true, std::memory_order_release);
}

void SdlAudio::Resume() {
  if (!paused_.load(std::memory_order_relaxed)) return;
  pausedTime_.End(SteadyNs());
  level_.SetTarget(gain_);
  paused_.store(false, std::memory_order_release);
}

void SDLCALL SdlAudio::Callback(void* self, Uint8* stream, int bytes) {
  static_cast<SdlAudio*>(self)->Fill(stream, bytes);
}

void SdlAudio::Fill(Uint8* out, int bytes) {
  if (paused_.load(std::memory_order_acquire) && level_.Silent()) {
    // Faded out: the chip stands still until the resume.
    const int got = std::max(0, SDL_AudioStreamGet(resampler_, out, bytes));
    std::memset(out + got, spec_.silence, static_cast<size_t>(bytes - got));
    return;
  }
  const int frameBytes = std::max(1, SDL_AUDIO_BITSIZE(spec_.format) / 8 * spec_.channels);
  const int deviceHz = std::max(spec_.freq, 1);
  // What the resampler still holds from the last request was rendered for this one.
  const int64_t heldFrames =
      int64_t{SDL_AudioStreamAvailable(resampler_) / frameBytes} * kOplRateHz / deviceHz;
  renderer_->Sync(NowNs(), heldFrames);
  int done = 0;
  if (level_.Silent()) {
    // Nothing of the chip is heard: the chip passes over the request's share of samples (the
    // fraction carried over) without emulating them, each write applied at its sample, so
    // that when the sound comes back it plays on as if it had been heard all along.
    done = std::max(0, SDL_AudioStreamGet(resampler_, out, bytes));
    quietCarry_ += int64_t{(bytes - done) / frameBytes} * kOplRateHz;
    const int64_t frames = quietCarry_ / deviceHz;
    quietCarry_ -= frames * deviceHz;
    renderer_->Pass(static_cast<size_t>(frames));
    chipSamples_.fetch_add(frames, std::memory_order_relaxed);
    std::memset(out + done, spec_.silence, static_cast<size_t>(bytes - done));
    return;
  }
  if (renderer_->Idling()) {
    // The chip idles: what is left of the request is silence unless a write wakes the chip
    // within it, so none of it need pass the resampler. The
    // chip's time moves on by the request's share of samples, the fraction carried over.
    done = std::max(0, SDL_AudioStreamGet(resampler_, out, bytes));
    quietCarry_ += int64_t{(bytes - done) / frameBytes} * kOplRateHz;
    const auto frames = static_cast<size_t>(
        std::min<int64_t>(quietCarry_ / deviceHz, static_cast<int64_t>(quiet_.size())));
    quietCarry_ -= static_cast<int64_t>(frames) * deviceHz;
    const std::span<int16_t> quiet(quiet_.data(), frames);
    renderer_->Render(quiet.data(), quiet.size());
    chipSamples_.fetch_add(static_cast<int64_t>(frames), std::memory_order_relaxed);
    level_.Apply(quiet);
    if (std::all_of(quiet.begin(), quiet.end(), [](int16_t x) { return x == 0; })) {
      std::memset(out + done, spec_.silence, static_cast<size_t>(bytes - done));
      return;
    }
    // Woken: the request's samples go through the resampler after all.
    ApplyOutputGain(quiet);
    SDL_AudioStreamPut(resampler_, quiet.data(), static_cast<int>(quiet.size_bytes()));
  }
  const int wanted = bytes - done;
  // Feed the resampler chip samples until it can give a whole device buffer; twice the chunks
  // that should take, so that a stream that stopped giving anything cannot spin the callback.
  const int64_t chipFrames = int64_t{wanted / frameBytes} * kOplRateHz / deviceHz;
  const int64_t maxChunks = 8 + 2 * chipFrames / static_cast<int64_t>(kChunkFrames);
  for (int64_t i = 0; i < maxChunks && SDL_AudioStreamAvailable(resampler_) < wanted; ++i) {
    renderer_->Render(chunk_.data(), chunk_.size());
    chipSamples_.fetch_add(static_cast<int64_t>(chunk_.size()), std::memory_order_relaxed);
    level_.Apply(chunk_);
    ApplyOutputGain(chunk_);
    if (SDL_AudioStreamPut(resampler_, chunk_.data(),
                           static_cast<int>(chunk_.size() * sizeof(int16_t))) != 0) {
      break;
    }
  }
  const int got = std::max(0, SDL_AudioStreamGet(resampler_, out + done, wanted));
  if (got < wanted) {
    std::memset(out + done + got, spec_.silence, static_cast<size_t>(wanted - got));
    ++underruns_;
  }
}

}  // namespace rowfall
