// Clips read back through libavformat: one picture per refresh at the refresh's exact rate,
// each lossless picture the surface of its refresh, the chip's sound sample for sample (or,
// resampled, at its pitch and in time with the pictures), the cuts where the program's events
// put them, and every way a clip can fail leaving no file behind.
#include "video/clip.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <numeric>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "chip/log_render.h"
#include "decoded_clip.h"
#include "look/cpu_look.h"
#include "machine/dac.h"
#include "machine/refresh.h"
#include "replay/runner.h"
#include "replay/script.h"
#include "video/clip_library.h"
#include "video/loudness.h"
#include "video/progress.h"
#include "video/yuv.h"

namespace rowfall::video {
namespace {

using testing::DecodeClip;
using testing::DecodedClip;

// A game started at once, a shot fired in its first wave, and a stop soon after.
constexpr const char* kShotScript =
    "clock 12:00:00.00\n"
    "at refresh 1 key space\n"
    "at wave 1 frame 40 hold 0x01\n"
    "at wave 1 frame 42 hold 0x00\n"
    "at wave 1 frame 150 stop\n";

// The shot's voice is the chip's second channel: its key-on goes to register 0xB1.
constexpr uint8_t kShotKeyRegister = 0xB1;

// What the run shows and sounds, refresh by refresh, taken straight from the machine.
struct Reference {
  std::vector<std::vector<uint32_t>> pictures;  // index: refresh - 1
  std::vector<IndexedPicture> indexed;          // index: refresh - 1
  std::vector<int> waveOf;                      // the wave under way, index: refresh - 1
  std::vector<TimedFmWrite> writes;
  uint64_t shotTick = 0;
  uint64_t lastRefresh = 0;

  // Chip samples of refreshes first to end - 1.
  std::vector<int16_t> Sound(uint64_t first, uint64_t end) const {
    std::vector<TimedFmWrite> before;
    for (const TimedFmWrite& w : writes) {
      if (w.tick < end * kTicksPerRefresh) before.push_back(w);
    }
    const std::vector<int16_t> all = RenderFmLog(before, end * kTicksPerRefresh);
    return {all.begin() + static_cast<ptrdiff_t>(SampleOfTick(first * kTicksPerRefresh)),
            all.end()};
  }
};

Reference RunReference(const replay::Script& script) {
  Reference ref;
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  auto run = std::make_unique<replay::SimRun>(
      script, replay::RunOutputs{nowhere, nullptr, nullptr, nullptr, {}}, 0);
  run->onRefresh = [&](const HeadlessMachine& hm, uint64_t refresh) {
    std::vector<uint32_t> picture;
    const auto& palette = hm.Palette();
    for (const uint8_t index : hm.Surface()) {
      const auto& c = palette[index];
      picture.push_back(uint32_t{DacTo8Bit(c[0])} << 16 | uint32_t{DacTo8Bit(c[1])} << 8 |
                        DacTo8Bit(c[2]));
    }
    ref.pictures.push_back(std::move(picture));
    IndexedPicture& shown = ref.indexed.emplace_back();
    std::copy(hm.Surface().begin(), hm.Surface().end(), shown.pixels.begin());
    for (size_t i = 0; i < palette.size(); ++i) {
      shown.palette[i] = DacColour{palette[i][0], palette[i][1], palette[i][2]};
    }
    shown.entryZeroByRow.fill(shown.palette[0]);
    ref.waveOf.push_back(run->game().Progress().wave);
    ref.lastRefresh = refresh;
  };
  run->onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
    ref.writes.push_back({r.tick, r.reg, r.value});
    if (r.reg == kShotKeyRegister && (r.value & 0x20) != 0 && ref.shotTick == 0) {
      ref.shotTick = r.tick;
    }
  };
  run->Run();
  std::fclose(nowhere);
  return ref;
}

std::string TempDir() {
  const std::string dir = ::testing::TempDir() + "clip_test_" + std::to_string(getpid()) + "_" +
                          ::testing::UnitTest::GetInstance()->current_test_info()->name();
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = opendir(dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      const std::string name = e->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(d);
  }
  return names;
}

ClipOutcome Make(const replay::Script& script, const ClipRequest& request,
                 uint64_t maxRefreshes = 0) {
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  ClipOutcome outcome = MakeClip(script, replay::RunOutputs{nowhere, nullptr, nullptr, nullptr, {}},
                                 maxRefreshes, request);
  std::fclose(nowhere);
  return outcome;
}

ClipRequest RawRequest(const std::string& path) {
  ClipRequest request;
  request.path = path;
  request.size = VideoSize{true, 320, 200};
  request.progress = false;
  return request;
}

// The strongest frequency between 100 Hz and 3 kHz of `count` samples from `first`: a coarse
// search, then a fine one around its best.
double Pitch(const std::vector<float>& sound, size_t first, size_t count, double rate) {
  std::vector<double> windowed(count);
  for (size_t i = 0; i < count; ++i) {
    const double w = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * static_cast<double>(i) /
                                          static_cast<double>(count));
    windowed[i] = w * sound[first + i];
  }
  const auto power = [&](double f) {
    double re = 0, im = 0;
    const double step = 2 * std::numbers::pi * f / rate;
    for (size_t i = 0; i < count; ++i) {
      re += windowed[i] * std::cos(step * static_cast<double>(i));
      im += windowed[i] * std::sin(step * static_cast<double>(i));
    }
    return re * re + im * im;
  };
  const auto search = [&](double from, double to, double step) {
    double best = from, bestPower = -1;
    for (double f = from; f <= to; f += step) {
      if (const double p = power(f); p > bestPower) {
        bestPower = p;
        best = f;
      }
    }
    return best;
  };
  const double coarse = search(100, 3000, 4);
  return search(coarse - 4, coarse + 4, 0.25);
}

