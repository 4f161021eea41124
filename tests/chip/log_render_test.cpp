#include "chip/log_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "chip_doubles.h"
#include "signal_measures.h"
#include "sound/fm.h"

namespace rowfall {
namespace {

using testing::PlacingSynth;
using testing::RecordingPort;

constexpr uint64_t kRefresh = kTicksPerRefresh;

struct TickCase {
  uint64_t tick;
  uint64_t sample;
};

// 49716 / (64 x 70.086) = 11.083... samples per tick, 709.357... per refresh.
const TickCase kTicks[] = {
    {0, 0},
    {1, 11},
    {63, 698},
    {kRefresh, 709},
    {2 * kRefresh, 1418},
    {3 * kRefresh, 2128},
    // 70086 refreshes are exactly 1000 seconds.
    {70086 * kRefresh, 49'716'000},
    {70086 * kRefresh - 1, 49'715'988},
    {70086 * kRefresh + 1, 49'716'011},
};

TEST(SampleOfTick, MapsRefreshTimeToChipSamples) {
  for (const TickCase& c : kTicks) EXPECT_EQ(SampleOfTick(c.tick), c.sample) << c.tick;
}

// A 128-bit reference, to check the 64-bit arithmetic against.
__extension__ typedef unsigned __int128 Wide;

TEST(SampleOfTick, StaysExactForTicksWhoseProductOverflows64Bits) {
  // t x 49716000 overflows 64 bits from t = 3.7e11 (about 98 days of play).
  for (uint64_t tick : {uint64_t{370'000'000'000}, uint64_t{1} << 45, uint64_t{1} << 52,
                        (uint64_t{1} << 60) + 12345}) {
    const Wide exact = static_cast<Wide>(tick) * 49'716'000 / (kRefresh * 70'086);
    EXPECT_EQ(SampleOfTick(tick), static_cast<uint64_t>(exact)) << tick;
  }
}

TEST(FmLogRenderer, AppliesEachWriteAtTheSampleOfItsTick) {
  // Writes within one refresh, several at one tick, and a long silence between.
  const std::vector<TimedFmWrite> log = {
      {0, 0x20, 1},
      {0, 0x23, 1},
      {5, 0xA0, 0xAE},
      {kRefresh, 0xB0, 0x26},
      {kRefresh + 1, 0xB0, 0x26},
      {kRefresh + 40, 0xA1, 3},
      {500 * kRefresh + 7, 0xB0, 0},
  };
  PlacingSynth synth;
  FmLogRenderer renderer(synth, {});
  for (const auto& w : log) renderer.Write(w.tick, w.reg, w.value);
  renderer.Finish(600 * kRefresh);

  ASSERT_EQ(synth.placed.size(), log.size());
  for (size_t i = 0; i < log.size(); ++i) {
    EXPECT_EQ(synth.placed[i].sample, SampleOfTick(log[i].tick)) << i;
    EXPECT_EQ(synth.placed[i].reg, log[i].reg) << i;
    EXPECT_EQ(synth.placed[i].value, log[i].value) << i;
  }
  EXPECT_EQ(synth.rendered, SampleOfTick(600 * kRefresh));
  EXPECT_EQ(renderer.Samples().size(), SampleOfTick(600 * kRefresh));
}

TEST(FmLogRenderer, AppliesAWriteFromThePastAtOnceAndInOrder) {
  PlacingSynth synth;
  FmLogRenderer renderer(synth, {});
  renderer.Write(10 * kRefresh, 0xB0, 1);
  renderer.Write(2 * kRefresh, 0xB0, 2);
  renderer.Finish(kRefresh);  // an end before the last write renders nothing more
  ASSERT_EQ(synth.placed.size(), 2u);
  EXPECT_EQ(synth.placed[1].sample, SampleOfTick(10 * kRefresh));
  EXPECT_EQ(synth.placed[1].value, 2);
  EXPECT_EQ(renderer.SamplesRendered(), SampleOfTick(10 * kRefresh));
}

// A march note as the game plays it: the voice set up at start-up, then keyed on and off.
std::vector<TimedFmWrite> MarchNoteLog(uint64_t onTick, uint64_t offTick) {
  RecordingPort port;
  Fm fm(port);
  fm.ResetFm();
  fm.SetupVoice(1);
  fm.SetModulatorLevel(1, 40);
  std::vector<TimedFmWrite> log;
  for (const auto& w : port.writes) log.push_back({0, w.reg, w.value});
  port.writes.clear();
  fm.NoteOn(1, 1, 686);
  for (const auto& w : port.writes) log.push_back({onTick, w.reg, w.value});
  port.writes.clear();
  fm.NoteOff(1);
  for (const auto& w : port.writes) log.push_back({offTick, w.reg, w.value});
  return log;
}

TEST(RenderFmLog, NoteStartsAtTheSampleOfItsKeyOn) {
  // Ticks that fall at the start of a refresh and inside one.
  for (uint64_t onTick :
       {uint64_t{30 * kRefresh}, uint64_t{30 * kRefresh + 17}, uint64_t{45 * kRefresh + 63}}) {
    const auto s =
        RenderFmLog(MarchNoteLog(onTick, onTick + 20 * kRefresh), onTick + 30 * kRefresh);
    const size_t on = SampleOfTick(onTick);
    size_t first = 0;
    while (first < s.size() && s[first] == 0) ++first;
    // Nothing before the key-on; the chip's note within a few samples of it (it takes a
    // write's access time and the first steps of the waveform).
    EXPECT_GE(first, on) << onTick;
    EXPECT_LE(first, on + 8) << onTick;
  }
}

TEST(RenderFmLog, SameLogGivesTheSameSamplesBitForBit) {
  const auto log = MarchNoteLog(10 * kRefresh + 3, 40 * kRefresh);
  const auto a = RenderFmLog(log, 90 * kRefresh);
  const auto b = RenderFmLog(log, 90 * kRefresh);
  ASSERT_EQ(a.size(), SampleOfTick(90 * kRefresh));
  EXPECT_EQ(a, b);
  EXPECT_GT(testing::Rms(a, SampleOfTick(12 * kRefresh), SampleOfTick(40 * kRefresh)), 100);
}

TEST(FmLogRenderer, StreamsTheSameSamplesAsTheWholeRender) {
  const auto log = MarchNoteLog(3 * kRefresh, 50 * kRefresh);
  const uint64_t end = 100 * kRefresh + 5;  // many of the sink's blocks, and a part-block
  std::vector<int16_t> streamed;
  size_t calls = 0;
  FmLogRenderer renderer([&](const int16_t* samples, size_t count) {
    streamed.insert(streamed.end(), samples, samples + count);
    ++calls;
  });
  for (const auto& w : log) renderer.Write(w.tick, w.reg, w.value);
  renderer.Finish(end);
  EXPECT_EQ(streamed, RenderFmLog(log, end));
  EXPECT_GT(calls, 1u);
  EXPECT_TRUE(renderer.Samples().empty());
}

}  // namespace
}  // namespace rowfall
