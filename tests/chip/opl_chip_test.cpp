#include "chip/opl_chip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>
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

// Register writes, as a list to hand to chips.
using Writes = std::vector<std::pair<uint8_t, uint8_t>>;

void WriteAll(OplChip& chip, const Writes& writes) {
  for (const auto& [reg, value] : writes) chip.Write(reg, value);
}

// The chip as the program's start-up leaves it: reset, the five voices set up, none keyed.
Writes StartUpWrites() {
  RecordingPort port;
  Fm fm(port);
  fm.ResetFm();
  for (int16_t v = 1; v <= 5; ++v) fm.SetupVoice(v);
  Writes writes;
  for (const auto& w : port.writes) writes.emplace_back(w.reg, w.value);
  return writes;
}

Writes GameNote() {
  RecordingPort port;
  Fm fm(port);
  fm.NoteOn(3, 6, 1000);
  Writes writes;
  for (const auto& w : port.writes) writes.emplace_back(w.reg, w.value);
  return writes;
}

// A note with the deepest tremolo and vibrato, whose depth follows the positions that the
// timer steps.
Writes TremoloAndVibrato() {
  return {{0xBD, 0xC0}, {0x20, 0xC1}, {0x23, 0xC1}, {0x40, 0x10}, {0x43, 0x00}, {0x60, 0xF4},
          {0x63, 0xF4}, {0x80, 0x77}, {0x83, 0x77}, {0xA0, 0x98}, {0xB0, 0x31}};
}

// The hi-hat and the snare drum of the rhythm section, whose phases come from the noise
// generator.
Writes NoisyDrums() {
  return {{0x31, 0x01}, {0x34, 0x01}, {0x51, 0x00}, {0x54, 0x00}, {0x71, 0xF6}, {0x74, 0xF6},
          {0x91, 0x05}, {0x94, 0x05}, {0xA7, 0x50}, {0xB7, 0x0A}, {0xA8, 0x80}, {0xB8, 0x09},
          {0x32, 0x01}, {0x52, 0x00}, {0x72, 0xF6}, {0x92, 0x05}, {0xBD, 0x29}};
}

// A note of the game's, played and let die away: its phases go on turning, and the chip's
// output flickers between 0 and -1 (its "negative zero").
Writes DiedAway() {
  RecordingPort port;
  Fm fm(port);
  fm.NoteOn(2, 5, 400);
  fm.NoteOn(4, 6, 700);
  fm.NoteOff(2);
  fm.NoteOff(4);
  Writes writes;
  for (const auto& w : port.writes) writes.emplace_back(w.reg, w.value);
  return writes;
}

// The note with tremolo and vibrato, let go: its phases turn on with the vibrato's steps.
Writes TremoloAndVibratoLetGo() {
  Writes writes = TremoloAndVibrato();
  writes.emplace_back(0xB0, 0x11);
  return writes;
}

// A note on the last of the first bank's channels, let go: the chip mixes its carrier's output
// a sample late.
Writes LastChannelLetGo() {
  return {{0x32, 0x01}, {0x35, 0x01}, {0x52, 0x10}, {0x55, 0x00}, {0x72, 0xF4}, {0x75, 0xF4},
          {0x92, 0x77}, {0x95, 0x77}, {0xA8, 0x98}, {0xB8, 0x31}, {0xB8, 0x11}};
}

Writes NoWrites() {
  return {};
}

struct IdleCase {
  const char* name;
  // What the chip has played before it goes quiet.
  Writes (*before)();
  Writes (*wake)();
  // Samples passed over: within one step of the tremolo, across vibrato steps, across the
  // timer's 16-bit wrap.
  size_t idle;
};

void PrintTo(const IdleCase& c, std::ostream* os) {
  *os << c.name;
}

class IdleCases : public ::testing::TestWithParam<IdleCase> {};