std::vector<float> AsFloat(const std::vector<int16_t>& samples) {
  std::vector<float> out;
  for (const int16_t s : samples) out.push_back(static_cast<float>(s) / 32768.0f);
  return out;
}

class ClipTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    script_ = new replay::Script(replay::ParseScript(kShotScript));
    reference_ = new Reference(RunReference(*script_));
  }
  static void TearDownTestSuite() {
    delete script_;
    delete reference_;
  }
  static const replay::Script& script() { return *script_; }
  static const Reference& reference() { return *reference_; }

  // The first refresh of wave 1.
  static uint64_t WaveStart() {
    const auto& w = reference().waveOf;
    return static_cast<uint64_t>(std::find(w.begin(), w.end(), 1) - w.begin()) + 1;
  }

 private:
  static replay::Script* script_;
  static Reference* reference_;
};
replay::Script* ClipTest::script_ = nullptr;
Reference* ClipTest::reference_ = nullptr;

TEST_F(ClipTest, TheRefreshRateIsTheMachinesExactFraction) {
  const Rational rate = RefreshRate();
  EXPECT_EQ(int64_t{rate.num} * 1000, kRefreshMilliHz * rate.den);
  EXPECT_EQ(std::gcd(rate.num, rate.den), 1);
}

// Each cut, made losslessly: the pictures are the surfaces of exactly the refreshes the cut
// names, each one refresh apart in time, and the sound is the chip's, sample for sample.
TEST_F(ClipTest, ALosslessClipIsEachRefreshsPictureAndTheChipsSamples) {
  const uint64_t end = reference().lastRefresh + 1;
  struct Case {
    const char* from;
    const char* to;
    uint64_t first;
    uint64_t end;
  };
  const Case cases[] = {
      {"", "", 1, end},
      {"50", "refresh 80", 50, 80},
      {"game 1 wave 1", "", WaveStart(), end},
      {"", "game 1", 1, end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.from) + " to " + c.to);
    const std::string path = TempDir() + "/clip.mkv";
    ClipRequest request = RawRequest(path);
    if (*c.from != 0) request.from = std::get<CutPoint>(ParseCutPoint(c.from));
    if (*c.to != 0) request.to = std::get<CutPoint>(ParseCutPoint(c.to));
    const ClipOutcome outcome = Make(script(), request);
    ASSERT_EQ(outcome.status, ClipOutcome::Status::kMade) << outcome.message;
    EXPECT_EQ(outcome.from, c.first);
    EXPECT_EQ(outcome.to, c.end);

    const DecodedClip clip = DecodeClip(path, true);
    ASSERT_TRUE(clip.opened);
    EXPECT_EQ(clip.videoCodec, "ffv1");
    ASSERT_EQ(clip.pictures.size(), c.end - c.first);
    for (size_t k = 0; k < clip.pictures.size(); ++k) {
      ASSERT_EQ(clip.pictures[k], reference().pictures[c.first - 1 + k]) << "picture " << k;
      // Matroska keeps times in milliseconds: each picture is within half of one of its time.
      const double at = static_cast<double>(clip.pts[k]) * clip.timeBaseNum / clip.timeBaseDen;
      EXPECT_NEAR(at, static_cast<double>(k) * 1000 / kRefreshMilliHz, 0.0005) << "picture " << k;
    }
    EXPECT_EQ(clip.sampleRate, 49716);
    EXPECT_EQ(clip.sound, AsFloat(reference().Sound(c.first, c.end)));
    std::remove(path.c_str());
  }
}

