// The game's arithmetic: nearest-even conversions of single-precision values, the random
// generator and its seed, and the time of day.
#include "machine/numbers.h"

#include <gtest/gtest.h>

#include "machine/dac.h"
#include "machine/random.h"
#include "machine/time_of_day.h"
#include "scenario.h"

namespace rowfall {
namespace {

TEST(Rounding, NearestWithExactHalvesToEven) {
  const struct {
    long double value;
    int32_t expected;
  } cases[] = {{182.5L, 182}, {227.5L, 228}, {205.0L, 205}, {272.5L, 272},   {0.5L, 0},
               {1.5L, 2},     {-0.5L, 0},    {-1.5L, -2},   {199.4999L, 199}};
  for (const auto& c : cases) EXPECT_EQ(RoundNearestEven(c.value), c.expected) << double(c.value);
  // 15 x single 0.9 lies just below 13.5.
  EXPECT_EQ(RoundNearestEven(15 * Single(0.9f)), 13);
  EXPECT_EQ(RoundNearestEven(15 * 0.9L + 0.0000001L), 14);
}

TEST(Rounding, ShieldColumnsAndLifeIconsLandWhereTheSingleConstantsPutThem) {
  testing::StartedGame g;
  EXPECT_EQ(g.game.ShieldColumn(0), 63);
  EXPECT_EQ(g.game.ShieldColumn(1), 119);
  EXPECT_EQ(g.game.ShieldColumn(2), 175);
  EXPECT_EQ(g.game.ShieldColumn(3), 231);
  const int expectedIcon[] = {160, 182, 205, 228, 250, 272, 295};
  for (int16_t n = 1; n <= 7; ++n) {
    g.game.screen.ClearScreen(0);
    g.game.DrawLifeIcon(n, false);
    int left = -1;
    for (int x = 0; x < 320 && left < 0; ++x) {
      if (g.Pixel(x, 12) == 245) left = x;
    }
    EXPECT_EQ(left, expectedIcon[n - 1]) << "icon " << n;
  }
}

TEST(Wrap, SixteenBitSumsWrapBothWays) {
  EXPECT_EQ(Wrap16(32767 + 1), -32768);
  EXPECT_EQ(Wrap16(-32768 - 1), 32767);
  EXPECT_EQ(Wrap16(32767 + 10), -32759);
}

// Six bits widen to eight by repeating the top two: the ends reach black and full brightness
// and only the DAC's six bits count.
TEST(Dac, ComponentsWidenToTheFullRange) {
  const std::pair<uint8_t, uint8_t> cases[] = {{0, 0},    {1, 4},    {14, 56},  {16, 65},
                                               {32, 130}, {62, 251}, {63, 255}, {64 + 63, 255}};
  for (const auto& [six, eight] : cases) EXPECT_EQ(DacTo8Bit(six), eight) << int{six};
}

TEST(RandomNumbers, KnownSequenceFromTheInitialState) {
  Random r;
  // x' = 16598013 x + 12820163 mod 2^24 from 0x50000.
  uint32_t x = 0x50000;
  for (int i = 0; i < 1000; ++i) {
    x = static_cast<uint32_t>((16598013ull * x + 12820163ull) % 16777216ull);
    const float v = r.NextRandom();
    ASSERT_EQ(v, static_cast<float>(x) / 16777216.0f);
    ASSERT_GE(v, 0.0f);
    ASSERT_LT(v, 1.0f);
  }
  Random fresh;
  EXPECT_EQ(fresh.NextRandom() * 16777216.0f,
            11837123.0f);  // (16598013 * 327680 + 12820163) mod 2^24
}

TEST(RandomNumbers, SeedMixesTheUpperWordsOfTheWidenedDouble) {
  const struct {
    float seed;
    uint32_t state;
  } cases[] = {
      // 43200.0 as a double is 0x40E5180000000000: 0x1800 ^ 0x40E5 replaces bits 8 to 23.
      {43200.0f, 0x58E500},
      // 0.0 is all zero bits: bits 8 to 23 become 0 and bits 0 to 7 of 0x50000 stay 0.
      {0.0f, 0x000000},
      // 1.0 is 0x3FF0000000000000: 0x0000 ^ 0x3FF0.
      {1.0f, 0x3FF000},
  };
  for (const auto& c : cases) {
    Random r;
    r.SeedRandom(c.seed);
    EXPECT_EQ(r.State(), c.state) << c.seed;
  }
  // The low byte survives the seeding.
  Random r;
  r.SetState(0x1234AB);
  r.SeedRandom(1.0f);
  EXPECT_EQ(r.State(), 0x3FF0AB);
}

TEST(RandomNumbers, LargestValueIsBelowOne) {
  Random r;
  // The state before 0xFFFFFF: solve 16598013 x + 12820163 = 0xFFFFFF mod 2^24 by search
  // over the multiplicative inverse.
  uint64_t inverse = 1;
  for (uint64_t a = 16598013, e = (1u << 23) - 1; e; e >>= 1, a = a * a % 16777216) {
    if (e & 1) inverse = inverse * a % 16777216;
  }
  const uint64_t previous =
      (0xFFFFFFull - 12820163ull + 16777216ull) % 16777216ull * inverse % 16777216ull;
  r.SetState(static_cast<uint32_t>(previous));
  EXPECT_EQ(r.NextRandom(), 16777215.0f / 16777216.0f);
}

TEST(TimeOfDayReading, FormedInHundredthsAndRoundedToSingle) {
  EXPECT_EQ(TimeOfDayFromReading({12, 0, 0, 0}), 43200.0f);
  EXPECT_EQ(TimeOfDayFromReading({0, 0, 0, 5}), 0.05f);
  EXPECT_EQ(TimeOfDayFromReading({23, 59, 59, 99}), 86399.99f);
  EXPECT_LT(TimeOfDayFromReading({0, 0, 0, 1}), TimeOfDayFromReading({23, 59, 59, 99}));
}

TEST(RandomNumbers, DifferentStartTimesGiveDifferentSequences) {
  testing::Scenario a({12, 0, 0, 0}), b({12, 0, 1, 50});
  a.Run(1);
  b.Run(1);
  EXPECT_NE(a.game.random.State(), b.game.random.State());
  EXPECT_NE(a.game.config.erosionDX, b.game.config.erosionDX);
}

}  // namespace
}  // namespace rowfall