// One chip renders every sample; the other renders the quiet as the idle chip does and is woken
// by the same writes: the quiet and what follows are the same, sample for sample.
TEST_P(IdleCases, AQuietChipRenderedIdleSoundsAsAContinuousRun) {
  OplChip continuous;
  OplChip idle;
  std::vector<int16_t> a(kOplRateHz / 2);
  std::vector<int16_t> b(a.size());
  for (OplChip* chip : {&continuous, &idle}) {
    WriteAll(*chip, StartUpWrites());
    chip->Render(a.data(), 3001);
    WriteAll(*chip, GetParam().before());
    // Long enough for the notes' release.
    for (int piece = 0; piece < 4; ++piece) chip->Render(a.data(), a.size());
    ASSERT_TRUE(chip->Quiet());
  }
  std::vector<int16_t> quietA(GetParam().idle);
  std::vector<int16_t> quietB(GetParam().idle);
  continuous.Render(quietA.data(), quietA.size());
  idle.RenderQuiet(quietB.data(), quietB.size());
  ASSERT_EQ(quietA, quietB) << "while quiet";
  // Notes that have died away leave their phases turning: the quiet is not all zero.
  EXPECT_EQ(GetParam().before != NoWrites,
            std::any_of(quietA.begin(), quietA.end(), [](int16_t x) { return x != 0; }));
  ASSERT_TRUE(idle.Quiet());
  const Writes wake = GetParam().wake();
  WriteAll(continuous, wake);
  WriteAll(idle, wake);
  EXPECT_FALSE(idle.Quiet());
  for (int piece = 0; piece < 6; ++piece) {
    continuous.Render(a.data(), a.size());
    idle.Render(b.data(), b.size());
    ASSERT_EQ(a, b) << "in the half second " << piece << " after the wake";
  }
  EXPECT_NE(testing::Rms(a, 0, a.size()), 0.0);
}

INSTANTIATE_TEST_SUITE_P(
    Wakes, IdleCases,
    ::testing::Values(
        IdleCase{"GameNoteAfterOneSample", NoWrites, GameNote, 1},
        IdleCase{"GameNoteAfterHalfASecond", NoWrites, GameNote, 24858},
        IdleCase{"TremoloAndVibratoWithinATremoloStep", NoWrites, TremoloAndVibrato, 37},
        IdleCase{"TremoloAndVibratoAcrossVibratoSteps", NoWrites, TremoloAndVibrato, 5000},
        IdleCase{"TremoloAndVibratoAcrossTheTimersWrap", NoWrites, TremoloAndVibrato, 70001},
        IdleCase{"NoisyDrumsAfterASecond", NoWrites, NoisyDrums, 49716},
        IdleCase{"NoisyDrumsAcrossTheTimersWrap", NoWrites, NoisyDrums, 131071},
        IdleCase{"PhasesTurningThenAGameNote", DiedAway, GameNote, 30001},
        IdleCase{"PhasesTurningWithVibratoThenDrums", TremoloAndVibratoLetGo, NoisyDrums, 70001},
        IdleCase{"PhasesTurningOnTheLastChannelThenAGameNote", LastChannelLetGo, GameNote, 20000}),
    [](const auto& tested) { return std::string(tested.param.name); });

// Writes made while the sound is not heard, each at its sample from the muting on.
struct TimedWrites {
  size_t at;
  Writes writes;
};

Writes Played(void (*play)(Fm&)) {
  RecordingPort port;
  Fm fm(port);
  play(fm);
  Writes writes;
  for (const auto& w : port.writes) writes.emplace_back(w.reg, w.value);
  return writes;
}

// What the game does while muted: the march's notes keyed and let go, a shot whose pitch moves
// every frame, a hit, the ship's siren; the last note keyed on just before the sound comes back.
std::vector<TimedWrites> GamePlayed() {
  std::vector<TimedWrites> out;
  constexpr size_t kFrame = 709;  // chip samples in a display refresh, near enough
  const int16_t march[] = {686, 647, 611, 577};
  for (size_t f = 0; f < 200; ++f) {
    Writes w;
    RecordingPort port;
    Fm fm(port);
    if (f % 12 == 0) fm.NoteOn(1, 1, march[(f / 12) % 4]);
    if (f % 12 == 3) fm.NoteOff(1);
    if (f >= 20 && f < 60) fm.NoteOn(2, 5, static_cast<int16_t>(400 + 6 * (f - 20)));
    if (f == 60) fm.NoteOff(2);
    if (f == 90) fm.NoteOn(3, 6, 1000);
    if (f == 96) fm.NoteOff(3);
    if (f >= 120) fm.NoteOn(4, 5, static_cast<int16_t>(514 - 2 * ((f - 120) % 20)));
    if (f == 199) fm.NoteOn(5, 1, 511);
    for (const auto& x : port.writes) w.emplace_back(x.reg, x.value);
    if (!w.empty()) out.push_back({f * kFrame, w});
  }
  return out;
}

