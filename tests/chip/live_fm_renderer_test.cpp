#include "chip/live_fm_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <deque>
#include <vector>

#include "chip/opl_chip.h"
#include "chip_doubles.h"
#include "signal_measures.h"
#include "sound/fm.h"

namespace rowfall {
namespace {

using testing::PlacingSynth;
using testing::RecordingPort;

constexpr int64_t kMs = 1'000'000;
constexpr double kFrameNs = 1e9 / 70.086;
constexpr double kSamplesPerNs = kOplRateHz / 1e9;
constexpr size_t kChunk = 64;  // what the device side renders at a time

// How the audio device asks for sound, in wall time.
struct DeviceCase {
  const char* name;
  int periodFrames;
  int deviceHz;
  int64_t jitterNs;  // each request comes up to this much early or late
  double skew;       // how much faster than the wall clock the device's crystal runs
};

// A simulated audio device: requests at the device's pace, each preceded by the game's writes
// made up to that moment, the device side rendering chip chunks until it has enough.
class Simulation {
 public:
  Simulation(LiveFmRenderer& renderer, const DeviceCase& device)
      : renderer_(renderer), device_(device) {}

  void MakeWrite(int64_t timeNs, uint8_t reg, uint8_t value) {
    pending_.push_back({timeNs, reg, value});
  }

  void RunUntil(int64_t endNs) {
    const double periodNs = 1e9 * device_.periodFrames / device_.deviceHz / (1 + device_.skew);
    const double chipFramesPerRequest =
        static_cast<double>(device_.periodFrames) * kOplRateHz / device_.deviceHz;
    for (;;) {
      const int64_t at = static_cast<int64_t>(static_cast<double>(requests_) * periodNs) + Jitter();
      if (at >= endNs) return;
      while (!pending_.empty() && pending_.front().timeNs <= at) {
        const auto& w = pending_.front();
        renderer_.Push(w.timeNs, w.reg, w.value);
        pending_.pop_front();
      }
      renderer_.Sync(at, static_cast<int64_t>(static_cast<double>(out.size()) - demand_));
      demand_ += chipFramesPerRequest;
      while (static_cast<double>(out.size()) < demand_) {
        const size_t at0 = out.size();
        out.resize(at0 + kChunk);
        if (heard) {
          renderer_.Render(out.data() + at0, kChunk);
        } else {
          renderer_.Pass(kChunk);
        }
      }
      ++requests_;
    }
  }

  // Stops the device's requests for a while, as a stalled sound server would.
  void Stall(int64_t ns) {
    const double periodNs = 1e9 * device_.periodFrames / device_.deviceHz / (1 + device_.skew);
    requests_ += static_cast<uint64_t>(static_cast<double>(ns) / periodNs);
  }

  std::vector<int16_t> out;
  // While false the device side passes over the samples (the sound muted); they come out as 0.
  bool heard = true;

 private:
  struct Write {
    int64_t timeNs;
    uint8_t reg;
    uint8_t value;
  };
  int64_t Jitter() {
    if (device_.jitterNs == 0) return 0;
    seed_ = seed_ * 6364136223846793005ull + 1442695040888963407ull;
    const int64_t span = 2 * device_.jitterNs + 1;
    return static_cast<int64_t>((seed_ >> 33) % static_cast<uint64_t>(span)) - device_.jitterNs;
  }