// At the window's sizes the clip's picture is the window's: at a whole-number scale of the
// surface's width and at one between, every pixel is what the look library draws for the
// window's sharp look.
TEST_F(ClipTest, ALosslessClipAtTheWindowsSizesIsTheWindowsPicture) {
  for (const PixelSize size : {PixelSize{640, 480}, PixelSize{1000, 750}}) {
    SCOPED_TRACE(std::to_string(size.w) + "x" + std::to_string(size.h));
    const std::string path = TempDir() + "/clip.mkv";
    ClipRequest request = RawRequest(path);
    request.size = VideoSize{false, size.w, size.h};
    request.from = std::get<CutPoint>(ParseCutPoint("100"));
    request.to = std::get<CutPoint>(ParseCutPoint("104"));
    const ClipOutcome outcome = Make(script(), request);
    ASSERT_EQ(outcome.status, ClipOutcome::Status::kMade) << outcome.message;
    const DecodedClip clip = DecodeClip(path, true);
    ASSERT_EQ(clip.pictures.size(), 4u);
    EXPECT_EQ(clip.width, size.w);
    EXPECT_EQ(clip.height, size.h);
    for (size_t k = 0; k < clip.pictures.size(); ++k) {
      std::vector<uint32_t> window =
          DrawPicture(reference().indexed[99 + k], size, Look::kSharp, kArgb8888);
      for (uint32_t& p : window) p &= 0xFFFFFF;
      EXPECT_EQ(clip.pictures[k], window) << "picture " << k;
    }
    std::remove(path.c_str());
  }
}

// The formats a player shares: the exact rate and one time stamp per refresh, sound at 48 kHz
// lasting as long as the pictures, the shot at the chip's own pitch, and in time with them.
TEST_F(ClipTest, AnMp4OrWebmClipKeepsTheRefreshRateTheLengthThePitchAndTheSync) {
  const uint64_t first = WaveStart(), end = reference().lastRefresh + 1;
  const std::vector<int16_t> chip = reference().Sound(first, end);
  const double shotAt = static_cast<double>(SampleOfTick(reference().shotTick) -
                                            SampleOfTick(first * kTicksPerRefresh)) /
                        49716.0;
  ASSERT_GT(reference().shotTick, first * kTicksPerRefresh);
  const double chipPitch =
      Pitch(AsFloat(chip), static_cast<size_t>(shotAt * 49716) + 200, 4096, 49716);

  for (const char* name : {"clip.mp4", "clip.webm"}) {
    SCOPED_TRACE(name);
    const std::string path = TempDir() + "/" + name;
    ClipRequest request = RawRequest(path);
    request.from = std::get<CutPoint>(ParseCutPoint("game 1 wave 1"));
    const ClipOutcome outcome = Make(script(), request);
    ASSERT_EQ(outcome.status, ClipOutcome::Status::kMade) << outcome.message;

    const DecodedClip clip = DecodeClip(path, true);
    ASSERT_TRUE(clip.opened);
    const size_t n = end - first;
    // The colours come back as they went in, give or take the encoding's losses: a wrong
    // matrix or range, or red and blue swapped, would be off by far more.
    ASSERT_EQ(clip.pictures.size(), n);
    for (const size_t k : {size_t{0}, n / 2, n - 1}) {
      const auto& got = clip.pictures[k];
      const auto& want = reference().pictures[first - 1 + k];
      // Over the pixels that are not black, where a colour has a matrix to be wrong in.
      double error = 0;
      size_t coloured = 0;
      for (size_t i = 0; i < got.size(); ++i) {
        if (want[i] == 0) continue;
        ++coloured;
        for (const int shift : {0, 8, 16}) {
          error += std::abs(static_cast<int>((got[i] >> shift) & 0xFF) -
                            static_cast<int>((want[i] >> shift) & 0xFF));
        }
      }
      ASSERT_GT(coloured, 0u);
      EXPECT_LT(error / static_cast<double>(coloured * 3), 8.0) << "picture " << k;
    }
    ASSERT_EQ(clip.pts.size(), n);
    const bool mp4 = std::string(name).ends_with(".mp4");
    if (mp4) {
      // MP4 keeps the rate itself as its time base.
      EXPECT_EQ(int64_t{clip.timeBaseDen} * 1000, kRefreshMilliHz * 500);
      EXPECT_EQ(int64_t{clip.frameRateNum} * 1000, kRefreshMilliHz * clip.frameRateDen);
    } else {
      // WebM keeps times in milliseconds, so a reader can only estimate the rate; and it
      // starts every stream a few milliseconds late to make room for Opus's start-up.
      EXPECT_NEAR(static_cast<double>(clip.frameRateNum) / clip.frameRateDen,
                  kRefreshMilliHz / 1000.0, 0.01);
    }
    for (size_t k = 0; k < n; ++k) {
      const double at =
          static_cast<double>(clip.pts[k] - clip.pts[0]) * clip.timeBaseNum / clip.timeBaseDen;
      EXPECT_NEAR(at, static_cast<double>(k) * 1000 / kRefreshMilliHz, 0.0005) << "picture " << k;
    }
    const double seconds = static_cast<double>(n) * 1000 / kRefreshMilliHz;
    EXPECT_EQ(clip.sampleRate, 48000);
    // An encoder's last frame of sound may run on by less than a frame's length (AAC: 1024).
    EXPECT_NEAR(static_cast<double>(clip.sound.size()), seconds * 48000, 1024);

    const double pitch =
        Pitch(clip.sound, static_cast<size_t>(shotAt * 48000) + 200, 4096 * 48000 / 49716, 48000);
    EXPECT_NEAR(pitch, chipPitch, chipPitch * 0.01);

    // The sound lines up with the chip's at the shot: the best match of the two, over lags of
    // up to a tenth of a second, is within a refresh.
    const auto chipAt = [&](double t) {
      const double x = t * 49716;
      const auto i = static_cast<size_t>(x);
      if (i + 1 >= chip.size()) return 0.0;
      return (chip[i] + (chip[i + 1] - chip[i]) * (x - static_cast<double>(i))) / 32768.0;
    };
    const auto start = static_cast<int64_t>((shotAt - 0.05) * 48000);
    const int64_t window = 9600, most = 4800;
    int64_t bestLag = 0;
    double best = -1e300;
    for (int64_t lag = -most; lag <= most; lag += 4) {
      double sum = 0;
      for (int64_t i = 0; i < window; i += 2) {
        const int64_t at = start + i + lag;
        if (at < 0 || at >= static_cast<int64_t>(clip.sound.size())) continue;
        sum += clip.sound[static_cast<size_t>(at)] * chipAt(static_cast<double>(start + i) / 48000);
      }
      if (sum > best) {
        best = sum;
        bestLag = lag;
      }
    }
    EXPECT_LE(std::abs(bestLag), 48000 * 1000 / kRefreshMilliHz) << "lag " << bestLag;
    std::remove(path.c_str());
  }
}

