// A long stretch of random play on the headless machine, game after game, checking after
// every frame pass that the state still holds together, that the palette has not moved (but
// for the raster meter's entry 0) and that nothing was drawn outside the surface.
//
// The short run here takes a few seconds, also under the sanitizers. For the long soak:
//   ROWFALL_SOAK_FRAMES=100000000 build/release/tests/rowfall_tests --gtest_filter='Soak.*'
// ROWFALL_SOAK_SEED picks another sequence of random input.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "machine/keyboard_bits.h"

namespace rowfall {
namespace {

constexpr uint64_t kShortSoakFrames = 300'000;
constexpr uint64_t kLeastSoakFrames = 1;
constexpr uint32_t kDefaultSeed = 20240611;

// A setting of the soak: plain decimal digits within `most`, nothing else (no sign, blanks or
// exponent: "1e7" would otherwise run one frame and pass). Unset or empty: the fallback.
// A bad setting is a failure of the test, never quietly another number.
struct Setting {
  uint64_t value = 0;
  std::string error;  // empty when the setting was good
};

Setting ReadSetting(const char* name, const char* text, uint64_t fallback, uint64_t most,
                    uint64_t least = 0) {
  if (text == nullptr || *text == '\0') return {fallback, ""};
  const std::string_view digits(text);
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > most ||
      value < least || !std::isdigit(static_cast<unsigned char>(digits.front()))) {
    return {fallback, std::string(name) + "=" + text + " is not a whole number from " +
                          std::to_string(least) + " to " + std::to_string(most)};
  }
  return {value, ""};
}

// What the state must satisfy after every frame pass; each broken rule is described.
std::vector<std::string> BrokenInvariants(const GameState& s, const GameConfig& c) {
  std::vector<std::string> broken;
  const auto slots = [](const auto& flags, int first, int last) {
    return std::count(flags.begin() + first, flags.begin() + last + 1, true);
  };
  const auto alive = slots(s.invaderAlive, 1, kFormationSlots);
  if (s.invadersLeft != alive) {
    broken.push_back("invadersLeft " + std::to_string(s.invadersLeft) + " but " +
                     std::to_string(alive) + " slots alive");
  }
  if (s.bombLimit < 1 || s.bombLimit > kBombSlots) {
    broken.push_back("bombLimit " + std::to_string(s.bombLimit));
  } else {
    const auto active = slots(s.bombActive, 1, s.bombLimit);
    if (s.bombsActive != active) {
      broken.push_back("bombsActive " + std::to_string(s.bombsActive) + " but " +
                       std::to_string(active) + " slots active");
    }
  }
  if (s.bombsActive > s.bombLimit) {
    broken.push_back("bombsActive " + std::to_string(s.bombsActive) + " above bombLimit " +
                     std::to_string(s.bombLimit));
  }
  if (s.cannonX < c.cannonMinX || s.cannonX > c.cannonMaxX) {
    broken.push_back("cannonX " + std::to_string(s.cannonX));
  }
  if (s.level < 1 || s.level > 6) broken.push_back("level " + std::to_string(s.level));
  if (s.waveClearing && s.waveCleared) broken.push_back("waveClearing and waveCleared");
  return broken;
}

// Plays at random: held keys change every few frames, keys are typed now and then (never
// Escape), and a key is typed in the attract loop so that the next game starts.
class RandomPlayer final : public RunObserver {
 public:
  RandomPlayer(uint32_t seed, uint64_t frames)
      : rng_(seed), framesWanted_(frames), machine_(hm_.AsMachine(this)), game_(machine_) {
    hm_.onFmWrite = [](const HeadlessMachine::FmRecord&) {};
    hm_.onRefreshBegin = [this](uint64_t) { OnRefresh(); };
  }

  void Play() {
    try {
      game_.RunProgram();
      ADD_FAILURE() << "the program exited, but no Escape was typed";
    } catch (const PowerCut&) {
    }
  }

