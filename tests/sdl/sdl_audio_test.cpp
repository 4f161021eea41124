#include "platform/sdl/sound/sdl_audio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "chip/fm_synth.h"
#include "sound/fm.h"

namespace rowfall {
namespace {

// The game's writes go to the device as the window's FM port would pass them.
class AudioPort final : public FmPort {
 public:
  explicit AudioPort(SdlAudio& audio) : audio_(audio) {}
  void WriteRegister(uint8_t reg, uint8_t value) override { audio_.Write(reg, value); }

 private:
  SdlAudio& audio_;
};

void PlayAndShutDown(SdlAudio& audio) {
  AudioPort port(audio);
  Fm fm(port);
  fm.ResetFm();
  for (int16_t v = 1; v <= 5; ++v) fm.SetupVoice(v);
  fm.SetModulatorLevel(1, 40);
  fm.NoteOn(1, 1, 686);
  fm.NoteOn(2, 5, 300);
  for (int16_t v = 1; v <= 5; ++v) fm.NoteOff(v);
  fm.ResetFm();
}

class SdlAudioDevice : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u); }
  void TearDown() override {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
  }
};

TEST_F(SdlAudioDevice, OpensTakesWritesAndClosesOnTheDummyDriver) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ::testing::internal::CaptureStderr();
  {
    SdlAudio audio;
    ASSERT_TRUE(audio.Active());
    PlayAndShutDown(audio);
  }
  // A device that was fed in time never ran dry and lost no write: the close says nothing.
  // (It counts a request it could not fill whole, and names the count only when there was one.)
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // It started the audio subsystem itself, so it stopped it again.
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SdlAudioDevice, LeavesTheCallersAudioSubsystemRunning) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
  {
    SdlAudio audio;
    ASSERT_TRUE(audio.Active());
    PlayAndShutDown(audio);
  }
  EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(SdlAudioDevice, RunsSilentlyWithoutAnAudioDevice) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  ::testing::internal::CaptureStderr();
  {
    SdlAudio audio;
    EXPECT_FALSE(audio.Active());
    PlayAndShutDown(audio);
  }
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(said.find("rowfall: no audio device ("), 0u) << said;
  EXPECT_NE(said.find("); running without sound\n"), std::string::npos) << said;
  EXPECT_EQ(said.find('\n'), said.size() - 1) << "one line only: " << said;
}

}  // namespace
}  // namespace rowfall

namespace rowfall {
namespace {

TEST_F(SdlAudioDevice, APauseStopsTheChipAfterItsFadeAndResumesIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.Active());
  const auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  const auto advancesWithin = [&](int ms) {
    const int64_t before = audio.ChipSamples();
    for (int waited = 0; waited < ms; waited += 5) {
      sleep(5);
      if (audio.ChipSamples() > before) return true;
    }
    return false;
  };
  ASSERT_TRUE(advancesWithin(2000)) << "the device takes samples";
  audio.Pause();
  // The fade is a few milliseconds of samples, rendered at the device's next requests.
  int64_t stood = audio.ChipSamples();
  for (int waited = 0; waited < 2000; waited += 50) {
    sleep(50);
    if (audio.ChipSamples() == stood) break;
    stood = audio.ChipSamples();
  }
  sleep(300);
  EXPECT_EQ(audio.ChipSamples(), stood) << "the chip stands still while paused";
  audio.Resume();
  EXPECT_TRUE(advancesWithin(2000)) << "and goes on after";
}

// With nothing sounding the chip idles and the device is handed silence, the chip's time
// keeping the device's pace; a note wakes it.
TEST_F(SdlAudioDevice, ASilentChipIdlesAtTheDevicesPaceUntilANoteWakesIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.Active());
  AudioPort port(audio);
  Fm fm(port);
  fm.ResetFm();
  for (int16_t v = 1; v <= 5; ++v) fm.SetupVoice(v);
  const auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  // Half a second at rest, then idle.
  for (int waited = 0; audio.IdleSamples() == 0 && waited < 5000; waited += 10) sleep(10);
  ASSERT_GT(audio.IdleSamples(), 0);
  const int64_t chip = audio.ChipSamples();
  const int64_t idle = audio.IdleSamples();
  const auto start = std::chrono::steady_clock::now();
  sleep(600);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t rendered = audio.ChipSamples() - chip;
  // Every sample of the span idle; the chip's time moved on with the device's (loosely: the
  // dummy device paces itself by sleeping).
  EXPECT_EQ(audio.IdleSamples() - idle, rendered);
  EXPECT_GT(static_cast<double>(rendered), 0.5 * seconds * kOplRateHz);
  EXPECT_LT(static_cast<double>(rendered), 1.5 * seconds * kOplRateHz);
  fm.NoteOn(1, 5, 400);
  sleep(200);
  const int64_t woken = audio.IdleSamples();
  sleep(200);
  EXPECT_EQ(audio.IdleSamples(), woken) << "the note sounds: the chip is emulated";
}

// Muted while a note sounds, the chip's time keeps the device's pace but not one sample of it is
// emulated; the sound back on, the chip is emulated again.
TEST_F(SdlAudioDevice, AMutedChipEmulatesNothingWhileANoteSounds) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  SdlAudio audio;
  ASSERT_TRUE(audio.Active());
  AudioPort port(audio);
  Fm fm(port);
  fm.ResetFm();
  for (int16_t v = 1; v <= 5; ++v) fm.SetupVoice(v);
  fm.NoteOn(1, 5, 400);
  const auto sleep = [](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); };
  sleep(100);
  audio.SetGain(GainForVolume(100, true));
  // The fade down takes a few milliseconds.
  sleep(100);
  const int64_t chip = audio.ChipSamples();
  const int64_t emulated = audio.EmulatedSamples();
  const auto start = std::chrono::steady_clock::now();
  for (int frame = 0; frame < 42; ++frame) {
    fm.NoteOn(1, 5, static_cast<int16_t>(400 + 4 * frame));
    sleep(14);
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const int64_t passed = audio.ChipSamples() - chip;
  EXPECT_EQ(audio.EmulatedSamples(), emulated) << "emulated while muted";
  EXPECT_GT(static_cast<double>(passed), 0.5 * seconds * kOplRateHz);
  EXPECT_LT(static_cast<double>(passed), 1.5 * seconds * kOplRateHz);
  audio.SetGain(GainForVolume(100, false));
  sleep(200);
  EXPECT_GT(audio.EmulatedSamples() - emulated, kOplRateHz / 20) << "heard again";
}

}  // namespace
}  // namespace rowfall