// The loudness of a sound as the clips' meter takes it.
struct Level {
  std::optional<double> loudness;
  double truePeak = 0;
};
Level Measure(const std::vector<float>& sound, int rate) {
  LoudnessMeter meter(rate);
  meter.Add(std::span<const float>(sound));
  return {meter.Integrated(), meter.TruePeak()};
}

// The sound of a clip: the chip's own samples, exactly, where the clip keeps them (.mkv by
// default, or with the loudness off); or every sample the chip's times one gain, the same for
// the whole clip (so no voice is louder against another than the chip made it), chosen so that
// the clip sounds at -16 LUFS with its true peak under -1 dBTP, as its file decodes.
TEST_F(ClipTest, TheSoundIsTheChipsSamplesOrTheseTimesOneGain) {
  const uint64_t end = reference().lastRefresh + 1;
  const std::vector<int16_t> chip = reference().Sound(1, end);
  const Level chipLevel = Measure(AsFloat(chip), 49716);
  ASSERT_TRUE(chipLevel.loudness);
  // The game as it sounds is well below the loudness of shared clips.
  ASSERT_LT(*chipLevel.loudness, kClipLoudnessLufs - 5);
  struct Case {
    const char* name;
    VideoLoudness loudness;
    bool exact;
  };
  const Case cases[] = {
      {"clip.mkv", VideoLoudness::kFormatDefault, true},
      {"clip.mkv", VideoLoudness::kOff, true},
      {"clip.mkv", VideoLoudness::kOn, false},
      {"clip.mp4", VideoLoudness::kFormatDefault, false},
      {"clip.webm", VideoLoudness::kFormatDefault, false},
      {"clip.mp4", VideoLoudness::kOff, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " loudness " + std::to_string(static_cast<int>(c.loudness)));
    const std::string path = TempDir() + "/" + c.name;
    ClipRequest request = RawRequest(path);
    request.loudness = c.loudness;
    const ClipOutcome outcome = Make(script(), request);
    ASSERT_EQ(outcome.status, ClipOutcome::Status::kMade) << outcome.message;
    EXPECT_TRUE(outcome.notice.empty()) << outcome.notice;
    EXPECT_EQ(outcome.sound.normalised, !c.exact);
    const DecodedClip clip = DecodeClip(path, false);
    const bool lossless = std::string(c.name).ends_with(".mkv");
    if (lossless && c.exact) {
      EXPECT_EQ(clip.sound, AsFloat(chip));
    } else if (lossless) {
      // One gain, every sample rounded to the nearest step: no compressor, no limiter.
      ASSERT_EQ(clip.sound.size(), chip.size());
      const double gain = std::pow(10.0, outcome.sound.gainDb / 20);
      EXPECT_GT(gain, 2.0);
      for (size_t i = 0; i < chip.size(); ++i) {
        ASSERT_NEAR(clip.sound[i] * 32768.0, chip[i] * gain, 0.5 + 1e-3) << "sample " << i;
      }
    }
    const Level level = Measure(clip.sound, clip.sampleRate);
    ASSERT_TRUE(level.loudness);
    if (c.exact) {
      // Resampled, the chip's level stays as it was.
      EXPECT_NEAR(*level.loudness, *chipLevel.loudness, 0.1);
    } else {
      EXPECT_NEAR(*level.loudness, kClipLoudnessLufs, kClipLoudnessTolerance);
      EXPECT_NEAR(outcome.sound.loudness, *level.loudness, 0.3);
      EXPECT_LE(level.truePeak, kClipPeakCeilingDbtp);
    }
    std::remove(path.c_str());
  }
}