  void BeforeFramePass() override {
    if (--holdFrames_ <= 0) {
      holdFrames_ = Below(24) + 1;
      aiming_ = Below(16) != 0;
      target_ = Below(11) + 1;
      randomMask_ = RandomMask();
    }
    hm_.Hold(aiming_ ? AimingMask() : randomMask_);
    if (Below(40) == 0) hm_.Type(RandomKey());
  }

  void AfterFramePass() override {
    ++frames_;
    const GameState& s = game_.state;
    maxLevel_ = std::max<int>(maxLevel_, s.level);
    if (s.waveCleared) ++wavesCleared_;
    std::vector<std::string> broken = BrokenInvariants(s, game_.config);
    if (!std::equal(hm_.Palette().begin() + 1, hm_.Palette().end(), palette_.begin() + 1)) {
      broken.push_back("the palette changed beyond entry 0");
    }
    if (!hm_.GuardBandsIntact()) broken.push_back("something was drawn outside the surface");
    if (!broken.empty()) {
      const RunProgress& p = game_.Progress();
      std::ostringstream where;
      where << "game " << p.game << " wave " << p.wave << " frame " << p.frame << ":";
      for (const std::string& b : broken) where << " " << b << ";";
      failures_.push_back(where.str());
      if (failures_.size() >= 10) throw PowerCut{};
    }
    if (frames_ >= framesWanted_) throw PowerCut{};
  }

  uint64_t Frames() const { return frames_; }
  int Games() const { return game_.Progress().gamesStarted; }
  int WavesCleared() const { return wavesCleared_; }
  int MaxLevel() const { return maxLevel_; }
  const std::vector<std::string>& Failures() const { return failures_; }

 private:
  void OnRefresh() {
    // The palette is complete once start-up is over, before the first refresh.
    if (hm_.Refresh() == 1) palette_ = hm_.Palette();
    const RunProgress& p = game_.Progress();
    if (p.game == 0 && hm_.KeysQueued() == 0) hm_.Type(RandomKey());
    // Keys typed during a wave's opening pause are taken by the pause.
    if (p.game != 0 && p.frame == 0 && Below(16) == 0) hm_.Type(RandomKey());
  }

  // Mostly fire and movement, now and then the bits the game must ignore.
  uint8_t RandomMask() {
    uint8_t mask = 0;
    if (Below(3) != 0) mask |= kShiftRight;
    if (Below(3) == 0) mask |= kCtrl;
    if (Below(3) == 0) mask |= kAlt;
    if (Below(8) == 0) mask |= static_cast<uint8_t>(kShiftLeft | kNumLock | kCapsLock);
    return mask;
  }

  // Random play alone hardly ever clears a wave; a player who moves under an invader and fires
  // now and then takes the soak through every level.
  uint8_t AimingMask() {
    const GameState& s = game_.state;
    if (s.invadersLeft == 0) return 0;
    int slot = target_;
    while (!s.invaderAlive[static_cast<size_t>(slot)]) slot = slot % kFormationSlots + 1;
    // The shot leaves from the cannon's middle column, 7 pixels in, and rises 3 pixels a
    // frame while the march moves one invader a frame: aim ahead of the target.
    const auto t = static_cast<size_t>(slot);
    const int rise = (s.cannonY - s.invaderY[t]) / 3;
    const int aim = s.invaderX[t] + 5 - 7 + s.marchDX * rise / std::max<int>(s.invadersLeft, 1);
    const bool lined = std::abs(s.cannonX - aim) <= 3;
    uint8_t mask = (s.shotActive || !lined || Below(2) == 0) ? 0 : kShiftRight;
    // A bomb coming down close by comes first: step away from it.
    for (int i = 1; i <= s.bombLimit; ++i) {
      const auto b = static_cast<size_t>(i);
      const int dx = s.bombX[b] + 1 - (s.cannonX + 7);
      if (s.bombActive[b] && s.bombY[b] > 110 && dx > -16 && dx < 16) {
        const bool left = (dx > 0 && s.cannonX > 60) || s.cannonX > 245;
        return static_cast<uint8_t>(mask | (left ? kCtrl : kAlt));
      }
    }
    if (s.cannonX > aim) mask |= kCtrl;
    if (s.cannonX < aim) mask |= kAlt;
    return mask;
  }

  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  Key RandomKey() {
    if (Below(4) == 0) return Key::Extended(static_cast<uint8_t>(Below(255) + 1));
    // A lone 0 never comes from the queue: it always leads a scan code.
    uint8_t code = kEscapeCode;
    while (code == kEscapeCode) code = static_cast<uint8_t>(Below(255) + 1);
    return Key::Char(code);
  }