std::vector<TimedWrites> NoteOffJustBefore() {
  return {{0, Played([](Fm& fm) { fm.NoteOn(3, 6, 1000); })},
          {20000, Played([](Fm& fm) { fm.NoteOff(3); })}};
}

// A slow attack, a decay to a sustained level, and the same voice with a decaying kind, key
// scaling on; keyed while muted, so that the unmuting finds them part way.
std::vector<TimedWrites> SlowEnvelopes() {
  return {{100,
           {{0x20, 0x31},
            {0x23, 0x31},
            {0x40, 0x10},
            {0x43, 0x00},
            {0x60, 0x64},
            {0x63, 0x74},
            {0x80, 0x35},
            {0x83, 0x36},
            {0xA0, 0x40},
            {0xB0, 0x3A}}},
          {2000,
           {{0x21, 0x11},
            {0x24, 0x12},
            {0x41, 0x08},
            {0x44, 0x02},
            {0x61, 0x53},
            {0x64, 0x85},
            {0x81, 0x24},
            {0x84, 0x27},
            {0xA1, 0x80},
            {0xB1, 0x2D}}},
          {30000, {{0xB1, 0x0D}}}};
}

std::vector<TimedWrites> TremoloAndVibratoMuted() {
  return {{10, TremoloAndVibrato()}};
}

// The program's start-up as the muting begins: its burst of writes waits in the chip's queue.
std::vector<TimedWrites> StartUpQueued() {
  Writes w = StartUpWrites();
  Writes note = GameNote();
  w.insert(w.end(), note.begin(), note.end());
  return {{0, w}};
}

// Feedback turned on while muted, after samples passed over, and still on as the sound comes
// back: the operators' outputs are state then.
std::vector<TimedWrites> FeedbackPlayed() {
  Writes w = GameNote();
  w.emplace_back(0x42, 0x00);
  w.emplace_back(0xC2, 0x0E);
  return {{5000, GameNote()}, {9000, w}, {30000, {{0xC2, 0x06}}}};
}

// Feedback turned on just before the muting, the write still in the chip's queue.
Writes FeedbackQueued() {
  Writes w = GameNote();
  w.emplace_back(0x42, 0x00);
  w.emplace_back(0xC2, 0x0E);
  return w;
}

// The queue filled to its end while muted: a write then makes the chip apply the oldest at
// once.
std::vector<TimedWrites> QueueFilled() {
  std::vector<TimedWrites> out{{100, {}}};
  for (int i = 0; i < 1100; ++i) out[0].writes.emplace_back(0xA2, static_cast<uint8_t>(i));
  Writes note = GameNote();
  out[0].writes.insert(out[0].writes.end(), note.begin(), note.end());
  return out;
}

std::vector<TimedWrites> DrumsPlayed() {
  return {{7000, NoisyDrums()}, {40000, {{0xBD, 0x00}}}, {41000, NoisyDrums()}};
}

std::vector<TimedWrites> NothingPlayed() {
  return {};
}

// How many of the muted samples the chip emulates.
enum class Emulated {
  kNone,
  kTheLastFew,  // a write found the queue full: the samples held back are emulated
  kMost,        // the outputs are state (feedback, the rhythm section)
};

struct MuteCase {
  const char* name;
  Writes (*before)();  // played while heard, just before the muting
  size_t heardFirst;   // samples rendered before the muting
  std::vector<TimedWrites> (*muted)();
  size_t mutedFor;  // samples passed over
  Emulated emulated;
};

void PrintTo(const MuteCase& c, std::ostream* os) {
  *os << c.name;
}

class MuteCases : public ::testing::TestWithParam<MuteCase> {};