// A clip with no sound to measure (here the attract screen, which is silent) keeps it: silence
// stays exactly silence, and nothing is said.
TEST_F(ClipTest, ASilentClipStaysSilent) {
  const replay::Script quiet =
      replay::ParseScript("clock 12:00:00.00\nat refresh 90 key space\nat refresh 100 stop\n");
  for (const char* name : {"quiet.mp4", "quiet.webm", "quiet.mkv"}) {
    SCOPED_TRACE(name);
    const std::string path = TempDir() + "/" + name;
    ClipRequest request = RawRequest(path);
    request.loudness = VideoLoudness::kOn;
    request.to = std::get<CutPoint>(ParseCutPoint("80"));
    const ClipOutcome outcome = Make(quiet, request);
    ASSERT_EQ(outcome.status, ClipOutcome::Status::kMade) << outcome.message;
    EXPECT_FALSE(outcome.sound.normalised);
    EXPECT_TRUE(outcome.notice.empty());
    const DecodedClip clip = DecodeClip(path, false);
    ASSERT_GT(clip.sound.size(), 40000u);
    EXPECT_EQ(*std::max_element(clip.sound.begin(), clip.sound.end()), 0.0f);
    EXPECT_EQ(*std::min_element(clip.sound.begin(), clip.sound.end()), 0.0f);
    std::remove(path.c_str());
  }
}

// The meter takes the chip's numbers and a decoder's alike: a 1 kHz tone at half of full
// scale is -9.0 LUFS with its true peak at -6.0 dBTP, whichever way it comes; silence has no
// loudness to measure.
TEST(LoudnessTest, TheMeterReadsATonesLoudnessAndPeak) {
  constexpr int kRate = 48000;
  std::vector<int16_t> whole(3 * kRate);
  std::vector<float> asFloat(whole.size());
  for (size_t i = 0; i < whole.size(); ++i) {
    const double x = 0.5 * std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / kRate);
    whole[i] = static_cast<int16_t>(std::lround(x * 32768));
    asFloat[i] = static_cast<float>(x);
  }
  LoudnessMeter fromChip(kRate), fromDecoder(kRate), silent(kRate);
  fromChip.Add(std::span<const int16_t>(whole));
  fromDecoder.Add(std::span<const float>(asFloat));
  for (const LoudnessMeter* meter : {&fromChip, &fromDecoder}) {
    ASSERT_TRUE(meter->Integrated());
    EXPECT_NEAR(*meter->Integrated(), -9.0, 0.1);
    EXPECT_NEAR(meter->TruePeak(), -6.0, 0.1);
  }
  silent.Add(std::span<const int16_t>(std::vector<int16_t>(kRate)));
  EXPECT_FALSE(silent.Integrated());
  EXPECT_EQ(silent.TruePeak(), -HUGE_VAL);
}

// The gain: to -16 LUFS unless the true peak would pass -1 dBTP less the encoder's headroom,
// where the ceiling wins; none for a sound with no loudness. After an encoding: peaks past the
// ceiling (less the meter's margin) always bring another, lower; a loudness that missed brings
// one only while allowed and while the ceiling leaves room.
TEST(LoudnessTest, TheGainIsChosenAndCorrectedWithinTheCeiling) {
  struct Choice {
    std::optional<double> loudness;
    double truePeak;
    double headroom;
    std::optional<double> gain;
    bool peakLimited;
  };
  const Choice choices[] = {
      {-28.0, -15.0, 1.0, 12.0, false},  // room to spare: the loudness
      {-40.0, -16.0, 1.0, 14.0, true},   // the peak would pass: held at -2 dBTP
      {-40.0, -16.0, 0.0, 15.0, true},
      {-10.0, -2.0, 0.5, -6.0, false},  // a loud sound is made quieter
      {std::nullopt, -20.0, 0.5, std::nullopt, false},
      {-30.0, -HUGE_VAL, 0.5, std::nullopt, false},
  };
  for (const Choice& c : choices) {
    SCOPED_TRACE(std::to_string(c.loudness.value_or(0)) + " " + std::to_string(c.truePeak));
    const std::optional<ClipGain> gain = ChooseClipGain(c.loudness, c.truePeak, c.headroom);
    ASSERT_EQ(gain.has_value(), c.gain.has_value());
    if (!gain) continue;
    EXPECT_NEAR(gain->db, *c.gain, 1e-9);
    EXPECT_EQ(gain->peakLimited, c.peakLimited);
  }

  struct Correction {
    ClipGain gain;
    double loudness;
    double truePeak;
    bool mayCorrectLoudness;
    bool again;
    double db;
    bool peakLimited;
  };
  const Correction corrections[] = {
      {{12, false}, -16.2, -4.0, true, false, 12, false},  // near enough
      {{12, false}, -17.0, -4.0, true, true, 13, false},   // louder by what it missed
      {{12, false}, -15.2, -4.0, true, true, 11.2, false},
      {{12, false}, -17.0, -4.0, false, false, 12, false},  // corrected enough times
      {{12, false}, -18.0, -2.6, true, true, 12.5, true},   // up to the ceiling's headroom
      {{12, false}, -18.0, -1.5, true, false, 12, true},    // at it already
      {{12, false}, -16.0, -0.5, true, true, 11.15, true},  // past the ceiling: lower
      {{12, true}, -18.0, -0.8, false, true, 11.45, true},
      {{12, true}, -18.0, -2.0, true, false, 12, true},  // held by the ceiling: stands
  };
  for (const Correction& c : corrections) {
    SCOPED_TRACE(std::to_string(c.loudness) + " " + std::to_string(c.truePeak));
    const GainCorrection got =
        CorrectClipGain(c.gain, c.loudness, c.truePeak, 1.0, c.mayCorrectLoudness);
    EXPECT_EQ(got.encodeAgain, c.again);
    EXPECT_NEAR(got.gain.db, c.db, 1e-9);
    EXPECT_EQ(got.gain.peakLimited, c.peakLimited);
  }
}