  std::mt19937 rng_;
  uint64_t framesWanted_;
  uint64_t frames_ = 0;
  int holdFrames_ = 0;
  bool aiming_ = false;
  int target_ = 1;
  uint8_t randomMask_ = 0;
  int wavesCleared_ = 0;
  int maxLevel_ = 0;
  std::array<HeadlessMachine::Rgb, kPaletteEntries> palette_{};
  std::vector<std::string> failures_;
  HeadlessMachine hm_;
  Machine machine_;
  Game game_;
};

TEST(Soak, RandomPlayKeepsTheGameWhole) {
  const Setting framesSetting =
      ReadSetting("ROWFALL_SOAK_FRAMES", std::getenv("ROWFALL_SOAK_FRAMES"), kShortSoakFrames,
                  std::numeric_limits<uint64_t>::max(), kLeastSoakFrames);
  const Setting seedSetting = ReadSetting("ROWFALL_SOAK_SEED", std::getenv("ROWFALL_SOAK_SEED"),
                                          kDefaultSeed, std::numeric_limits<uint32_t>::max());
  ASSERT_EQ(framesSetting.error, "");
  ASSERT_EQ(seedSetting.error, "");
  const uint64_t frames = framesSetting.value;
  const auto seed = static_cast<uint32_t>(seedSetting.value);
  auto player = std::make_unique<RandomPlayer>(seed, frames);
  player->Play();

  for (const std::string& failure : player->Failures()) ADD_FAILURE() << failure;
  EXPECT_EQ(player->Frames(), frames);
  if (frames >= kShortSoakFrames) {
    // Checks are only worth their time if the play went through many games and many wave
    // advances. The short soak reaches level 4 or 5; the long one reaches 6.
    EXPECT_GE(player->Games(), 10);
    EXPECT_GE(player->WavesCleared(), 10);
    EXPECT_GE(player->MaxLevel(), 4);
  }
  std::cout << "[ soak     ] " << player->Frames() << " frames, " << player->Games() << " games, "
            << player->WavesCleared() << " waves cleared, highest level " << player->MaxLevel()
            << ", seed " << seed << "\n";
}

TEST(Soak, SettingsAreWholeNumbersOnly) {
  const struct {
    const char* text;
    uint64_t value;  // what a good setting reads as
    bool good;
  } cases[] = {
      {nullptr, 7, true},
      {"", 7, true},
      {"0", 0, true},
      {"300000", 300000, true},
      {"4294967295", 4294967295u, true},
      {"4294967296", 0, false},
      {"1e7", 0, false},
      {"10 ", 0, false},
      {" 10", 0, false},
      {"+10", 0, false},
      {"-1", 0, false},
      {"0x10", 0, false},
      {"ten", 0, false},
  };
  for (const auto& c : cases) {
    const Setting s = ReadSetting("ROWFALL_SOAK_SEED", c.text, 7, 4294967295u);
    const char* shown = c.text == nullptr ? "(unset)" : c.text;
    if (c.good) {
      EXPECT_EQ(s.error, "") << shown;
      EXPECT_EQ(s.value, c.value) << shown;
    } else {
      EXPECT_NE(s.error.find("is not a whole number from 0 to 4294967295"), std::string::npos)
          << shown << ": " << s.error;
    }
  }
}

// A soak of no frames would play one and fail; it is refused like any other bad number.
TEST(Soak, TheFramesAreOneOrMore) {
  const uint64_t most = std::numeric_limits<uint64_t>::max();
  const struct {
    const char* text;
    bool good;
  } cases[] = {{"0", false}, {"00", false}, {"1", true}, {"300000", true}};
  for (const auto& c : cases) {
    const Setting s = ReadSetting("ROWFALL_SOAK_FRAMES", c.text, 7, most, kLeastSoakFrames);
    EXPECT_EQ(s.error.empty(), c.good) << c.text << ": " << s.error;
    if (!c.good) {
      EXPECT_EQ(s.error, std::string("ROWFALL_SOAK_FRAMES=") + c.text +
                             " is not a whole number from 1 to " + std::to_string(most));
    }
  }
}

// The soak's checks must see each kind of damage: every case breaks one rule of a sound
// state and must be reported.
TEST(Soak, InvariantsCatchEachBrokenRule) {
  GameConfig config;
  SetGameConfig(config);
  GameState sound;
  sound.level = 3;
  sound.bombLimit = 15;
  sound.cannonX = 100;
  for (size_t i = 1; i <= 40; ++i) sound.invaderAlive[i] = true;
  sound.invadersLeft = 40;
  sound.bombActive[2] = sound.bombActive[15] = true;
  sound.bombsActive = 2;
  ASSERT_TRUE(BrokenInvariants(sound, config).empty());

  struct Case {
    const char* what;
    void (*breakIt)(GameState&);
  };
  const Case cases[] = {
      {"an invader count one too high", [](GameState& s) { ++s.invadersLeft; }},
      {"a dead slot still counted", [](GameState& s) { s.invaderAlive[40] = false; }},
      {"slot 55 alive but not counted", [](GameState& s) { s.invaderAlive[55] = true; }},
      {"a bomb count one too low", [](GameState& s) { --s.bombsActive; }},
      {"an uncounted bomb in slot 1", [](GameState& s) { s.bombActive[1] = true; }},
      {"more bombs than the limit",
       [](GameState& s) {
         s.bombLimit = 1;
         s.bombsActive = 2;
       }},
      {"the cannon left of its range", [](GameState& s) { s.cannonX = 49; }},
      {"the cannon right of its range", [](GameState& s) { s.cannonX = 256; }},
      {"level 0", [](GameState& s) { s.level = 0; }},
      {"level 7", [](GameState& s) { s.level = 7; }},
      {"clearing and cleared at once",
       [](GameState& s) {
         s.waveClearing = true;
         s.waveCleared = true;
       }},
  };
  for (const Case& c : cases) {
    GameState broken = sound;
    c.breakIt(broken);
    EXPECT_FALSE(BrokenInvariants(broken, config).empty()) << c.what;
  }
  // A bomb slot beyond the limit in use is not counted: only slots 1 to bombLimit are.
  GameState beyond = sound;
  beyond.bombActive[16] = true;
  EXPECT_TRUE(BrokenInvariants(beyond, config).empty());
}

TEST(Soak, GuardBandsSeeWritesJustOutsideTheSurface) {
  for (const std::ptrdiff_t offset : {std::ptrdiff_t{-1}, std::ptrdiff_t{kScreenPixels},
                                      -static_cast<std::ptrdiff_t>(kScreenWidth) * 8}) {
    HeadlessMachine hm;
    hm.SetGraphicsMode();
    std::fill_n(hm.Pixels(), kScreenPixels, uint8_t{0xA5});
    EXPECT_TRUE(hm.GuardBandsIntact()) << "writes inside the surface are no concern";
    hm.Pixels()[offset] = 0;
    EXPECT_FALSE(hm.GuardBandsIntact()) << "a write at offset " << offset;
  }
}

}  // namespace
}  // namespace rowfall