  LiveFmRenderer& renderer_;
  DeviceCase device_;
  std::deque<Write> pending_;
  uint64_t requests_ = 0;
  uint64_t seed_ = 12345;
  double demand_ = 0;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
  *os << c.name;
}

const DeviceCase kDevices[] = {
    {"Steady48kHz256", 256, 48000, 0, 0},
    {"Steady44kHz256", 256, 44100, 0, 0},
    {"Steady48kHz128", 128, 48000, 0, 0},
    {"Jittery48kHz256", 256, 48000, 2 * kMs, 0},
    {"FastCrystal48kHz256", 256, 48000, 500'000, 0.001},
    {"SlowCrystal44kHz256", 256, 44100, 500'000, -0.001},
    // A device that paces itself in whole milliseconds: 5 ms for 256 frames at 44.1 kHz.
    {"MillisecondPaced44kHz256", 256, 44100, 1 * kMs, 0.161},
    {"FarTooSlow48kHz256", 256, 48000, 1 * kMs, -0.05},
};

class LiveFmTiming : public ::testing::TestWithParam<DeviceCase> {};

// The shot's pitch as the game changes it: one key-on per frame, a few microseconds into it.
TEST_P(LiveFmTiming, FrameByFrameWritesKeepTheirSpacing) {
  PlacingSynth synth;
  LiveFmRenderer renderer(synth, LiveFmRenderer::Timing{});
  Simulation sim(renderer, GetParam());
  constexpr int kFrames = 1400;  // 20 seconds: long enough for the crystals to drift apart
  // The device has run for a while when the sound starts, as it has by the time start-up is
  // over and a game begins; the mapping has learnt the device's pace by then.
  constexpr double kStartNs = 1500 * kMs;
  std::vector<int64_t> made;
  for (int f = 0; f < kFrames; ++f) {
    const auto t = static_cast<int64_t>(kStartNs + f * kFrameNs) + 30'000;
    sim.MakeWrite(t, 0xA1, static_cast<uint8_t>(f));
    sim.MakeWrite(t + 2'000, 0xB1, 0x35);
    made.push_back(t);
  }
  sim.RunUntil(static_cast<int64_t>(kStartNs + kFrames * kFrameNs) + 100 * kMs);

  ASSERT_EQ(synth.placed.size(), 2u * kFrames);
  EXPECT_EQ(renderer.LateWrites(), 0u);
  EXPECT_EQ(renderer.Resyncs(), 0u);
  // Within a millisecond of the writes' own spacing, as the device plays it (a device whose
  // crystal runs fast plays more samples in a second of the wall clock); a renderer that
  // applied each request's writes together would be off by up to a whole request (5 ms and
  // more).
  const double samplesPerNs = kSamplesPerNs * (1 + GetParam().skew);
  const double tolerance = 1.0 * kMs * samplesPerNs;
  const auto first = static_cast<double>(synth.placed[0].sample);
  for (int f = 0; f < kFrames; ++f) {
    const auto& p = synth.placed[2 * static_cast<size_t>(f)];
    ASSERT_EQ(p.value, static_cast<uint8_t>(f));
    const double expected =
        first + static_cast<double>(made[static_cast<size_t>(f)] - made[0]) * samplesPerNs;
    ASSERT_NEAR(static_cast<double>(p.sample), expected, tolerance) << "frame " << f;
    EXPECT_GE(synth.placed[2 * static_cast<size_t>(f) + 1].sample, p.sample);
  }
}

INSTANTIATE_TEST_SUITE_P(Devices, LiveFmTiming, ::testing::ValuesIn(kDevices),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(LiveFmRenderer, PlacesAWriteItsDelayAfterItsMaking) {
  PlacingSynth synth;
  LiveFmRenderer::Timing timing;
  timing.delayNs = 12 * kMs;
  LiveFmRenderer renderer(synth, timing);
  Simulation sim(renderer, kDevices[0]);
  // The device's first request, at time 0, stands for chip sample 0.
  const int64_t made[] = {0, 7 * kMs + 123, 100 * kMs, 1000 * kMs + 5};
  for (int64_t t : made) sim.MakeWrite(t, 1, 0);
  sim.RunUntil(1100 * kMs);
  ASSERT_EQ(synth.placed.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    const double expected = static_cast<double>(made[i] + timing.delayNs) * kSamplesPerNs;
    EXPECT_NEAR(static_cast<double>(synth.placed[i].sample), expected, 1.0) << i;
  }
}

TEST(LiveFmRenderer, AfterAStallCatchesUpInOrderAndKeepsTimeAgain) {
  PlacingSynth synth;
  LiveFmRenderer renderer(synth, LiveFmRenderer::Timing{});
  // A device a little fast and unsteady, as real ones are.
  const DeviceCase device{"Unsteady", 256, 48000, 500'000, 0.01};
  Simulation sim(renderer, device);
  constexpr int kFrames = 280;
  for (int f = 0; f < kFrames; ++f) {
    sim.MakeWrite(static_cast<int64_t>(f * kFrameNs), 0xA0, static_cast<uint8_t>(f));
  }
  sim.RunUntil(2000 * kMs);
  sim.Stall(300 * kMs);
  sim.RunUntil(4100 * kMs);

  EXPECT_EQ(renderer.Resyncs(), 1u);
  // What was made while the device stood still comes late, all of it, in order.
  EXPECT_GE(renderer.LateWrites(), 15u);
  EXPECT_LE(renderer.LateWrites(), 25u);
  ASSERT_EQ(synth.placed.size(), static_cast<size_t>(kFrames));
  for (size_t i = 0; i < kFrames; ++i) ASSERT_EQ(synth.placed[i].value, static_cast<uint8_t>(i));
  // From the first frame made after the stall, frames are a frame apart again, as the device
  // plays them.
  const double frameSamples = kFrameNs * kSamplesPerNs * (1 + device.skew);
  for (size_t i = 162; i + 1 < kFrames; ++i) {
    EXPECT_NEAR(static_cast<double>(synth.placed[i + 1].sample - synth.placed[i].sample),
                frameSamples, 0.5 * kMs * kSamplesPerNs)
        << i;
  }
}

TEST(LiveFmRenderer, KeyedNoteSoundsOnWhileNoWritesCome) {
  // A pause: the game keys the march note on, then makes no write for two seconds.
  OplChip chip;
  LiveFmRenderer renderer(chip, LiveFmRenderer::Timing{});
  Simulation sim(renderer, kDevices[0]);
  RecordingPort port;
  Fm fm(port);
  fm.ResetFm();
  fm.SetupVoice(1);
  fm.SetModulatorLevel(1, 40);
  fm.NoteOn(1, 1, 686);
  for (const auto& w : port.writes) sim.MakeWrite(10 * kMs, w.reg, w.value);
  sim.RunUntil(2100 * kMs);
  const size_t end = sim.out.size();
  EXPECT_GT(testing::Rms(sim.out, end - kOplRateHz / 10, end), 1000);
}

// Closed while muted, the sound ends as soon as a heard one would: the window waits for it.
TEST(LiveFmRenderer, CloseWhileMutedEndsAfterTheTailAndFade) {
  PlacingSynth synth(10000);
  LiveFmRenderer::Timing timing;
  LiveFmRenderer renderer(synth, timing);
  Simulation sim(renderer, kDevices[0]);
  sim.heard = false;
  sim.RunUntil(500 * kMs);
  renderer.RequestClose(500 * kMs);
  sim.RunUntil(500 * kMs + timing.delayNs + timing.tailNs);
  EXPECT_FALSE(renderer.Closed());
  sim.RunUntil(500 * kMs + timing.delayNs + timing.tailNs + timing.fadeNs + 10 * kMs);
  EXPECT_TRUE(renderer.Closed());
}

TEST(LiveFmRenderer, CloseRendersTheTailThenFadesToSilence) {
  constexpr int16_t kLevel = 10000;
  PlacingSynth synth(kLevel);
  LiveFmRenderer::Timing timing;
  LiveFmRenderer renderer(synth, timing);
  Simulation sim(renderer, kDevices[0]);
  sim.RunUntil(500 * kMs);
  EXPECT_FALSE(renderer.Closed());
  const int64_t closeAt = 500 * kMs;  // the chip has rendered a little past it
  renderer.RequestClose(closeAt);
  sim.RunUntil(1000 * kMs);
  ASSERT_TRUE(renderer.Closed());

  const auto& s = sim.out;
  const auto fadeStart = static_cast<size_t>(
      static_cast<double>(closeAt + timing.delayNs + timing.tailNs) * kSamplesPerNs);
  const auto fadeEnd =
      fadeStart + static_cast<size_t>(static_cast<double>(timing.fadeNs) * kSamplesPerNs);
  ASSERT_GT(s.size(), fadeEnd + 100);
  const size_t slack = 2;
  for (size_t i = 0; i + slack < fadeStart; ++i) ASSERT_EQ(s[i], kLevel) << i;
  for (size_t i = fadeStart + slack; i + 1 < fadeEnd; ++i) {
    ASSERT_LT(s[i], kLevel) << i;
    ASSERT_LE(s[i + 1], s[i]) << i;
  }
  for (size_t i = fadeEnd + slack; i < s.size(); ++i) ASSERT_EQ(s[i], 0) << i;
}

TEST(LiveFmRenderer, AFullQueueLosesTheNewWriteAndCountsIt) {
  PlacingSynth synth;
  LiveFmRenderer renderer(synth, LiveFmRenderer::Timing{});
  for (size_t i = 0; i < LiveFmRenderer::kQueueCapacity; ++i) {
    ASSERT_TRUE(renderer.Push(0, static_cast<uint8_t>(i), 0));
  }
  EXPECT_FALSE(renderer.Push(0, 0xFF, 1));
  EXPECT_EQ(renderer.DroppedWrites(), 1u);
  renderer.Sync(0);
  std::vector<int16_t> out(kOplRateHz / 10);
  renderer.Render(out.data(), out.size());
  ASSERT_EQ(synth.placed.size(), LiveFmRenderer::kQueueCapacity);
  for (size_t i = 0; i < synth.placed.size(); ++i) {
    ASSERT_EQ(synth.placed[i].reg, static_cast<uint8_t>(i));
  }
}

// The chip, never owning up to being at rest: it renders every sample.
class ContinuousChip final : public FmSynth {
 public:
  void Write(uint8_t reg, uint8_t value) override { chip_.Write(reg, value); }
  void Render(int16_t* mono, size_t frames) override { chip_.Render(mono, frames); }

 private:
  OplChip chip_;
};

// The game's writes at their times: start-up, then a note now and then with silences long
// enough for the chip to idle between them (once a note has died away its phases still turn,
// and the chip's output flickers between 0 and -1, its "negative zero").
void MakeGameSounds(Simulation& sim) {
  RecordingPort port;
  Fm fm(port);
  auto make = [&](int64_t at) {
    for (size_t i = 0; i < port.writes.size(); ++i) {
      sim.MakeWrite(at + static_cast<int64_t>(i) * 3'000, port.writes[i].reg, port.writes[i].value);
    }
    port.writes.clear();
  };
  fm.ResetFm();
  for (int16_t v = 1; v <= 5; ++v) fm.SetupVoice(v);
  make(100 * kMs);
  const int16_t voices[] = {1, 3, 5};
  for (int n = 0; n < 3; ++n) {
    const int64_t at = (1700 + 2500 * n) * kMs + n * 777'777;
    fm.NoteOn(voices[n], 5, static_cast<int16_t>(400 + 150 * n));
    make(at);
    fm.NoteOff(voices[n]);
    make(at + 150 * kMs);
  }
}

// Idle between the notes, the renderer gives the device what a chip rendered sample by sample
// gives, every note's first sample where it was.
TEST(LiveFmRenderer, IdlesThroughSilenceAndSoundsOnAsAContinuousRun) {
  for (const DeviceCase& device : {kDevices[0], kDevices[3]}) {
    ContinuousChip reference;
    OplChip chip;
    LiveFmRenderer continuous(reference, LiveFmRenderer::Timing{});
    LiveFmRenderer idling(chip, LiveFmRenderer::Timing{});
    Simulation a(continuous, device);
    Simulation b(idling, device);
    MakeGameSounds(a);
    MakeGameSounds(b);
    a.RunUntil(9500 * kMs);
    b.RunUntil(9500 * kMs);
    ASSERT_EQ(a.out.size(), b.out.size());
    for (size_t i = 0; i < a.out.size(); ++i) {
      ASSERT_EQ(a.out[i], b.out[i]) << device.name << ": sample " << i;
    }
    EXPECT_GT(testing::Rms(a.out, 0, a.out.size()), 0.0);
    EXPECT_EQ(continuous.IdleSamples(), 0u);
    // The silences (1.6 s after start-up, about 1.5 s after each note has died away) less half a
    // second each.
    EXPECT_GT(idling.IdleSamples(), 2u * kOplRateHz) << device.name;
  }
}

// Muted while notes sound (one keyed before the muting, one keyed and sounding as it ends), the
// chip emulates none of the muted samples, and when the sound comes back the device gets what
// a chip rendered sample by sample gives.
TEST(LiveFmRenderer, PassesOverMutedSamplesAndSoundsOnAsAContinuousRun) {
  for (const DeviceCase& device : {kDevices[0], kDevices[3]}) {
    ContinuousChip reference;
    OplChip chip;
    LiveFmRenderer continuous(reference, LiveFmRenderer::Timing{});
    LiveFmRenderer muted(chip, LiveFmRenderer::Timing{});
    Simulation a(continuous, device);
    Simulation b(muted, device);
    MakeGameSounds(a);
    MakeGameSounds(b);
    constexpr int64_t kMuteNs = 1750 * kMs, kUnmuteNs = 4300 * kMs;
    a.RunUntil(kMuteNs);
    b.RunUntil(kMuteNs);
    const size_t mutedFrom = b.out.size();
    const uint64_t emulated = chip.EmulatedSamples();
    b.heard = false;
    a.RunUntil(kUnmuteNs);
    b.RunUntil(kUnmuteNs);
    const size_t mutedTo = b.out.size();
    EXPECT_EQ(chip.EmulatedSamples(), emulated) << device.name << ": emulated while muted";
    EXPECT_GT(testing::Rms(a.out, mutedFrom, mutedTo), 0.0) << "notes sound while muted";
    EXPECT_GT(testing::Rms(a.out, mutedTo - 100, mutedTo), 0.0) << "a note sounds at the end";
    b.heard = true;
    a.RunUntil(9500 * kMs);
    b.RunUntil(9500 * kMs);
    ASSERT_EQ(a.out.size(), b.out.size());
    for (size_t i = 0; i < a.out.size(); ++i) {
      if (i >= mutedFrom && i < mutedTo) continue;
      ASSERT_EQ(a.out[i], b.out[i]) << device.name << ": sample " << i;
    }
    EXPECT_GT(testing::Rms(a.out, mutedTo, a.out.size()), 0.0);
  }
}

}  // namespace
}  // namespace rowfall