// A script whose lines all wait for refreshes has them still to come while the attract screen
// waits for a key: its clip runs to them, as its run does, and is not cut short as a script
// with nothing left to do would be.
TEST_F(ClipTest, AScriptOfRefreshLinesAloneRunsToThem) {
  const replay::Script script =
      replay::ParseScript("clock 12:00:00.00\nat refresh 90 key space\nat refresh 100 stop\n");
  const std::string path = TempDir() + "/clip.mkv";
  const ClipOutcome outcome = Make(script, RawRequest(path));
  ASSERT_EQ(outcome.status, ClipOutcome::Status::kMade) << outcome.message;
  EXPECT_EQ(outcome.from, 1u);
  EXPECT_EQ(outcome.to, 100u);
  EXPECT_EQ(DecodeClip(path, false).pts.size(), 99u);
  std::remove(path.c_str());
}

// Whatever is wrong is said in one line naming the clip or the cut, before anything is
// written, and no file is left.
TEST_F(ClipTest, ABadRequestIsRefusedAndLeavesNoFile) {
  const std::string dir = TempDir();
  mkdir((dir + "/sub").c_str(), 0755);
  struct Case {
    std::string path;
    const char* from;
    const char* to;
    const char* says;
  };
  const Case cases[] = {
      {dir + "/clip.avi", "", "", "its extension names no video format (.mp4, .webm or .mkv)"},
      {dir + "/clip", "", "", "its extension names no video format"},
      {dir + "/none/clip.mp4", "", "", "No such file or directory"},
      {dir + "/sub", "", "", "its extension"},
      {dir + "/sub.mp4", "", "", "it is a directory"},
      {dir + "/clip.mp4", "game 2", "", "--from game 2: never comes; the run plays 1 game"},
      {dir + "/clip.mp4", "", "game 1 wave 2",
       "--to game 1 wave 2: never comes; game 1 has 1 wave"},
      {dir + "/clip.mp4", "100000", "", "--from refresh 100000: never comes; the run ends at"},
      {dir + "/clip.mp4", "80", "50", "the clip from refresh 80 to refresh 50 is empty"},
  };
  mkdir((dir + "/sub.mp4").c_str(), 0755);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + c.from + " " + c.to);
    ClipRequest request = RawRequest(c.path);
    if (*c.from != 0) request.from = std::get<CutPoint>(ParseCutPoint(c.from));
    if (*c.to != 0) request.to = std::get<CutPoint>(ParseCutPoint(c.to));
    const ClipOutcome outcome = Make(script(), request);
    EXPECT_EQ(outcome.status, ClipOutcome::Status::kBadRequest);
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
    EXPECT_EQ(outcome.message.find('\n'), std::string::npos);
    std::vector<std::string> files = FilesIn(dir);
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"sub", "sub.mp4"}));
  }
}

