#include "platform/sdl/sound/sound_level.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "chip/opl_chip.h"
#include "game/game.h"
#include "headless/headless_machine.h"
#include "recording_port.h"
#include "sound/fm.h"

namespace rowfall {
namespace {

TEST(SoundLevel, VolumeToGain) {
  EXPECT_EQ(GainForVolume(100, false), 1.0f);
  EXPECT_EQ(GainForVolume(0, false), 0.0f);
  EXPECT_FLOAT_EQ(GainForVolume(50, false), 0.25f);
  EXPECT_EQ(GainForVolume(100, true), 0.0f);
}

TEST(SoundLevel, FullLevelLeavesTheChipsSamplesAlone) {
  SoundLevel level(200);
  std::vector<int16_t> samples{0, 1, -1, 32767, -32768, 1234};
  const std::vector<int16_t> before = samples;
  level.Apply(samples);
  EXPECT_EQ(samples, before);
}

TEST(SoundLevel, FadesWithoutAJumpAndHoldsTheTarget) {
  constexpr int kRamp = 200;
  SoundLevel level(kRamp);
  level.SetTarget(0);
  std::vector<int16_t> samples(kRamp + 50, 20000);
  level.Apply(samples);
  // Down in even steps, each under one ramp step of the full level, and silent by the end.
  for (size_t i = 1; i < samples.size(); ++i) {
    EXPECT_LE(std::abs(samples[i] - samples[i - 1]), 20000 / kRamp + 1) << i;
  }
  EXPECT_EQ(samples[kRamp - 1], 0);
  EXPECT_TRUE(level.Silent());
  level.SetTarget(0.25f);
  EXPECT_FALSE(level.Silent());
  std::vector<int16_t> back(kRamp, 20000);
  level.Apply(back);
  EXPECT_EQ(back.back(), 5000);
  EXPECT_LT(back.front(), 200);
}

TEST(OutputGain, RaisesEverySampleAndHoldsThoseBeyondFullScaleAtIt) {
  struct Case {
    int16_t in, out;
  };
  const Case kCases[] = {
      {0, 0},           {1, 2},           {-1, -2},       {1000, 1800},
      {-1000, -1800},   {18204, 32767},   {18205, 32767}, {20000, 32767},
      {-18204, -32767}, {-18205, -32768}, {32767, 32767}, {-32768, -32768},
  };
  for (const Case& c : kCases) {
    std::vector<int16_t> sample{c.in};
    ApplyOutputGain(sample);
    EXPECT_EQ(sample[0], c.out) << c.in;
  }
}

// The game's loudest sound: every voice keyed on at once with the levels the program's own
// start-up gives it, rendered through the chip, then taken through the window's level at
// volume 100 as the audio device's callback takes it.
class LoudestMix : public ::testing::Test {
 protected:
  struct Note {
    int16_t GameConfig::*voice;
    int16_t block;
    int16_t fNumber;
  };

  // The largest sample, in size.
  static int Peak(const std::vector<int16_t>& samples) {
    int peak = 0;
    for (const int16_t s : samples) peak = std::max(peak, std::abs(int{s}));
    return peak;
  }

  std::vector<int16_t> Render(const std::vector<Note>& notes) {
    HeadlessMachine headless;
    Machine machine = headless.AsMachine();
    auto game = std::make_unique<Game>(machine);
    game->StartUp();
    OplChip chip;
    for (const auto& w : headless.FmLog()) chip.Write(w.reg, w.value);
    // The start-up's reset spreads over some milliseconds of the chip's time.
    std::vector<int16_t> settle(kOplRateHz / 20);
    chip.Render(settle.data(), settle.size());
    testing::RecordingPort port;
    Fm fm(port);
    for (const Note& n : notes) fm.NoteOn(game->config.*n.voice, n.block, n.fNumber);
    for (const auto& w : port.writes) chip.Write(w.reg, w.value);
    std::vector<int16_t> samples(kOplRateHz / 4);
    chip.Render(samples.data(), samples.size());
    return samples;
  }

  static void ThroughTheWindowsLevel(std::vector<int16_t>& samples) {
    SoundLevel level(200, GainForVolume(100, false));
    level.Apply(samples);
    ApplyOutputGain(samples);
  }
};

TEST_F(LoudestMix, PeaksAboutThreeDecibelsBelowFullScaleAndNeverClips) {
  // Each voice at the pitches the game plays it at; its loudest is kept for the mix.
  const std::vector<std::vector<Note>> kVoicePitches = {
      {{&GameConfig::voiceMarch, 1, 686},
       {&GameConfig::voiceMarch, 1, 578},
       {&GameConfig::voiceMarch, 1, 514},
       {&GameConfig::voiceMarch, 1, 456}},
      {{&GameConfig::voiceShot, 5, 256},
       {&GameConfig::voiceShot, 5, 383},
       {&GameConfig::voiceShot, 5, 511}},
      {{&GameConfig::voiceInvaderHit, 6, 640},
       {&GameConfig::voiceInvaderHit, 6, 840},
       {&GameConfig::voiceInvaderHit, 6, 1000}},
      {{&GameConfig::voiceUfo, 5, 432},
       {&GameConfig::voiceUfo, 5, 514},
       {&GameConfig::voiceUfo, 4, 473}},
      {{&GameConfig::voiceCannonHit, 1, 256},
       {&GameConfig::voiceCannonHit, 1, 383},
       {&GameConfig::voiceCannonHit, 1, 511}},
  };
  std::vector<Note> loudest;
  int sumOfPeaks = 0;
  for (const std::vector<Note>& pitches : kVoicePitches) {
    int best = -1;
    Note bestNote{};
    for (const Note& note : pitches) {
      const int peak = Peak(Render({note}));
      if (peak > best) best = peak, bestNote = note;
    }
    ASSERT_GT(best, 0);
    loudest.push_back(bestNote);
    sumOfPeaks += best;
  }
  ASSERT_EQ(loudest.size(), kVoicePitches.size());
  // However the voices' waves line up, the mix never passes the sum of their peaks: raised,
  // even that stays inside full scale.
  EXPECT_LT(static_cast<float>(sumOfPeaks) * kOutputGain, 32767.0f) << sumOfPeaks;

  std::vector<int16_t> mix = Render(loudest);
  const int chipPeak = Peak(mix);
  ThroughTheWindowsLevel(mix);
  const int peak = Peak(mix);
  // The gain applies to the mix as a whole: nothing was held at full scale on the way.
  EXPECT_NEAR(peak, static_cast<float>(chipPeak) * kOutputGain, 1.0f) << chipPeak;
  const double dbfs = 20 * std::log10(peak / 32767.0);
  EXPECT_GT(dbfs, -4.0) << peak;
  EXPECT_LT(dbfs, -2.5) << peak;
}

}  // namespace
}  // namespace rowfall
