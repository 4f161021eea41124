#include "chip/opl_chip.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "chip_doubles.h"
#include "game/game.h"
#include "headless/headless_machine.h"
#include "signal_measures.h"
#include "sound/fm.h"

namespace rowfall {
namespace {

using testing::RecordingPort;

struct ToneCase {
  const char* name;
  // The voice, as the game's configuration names it; its levels are the ones the program's
  // start-up gives it.
  int16_t GameConfig::*voice;
  int16_t block;
  int16_t fNumber;
};

void PrintTo(const ToneCase& c, std::ostream* os) {
  *os << c.name;
}

// Every voice with its own levels, over the blocks the game plays in.
const ToneCase kTones[] = {
    {"MarchNote", &GameConfig::voiceMarch, 1, 686},        {"Shot", &GameConfig::voiceShot, 5, 400},
    {"InvaderHit", &GameConfig::voiceInvaderHit, 6, 1000}, {"Siren", &GameConfig::voiceUfo, 5, 514},
    {"CannonHit", &GameConfig::voiceCannonHit, 1, 511},
};

constexpr size_t kSettle = kOplRateHz / 10;
constexpr size_t kMeasure = kOplRateHz / 2;
constexpr size_t kRelease = kOplRateHz * 3 / 2;

class OplTone : public ::testing::TestWithParam<ToneCase> {
 protected:
  // The game's own writes for the voice, played through the chip: the note held for a while,
  // then keyed off and left to die away.
  std::vector<int16_t> PlayNoteThenRelease() {
    const ToneCase& t = GetParam();
    // The program's own start-up sets the chip up, every voice at its levels.
    HeadlessMachine headless;
    Machine machine = headless.AsMachine();
    auto game = std::make_unique<Game>(machine);
    game->StartUp();
    for (const auto& w : headless.FmLog()) chip_.Write(w.reg, w.value);
    const int16_t voice = game->config.*t.voice;
    RecordingPort port;
    Fm fm(port);
    fm.NoteOn(voice, t.block, t.fNumber);
    for (const auto& w : port.writes) chip_.Write(w.reg, w.value);
    std::vector<int16_t> out(kSettle + kMeasure + kRelease);
    chip_.Render(out.data(), kSettle + kMeasure);
    port.writes.clear();
    fm.NoteOff(voice);
    for (const auto& w : port.writes) chip_.Write(w.reg, w.value);
    chip_.Render(out.data() + kSettle + kMeasure, kRelease);
    return out;
  }

  OplChip chip_;
};

TEST_P(OplTone, SoundsAtThePitchOfItsBlockAndFNumber) {
  const ToneCase& t = GetParam();
  const std::vector<int16_t> s = PlayNoteThenRelease();
  const double expectedHz = t.fNumber * static_cast<double>(kOplRateHz) / (1 << (20 - t.block));
  const double expectedPeriod = kOplRateHz / expectedHz;
  const double measuredHz =
      kOplRateHz * testing::FundamentalPerSample(s, kSettle, kSettle + kMeasure,
                                                 static_cast<size_t>(expectedPeriod * 0.6),
                                                 static_cast<size_t>(expectedPeriod * 1.6));
  EXPECT_NEAR(measuredHz, expectedHz, expectedHz * 0.02);
  EXPECT_GT(testing::Rms(s, kSettle, kSettle + kMeasure), 100);
}

TEST_P(OplTone, DiesAwayAfterTheKeyOff) {
  const std::vector<int16_t> s = PlayNoteThenRelease();
  const double held = testing::Rms(s, kSettle, kSettle + kMeasure);
  const size_t off = kSettle + kMeasure;
  const size_t ms = kOplRateHz / 1000;
  // Release rate 7 takes the note down over a good part of a second: not cut off at once...
  EXPECT_GT(testing::Rms(s, off, off + 20 * ms), 0.3 * held);
  EXPECT_LT(testing::Rms(s, off + 200 * ms, off + 300 * ms), 0.9 * held);
  // ...but silent in the end.
  EXPECT_LT(testing::Rms(s, s.size() - 100 * ms, s.size()), 2.0);
}

INSTANTIATE_TEST_SUITE_P(GameVoices, OplTone, ::testing::ValuesIn(kTones),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(OplChip, IsSilentUntilAVoiceIsKeyedOn) {
  OplChip chip;
  RecordingPort port;
  Fm fm(port);
  fm.ResetFm();
  for (int16_t v = 1; v <= 5; ++v) fm.SetupVoice(v);
  for (const auto& w : port.writes) chip.Write(w.reg, w.value);
  std::vector<int16_t> s(kOplRateHz / 5);
  chip.Render(s.data(), s.size());
  EXPECT_EQ(testing::Rms(s, 0, s.size()), 0.0);
}

}  // namespace
}  // namespace rowfall