// A recording that fails is found by the first run, before any picture: a checkpoint that
// does not hold, or a line whose place can never come because the attract loop waits for a key
// no line types (bounded here, so that the run stops where it would otherwise show the attract
// screen for hours). Nothing is written and a file already under the clip's name stays whole.
TEST_F(ClipTest, ARecordingThatFailsWritesNothingAndReplacesNoFile) {
  struct Case {
    const char* script;
    int line;
    const char* says;
  };
  const Case cases[] = {
      {"clock 01:00:00.00\nat game 1 wave 1 frame 5 hold 8\n", 2,
       "game 1 wave 1 frame 5 can never come: the attract loop before game 1 waits for a key"},
      {"clock 01:00:00.00\nat refresh 3 key space\nat game 2 wave 1 frame 5 hold 8\n", 3,
       "game 2 wave 1 frame 5 can never come: the attract loop before game 2 waits for a key"},
      {"clock 12:00:00.00\nat refresh 1 key space\nat wave 1 frame 40 expect score=5\n"
       "at wave 1 frame 150 stop\n",
       3, "checkpoint at game 1 wave 1 frame 40 failed: score is 0, expected 5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string dir = TempDir();
    const std::string path = dir + "/clip.mkv";
    {
      std::FILE* f = std::fopen(path.c_str(), "w");
      std::fputs("precious\n", f);
      std::fclose(f);
    }
    ClipRequest request = RawRequest(path);
    request.to = std::get<CutPoint>(ParseCutPoint("60"));
    const ClipOutcome outcome = Make(replay::ParseScript(c.script), request, 20'000);
    EXPECT_EQ(outcome.status, ClipOutcome::Status::kRecordingFails) << outcome.message;
    EXPECT_EQ(outcome.failedLine, c.line);
    EXPECT_NE(outcome.message.find(c.says), std::string::npos) << outcome.message;
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"clip.mkv"});
    char text[16] = {};
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    EXPECT_NE(std::fgets(text, sizeof text, f), nullptr);
    std::fclose(f);
    EXPECT_STREQ(text, "precious\n");
    std::remove(path.c_str());
  }
}

// A program with no clip maker beside it (this test's own) says so in one line naming where it
// looked, as a failure to write the clip, and writes nothing.
TEST_F(ClipTest, AClipMakerThatIsNotThereIsOneLineAndNoFile) {
  const std::string dir = TempDir();
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  const ClipOutcome outcome =
      MakeClipFromLibrary(script(), replay::RunOutputs{nowhere, nullptr, nullptr, nullptr, {}}, 0,
                          RawRequest(dir + "/clip.mkv"));
  std::fclose(nowhere);
  EXPECT_EQ(outcome.status, ClipOutcome::Status::kWriteFailed);
  EXPECT_NE(outcome.message.find(": the clip maker cannot be loaded: neither "), std::string::npos)
      << outcome.message;
  EXPECT_NE(outcome.message.find("/rowfall-clips.so is there"), std::string::npos);
  EXPECT_EQ(outcome.message.find('\n'), std::string::npos);
  EXPECT_TRUE(FilesIn(dir).empty());
}

// An encoder that this FFmpeg lacks is named, and no temporary file is made for it.
TEST_F(ClipTest, AMissingEncoderIsNamedBeforeAnyFileIsMade) {
  const std::string dir = TempDir();
  const ClipFormat lacking[] = {
      {".mp4", "mp4", "no-such-video-encoder", "aac", false},
      {".mp4", "mp4", "libx264", "no-such-audio-encoder", false},
  };
  for (const ClipFormat& format : lacking) {
    std::string reason;
    EXPECT_EQ(ClipWriter::Open(dir + "/clip.mp4", format, ClipSettings{}, &reason), nullptr);
    EXPECT_NE(reason.find("has no no-such-"), std::string::npos) << reason;
    EXPECT_TRUE(FilesIn(dir).empty());
  }
}

// A write that fails (here a file size limit, which fails as a full disk does) ends the clip
// with a failure, the same for every container, whether it fails half way or at the file's
// first byte, and neither the clip nor its temporary file is left.
TEST_F(ClipTest, AWriteThatFailsLeavesNeitherTheClipNorItsTemporaryFile) {
  struct Case {
    const char* name;
    rlim_t limit;
  };
  const Case cases[] = {
      {"clip.mkv", 64 * 1024}, {"clip.mkv", 0}, {"clip.mp4", 0}, {"clip.webm", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.limit));
    const std::string dir = TempDir();
    const std::string path = dir + "/" + c.name;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const rlimit limit{c.limit, c.limit};
      setrlimit(RLIMIT_FSIZE, &limit);
      const ClipOutcome outcome = Make(script(), RawRequest(path));
      const bool said = outcome.message == "cannot write \"" + path + "\": File too large";
      _exit(outcome.status == ClipOutcome::Status::kWriteFailed && said ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(FilesIn(dir).empty());
  }
}