// One chip renders every sample; the other passes over the muted ones in pieces of uneven
// sizes and is given the same writes at the same samples: when the sound comes back both are
// in the same state and sound the same, sample for sample, and the muted one emulated none of
// the muted samples (but the few it holds back, when the sound comes back).
TEST_P(MuteCases, PassingOverTheMutedSamplesSoundsOnAsAContinuousRun) {
  const MuteCase& c = GetParam();
  OplChip continuous;
  OplChip muted;
  std::vector<int16_t> a(kOplRateHz / 2);
  std::vector<int16_t> b(a.size());
  for (OplChip* chip : {&continuous, &muted}) {
    if (c.heardFirst > 0) {
      WriteAll(*chip, StartUpWrites());
      chip->Render(a.data(), c.heardFirst);
    }
    WriteAll(*chip, c.before());
  }
  const uint64_t emulatedBefore = muted.EmulatedSamples();
  const std::vector<TimedWrites> events = c.muted();
  const size_t pieces[] = {1, 2, 3, 5, 256, 4, 1, 1024, 7, 3000, 2, 77};
  size_t at = 0;
  size_t piece = 0;
  auto runTo = [&](size_t to) {
    while (at < to) {
      const size_t n = std::min(to - at, pieces[piece++ % std::size(pieces)]);
      continuous.Render(a.data(), n);
      muted.PassOver(n);
      at += n;
    }
  };
  for (const TimedWrites& e : events) {
    runTo(e.at);
    WriteAll(continuous, e.writes);
    WriteAll(muted, e.writes);
  }
  runTo(c.mutedFor);
  const uint64_t emulated = muted.EmulatedSamples() - emulatedBefore;
  switch (c.emulated) {
    case Emulated::kNone:
      EXPECT_EQ(emulated, 0u) << "samples emulated while muted";
      break;
    case Emulated::kTheLastFew:
      EXPECT_EQ(emulated, OplChip::kSettleSamples);
      break;
    case Emulated::kMost:
      EXPECT_GT(emulated, c.mutedFor / 2) << "the outputs are state: the samples are emulated";
      break;
  }
  continuous.Render(a.data(), 1);
  muted.Render(b.data(), 1);
  ASSERT_EQ(a[0], b[0]) << "the first sample heard";
  if (c.emulated != Emulated::kMost) {
    EXPECT_EQ(muted.EmulatedSamples() - emulatedBefore - emulated, OplChip::kSettleSamples + 1)
        << "the samples held back, and the one heard";
  }
  const std::vector<int64_t> stateA = continuous.State();
  const std::vector<int64_t> stateB = muted.State();
  ASSERT_EQ(stateA.size(), stateB.size());
  const auto differ = std::mismatch(stateA.begin(), stateA.end(), stateB.begin());
  ASSERT_TRUE(differ.first == stateA.end())
      << "the chips' states differ first at item " << (differ.first - stateA.begin());
  bool sounded = false;
  for (int half = 0; half < 6; ++half) {
    if (half == 2) {
      WriteAll(continuous, GameNote());
      WriteAll(muted, GameNote());
    }
    continuous.Render(a.data(), a.size());
    muted.Render(b.data(), b.size());
    ASSERT_EQ(a, b) << "in the half second " << half << " after the sound came back";
    sounded = sounded || testing::Rms(a, 0, a.size()) > 0;
  }
  EXPECT_TRUE(sounded);
}

