#include "platform/sdl/sound_level.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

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

}  // namespace
}  // namespace rowfall