TEST(ClipOptionsTest, SizesQualitiesAndPointsOfTheRun) {
  EXPECT_EQ(std::get<VideoSize>(ParseVideoSize("960x720")), (VideoSize{false, 960, 720}));
  EXPECT_EQ(std::get<VideoSize>(ParseVideoSize("raw")), (VideoSize{true, 320, 200}));
  for (const char* bad : {"", "960", "960x", "x720", "961x720", "960x721", "0x0", "8192x720",
                          "960x720x1", "-960x720", "Raw", "960 x 720"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseVideoSize(bad))) << bad;
  }
  EXPECT_EQ(std::get<VideoLoudness>(ParseVideoLoudness("on")), VideoLoudness::kOn);
  EXPECT_EQ(std::get<VideoLoudness>(ParseVideoLoudness("off")), VideoLoudness::kOff);
  for (const char* bad : {"", "yes", "On", "-16"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseVideoLoudness(bad))) << bad;
  }
  EXPECT_EQ(std::get<int>(ParseVideoQuality("0")), 0);
  EXPECT_EQ(std::get<int>(ParseVideoQuality("100")), 100);
  for (const char* bad : {"", "101", "-1", "high", "50%"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseVideoQuality(bad))) << bad;
  }
  using Kind = CutPoint::Kind;
  struct Good {
    const char* text;
    CutPoint point;
  };
  const Good good[] = {
      {"700", {Kind::kRefresh, 700, 0, 0}},
      {"refresh 700", {Kind::kRefresh, 700, 0, 0}},
      {"game 2", {Kind::kGame, 0, 2, 0}},
      {"game 2 wave 3", {Kind::kWave, 0, 2, 3}},
      {"  game  2   wave 3 ", {Kind::kWave, 0, 2, 3}},
  };
  for (const Good& g : good)
    EXPECT_EQ(std::get<CutPoint>(ParseCutPoint(g.text)), g.point) << g.text;
  for (const char* bad : {"", "0", "refresh", "game", "game 0", "game 1 wave", "game 1 wave 0",
                          "wave 3", "game 1 frame 3", "game 1 wave 2 frame 3", "1.5", "-3"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseCutPoint(bad))) << bad;
  }
}

TEST(ClipFormatTest, TheExtensionNamesTheFormat) {
  struct Case {
    const char* path;
    const char* muxer;  // nullptr: none
  };
  const Case cases[] = {
      {"game.mp4", "mp4"},       {"GAME.MP4", "mp4"},       {"a/b.webm", "webm"},
      {"clip.mkv", "matroska"},  {"clip.avi", nullptr},     {".mp4", nullptr},
      {"dir.mp4/clip", nullptr}, {"clip.mp4.sim", nullptr}, {"clip", nullptr},
  };
  for (const Case& c : cases) {
    const ClipFormat* f = FormatOfPath(c.path);
    if (c.muxer == nullptr) {
      EXPECT_EQ(f, nullptr) << c.path;
    } else {
      ASSERT_NE(f, nullptr) << c.path;
      EXPECT_STREQ(f->muxer, c.muxer) << c.path;
    }
  }
}

// BT.709 in the video range: black and white at the ends of Y, the primaries where the
// standard puts them, and a block's U and V from the average of its four colours.
TEST(YuvTest, ColoursAreBt709InTheVideoRange) {
  struct Case {
    uint32_t rgb;
    Yuv yuv;
  };
  const Case cases[] = {
      {0x000000, {16, 128, 128}}, {0xFFFFFF, {235, 128, 128}}, {0xFF0000, {63, 102, 240}},
      {0x00FF00, {173, 42, 26}},  {0x0000FF, {32, 240, 118}},  {0x808080, {126, 128, 128}},
  };
  for (const Case& c : cases) EXPECT_EQ(YuvOf(c.rgb), c.yuv) << std::hex << c.rgb;

  const uint32_t top[4] = {0xFF0000, 0xFF0000, 0x000000, 0xFFFFFF};
  const uint32_t bottom[4] = {0x0000FF, 0x0000FF, 0x000000, 0xFFFFFF};
  uint8_t yTop[4], yBottom[4], u[2], v[2];
  ConvertRowPair(top, bottom, 4, yTop, yBottom, u, v);
  EXPECT_EQ(std::vector<uint8_t>(yTop, yTop + 4), (std::vector<uint8_t>{63, 63, 16, 235}));
  EXPECT_EQ(std::vector<uint8_t>(yBottom, yBottom + 4), (std::vector<uint8_t>{32, 32, 16, 235}));
  // Half red and half blue, as the colour 0x80007F would give.
  EXPECT_EQ(u[0], YuvOf(0x800080).u);
  EXPECT_EQ(v[0], YuvOf(0x800080).v);
  EXPECT_EQ(u[1], 128);
  EXPECT_EQ(v[1], 128);
}

TEST(ProgressTest, TheBarShowsTheShareDoneAndTheTimeLeft) {
  struct Case {
    uint64_t done, total;
    double elapsed;
    const char* line;
  };
  const Case cases[] = {
      {0, 100, 0, "[..............................]   0%"},
      {50, 100, 10, "[###############...............]  50%  0:10 left"},
      {1, 4, 30, "[#######.......................]  25%  1:30 left"},
      {100, 100, 60, "[##############################] 100%"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressLine(c.done, c.total, c.elapsed), c.line);
}

}  // namespace
}  // namespace rowfall::video
