// The FM register writes, byte for byte: the write path, the voices, the sound start-up and
// the march's rhythm in a running wave.
#include <gtest/gtest.h>

#include <vector>

#include "recording_port.h"
#include "scenario.h"
#include "sound/fm.h"

namespace rowfall {
namespace {

using Writes = std::vector<std::pair<int, int>>;

using testing::RecordingPort;

// The port's writes as (register, value) pairs, as the scenario gives them.
Writes Pairs(const RecordingPort& port) {
  Writes pairs;
  for (const auto& w : port.writes) pairs.emplace_back(w.reg, w.value);
  return pairs;
}

TEST(FmWritePath, OperatorOffsetsOfTheNineVoices) {
  const int16_t expected[] = {0, 1, 2, 8, 9, 10, 16, 17, 18};
  for (int16_t v = 1; v <= 9; ++v) EXPECT_EQ(OperatorOffset(v), expected[v - 1]) << v;
}

TEST(FmWritePath, OnlyLowBytesReachTheChipAndResetWritesEveryRegister) {
  RecordingPort port;
  Fm fm(port);
  fm.FmWrite(0x1A0, 0x1FF);
  EXPECT_EQ(Pairs(port), (Writes{{0xA0, 0xFF}}));
  port.writes.clear();
  fm.ResetFm();
  ASSERT_EQ(port.writes.size(), 245u);
  for (int r = 1; r <= 245; ++r)
    EXPECT_EQ(Pairs(port)[static_cast<size_t>(r - 1)], (std::pair{r, 0}));
}

TEST(Voices, NoteAndLevelWrites) {
  const struct {
    void (*call)(Fm&);
    Writes expected;
  } cases[] = {
      {[](Fm& f) { f.NoteOn(1, 1, 686); }, {{0xA0, 0xAE}, {0xB0, 0x26}}},
      {[](Fm& f) { f.NoteOn(3, 6, 1200); }, {{0xA2, 0xB0}, {0xB2, 0x38}}},  // bit 10 is lost
      {[](Fm& f) { f.NoteOn(4, 5, 514); }, {{0xA3, 0x02}, {0xB3, 0x36}}},
      {[](Fm& f) { f.NoteOff(4); }, {{0xB3, 0x00}}},
      {[](Fm& f) { f.SetModulatorLevel(3, 20); }, {{0x42, 43}}},
      {[](Fm& f) { f.SetCarrierLevel(4, 55); }, {{0x4B, 8}}},
      {[](Fm& f) { f.SetupVoice(5); },
       {{0x29, 0x01},
        {0x49, 0x3F},
        {0x69, 0xF0},
        {0x89, 0x77},
        {0x2C, 0x01},
        {0x4C, 0x00},
        {0x6C, 0xF0},
        {0x8C, 0x77}}},
  };
  for (const auto& c : cases) {
    RecordingPort port;
    Fm fm(port);
    c.call(fm);
    EXPECT_EQ(Pairs(port), c.expected);
  }
}

TEST(Voices, StartUpWritesTheWholeSoundSequence) {
  testing::Scenario run;
  run.Run(1);  // the start-up happens before the first refresh
  Writes expected;
  for (int r = 1; r <= 245; ++r) expected.emplace_back(r, 0);
  for (int v = 1; v <= 5; ++v) {
    const int op = OperatorOffset(static_cast<int16_t>(v));
    for (auto [reg, val] : Writes{{0x20, 0x01},
                                  {0x40, 0x3F},
                                  {0x60, 0xF0},
                                  {0x80, 0x77},
                                  {0x23, 0x01},
                                  {0x43, 0x00},
                                  {0x63, 0xF0},
                                  {0x83, 0x77}}) {
      expected.emplace_back(reg + op, val);
    }
  }
  for (auto w :
       Writes{{0x40, 23}, {0x41, 18}, {0x44, 18}, {0x42, 43}, {0x45, 10}, {0x4B, 8}, {0x49, 0}}) {
    expected.push_back(w);
  }
  EXPECT_EQ(run.Writes(), expected);
}

TEST(Voices, ShutDownKeysOffTheFiveVoicesThenResets) {
  testing::Scenario run;
  run.hm.onRefreshBegin = [&](uint64_t r) {
    if (r == 3) run.hm.TypeChar(kEscapeCode);
  };
  size_t atStartUp = 0;
  run.hm.onFmWrite = nullptr;
  EXPECT_TRUE(run.Run(1000));
  atStartUp = 245 + 40 + 7;
  const Writes tail = run.Writes(atStartUp);
  Writes expected{{0xB0, 0}, {0xB1, 0}, {0xB2, 0}, {0xB3, 0}, {0xB4, 0}};
  for (int r = 1; r <= 245; ++r) expected.emplace_back(r, 0);
  EXPECT_EQ(tail, expected);
}

// The frames of the first wave in which the march keys a note on, and the invaders left then.
struct MarchEvent {
  int frame;
  int fNumberLow;
  bool keyOff;
};

std::vector<MarchEvent> MarchEvents(testing::Scenario& run, size_t& seen) {
  std::vector<MarchEvent> events;
  const auto& log = run.hm.FmLog();
  for (; seen < log.size(); ++seen) {
    if (log[seen].reg == 0xA0) events.push_back({run.Frame(), log[seen].value, false});
    if (log[seen].reg == 0xB0 && log[seen].value == 0) events.push_back({run.Frame(), 0, true});
  }
  return events;
}

TEST(March, RhythmFollowsTheInvadersLeft) {
  testing::Scenario run;
  run.StartGameAtOnce();
  size_t seen = 0;
  std::vector<int> noteFrames, offFrames;
  int keyOffsWithFew = 0;
  run.before = [&] {
    run.S().bombThreshold = 100;  // nothing freezes the march
    if (run.Frame() == 1) seen = run.hm.FmLog().size();
    // From frame 400 on only 11 invaders are left, then from 700 on only 5.
    if (run.Frame() == 400 || run.Frame() == 700) {
      const int keep = run.Frame() == 400 ? 11 : 5;
      for (int s = 1; s <= 55; ++s) run.S().invaderAlive[static_cast<size_t>(s)] = s <= keep;
      run.S().invadersLeft = static_cast<int16_t>(keep);
      run.S().marchTempo = keep == 11 ? 11 : 8;
    }
  };
  run.after = [&] {
    if (run.Wave() != 1) return;
    for (const MarchEvent& e : MarchEvents(run, seen)) {
      if (e.keyOff) {
        offFrames.push_back(e.frame);
        if (e.frame > 420) ++keyOffsWithFew;
      } else {
        noteFrames.push_back(e.frame);
      }
    }
    if (run.Frame() == 1000) testing::Scenario::Stop();
  };
  run.Run();
  ASSERT_GE(noteFrames.size(), 3u);
  EXPECT_EQ(offFrames.front(), 1);    // the first frame ends the opening note phase
  EXPECT_EQ(noteFrames[0], 44);       // then a gap of 55 - 12 = 43 frames
  EXPECT_EQ(noteFrames[1], 44 + 55);  // a note every 55 frames with 55 left
  EXPECT_EQ(noteFrames[2], 44 + 110);
  // Held notes, a new one every tempo + 1 frames, with 11 (12 frames) and 5 (9 frames) left.
  std::vector<int> gaps11, gaps5;
  for (size_t i = 1; i < noteFrames.size(); ++i) {
    if (noteFrames[i - 1] >= 420 && noteFrames[i] < 700)
      gaps11.push_back(noteFrames[i] - noteFrames[i - 1]);
    if (noteFrames[i - 1] >= 720) gaps5.push_back(noteFrames[i] - noteFrames[i - 1]);
  }
  ASSERT_FALSE(gaps11.empty());
  ASSERT_FALSE(gaps5.empty());
  for (int g : gaps11) EXPECT_EQ(g, 12);
  for (int g : gaps5) EXPECT_EQ(g, 9);
  EXPECT_EQ(keyOffsWithFew, 0) << "with 11 or fewer left the march voice is never keyed off";
}

}  // namespace
}  // namespace rowfall