INSTANTIATE_TEST_SUITE_P(
    Mutes, MuteCases,
    ::testing::Values(
        MuteCase{"AGameNoteHeldThrough", GameNote, 3001, NothingPlayed, 49716, Emulated::kNone},
        MuteCase{"TheGamePlayedMuted", NoWrites, 3001, GamePlayed, 200 * 709 + 50, Emulated::kNone},
        MuteCase{"AReleaseUnderwayAtTheEnd", NoWrites, 3001, NoteOffJustBefore, 20500,
                 Emulated::kNone},
        MuteCase{"SlowEnvelopesPartWay", NoWrites, 3001, SlowEnvelopes, 31000, Emulated::kNone},
        MuteCase{"SlowEnvelopesAtTheirEnds", NoWrites, 3001, SlowEnvelopes, 300000,
                 Emulated::kNone},
        MuteCase{"TremoloAndVibratoAcrossTheTimersWrap", NoWrites, 3001, TremoloAndVibratoMuted,
                 70001, Emulated::kNone},
        MuteCase{"AStartUpStillQueued", NoWrites, 0, StartUpQueued, 40000, Emulated::kNone},
        MuteCase{"ANoteLetGoAsTheMutingBegins", DiedAway, 3001, NothingPlayed, 60000,
                 Emulated::kNone},
        MuteCase{"AQueueFilledToItsEnd", NoWrites, 3001, QueueFilled, 10000, Emulated::kTheLastFew},
        MuteCase{"FeedbackQueuedAsTheMutingBegins", FeedbackQueued, 3001, NothingPlayed, 30000,
                 Emulated::kMost},
        MuteCase{"FeedbackPlayed", NoWrites, 3001, FeedbackPlayed, 45000, Emulated::kMost},
        MuteCase{"DrumsPlayed", NoWrites, 3001, DrumsPlayed, 45000, Emulated::kMost}),
    [](const auto& tested) { return std::string(tested.param.name); });

// A chip whose counters have run on for a time of their own, set to where a run's from its start
// stand, sounds from there as that run: its envelopes step, its tremolo and vibrato swing on the
// run's beat, its drums draw the run's noise. Without the count it does not.
TEST(OplChip, CountedAsAfterARunsSamplesItSoundsAsThatRun) {
  constexpr size_t kRun = 100003;
  OplChip run;
  OplChip counted;
  OplChip uncounted;
  std::vector<int16_t> scratch(kRun + 77777);
  WriteAll(run, StartUpWrites());
  run.Render(scratch.data(), kRun);
  for (OplChip* chip : {&counted, &uncounted}) {
    WriteAll(*chip, StartUpWrites());
    chip->Render(scratch.data(), scratch.size());
  }
  counted.CountAsAfter(kRun);
  std::vector<int16_t> a(kOplRateHz / 2);
  std::vector<int16_t> b(a.size());
  std::vector<int16_t> c(a.size());
  Writes notes = GameNote();
  for (const Writes& more : {TremoloAndVibrato(), NoisyDrums()}) {
    notes.insert(notes.end(), more.begin(), more.end());
  }
  bool differs = false;
  for (int half = 0; half < 6; ++half) {
    if (half == 0) {
      for (OplChip* chip : {&run, &counted, &uncounted}) WriteAll(*chip, notes);
    }
    if (half == 2) {
      const Writes off = {{0xB2, 0x00}, {0xB0, 0x11}};
      for (OplChip* chip : {&run, &counted, &uncounted}) WriteAll(*chip, off);
    }
    run.Render(a.data(), a.size());
    counted.Render(b.data(), b.size());
    uncounted.Render(c.data(), c.size());
    ASSERT_EQ(a, b) << "in the half second " << half;
    differs = differs || a != c;
  }
  EXPECT_TRUE(differs);
}

// At rest means silent until the next write: not while a note sounds, nor after it has died
// away while its phase still turns (the operator's output then flickers between 0 and -1,
// the chip's "negative zero"), which is quiet all the same.
TEST(OplChip, IsAtRestOnlyWhileItsOutputStaysZero) {
  OplChip chip;
  std::vector<int16_t> out(kOplRateHz);
  WriteAll(chip, StartUpWrites());
  EXPECT_FALSE(chip.AtRest()) << "writes wait in the queue";
  chip.Render(out.data(), 3001);
  EXPECT_TRUE(chip.AtRest());
  WriteAll(chip, GameNote());
  chip.Render(out.data(), 2000);
  EXPECT_FALSE(chip.AtRest());
  EXPECT_FALSE(chip.Quiet()) << "the note sounds";
  RecordingPort port;
  Fm fm(port);
  fm.NoteOff(3);
  for (const auto& w : port.writes) chip.Write(w.reg, w.value);
  chip.Render(out.data(), out.size());
  chip.Render(out.data(), out.size());
  EXPECT_FALSE(chip.AtRest());
  EXPECT_TRUE(chip.Quiet()) << "it has died away";
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](int16_t x) { return x != 0; }));
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t x) { return std::abs(x) <= 2; }));
}

}  // namespace
}  // namespace rowfall
