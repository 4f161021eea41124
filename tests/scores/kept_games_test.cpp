// Kept games alone: a session of three games on the headless machine, recorded whole as
// `--record` does and kept game by game by the history. Each kept game, replayed alone from
// its start line, must play as the same game does in the whole run replayed from the
// program's start: every frame pass's picture, every register write at the same time from
// the game's start, every checkpoint and the score. Its file holds its own game only, and a
// kept game of the old kind (the whole run up to its end) is watched from its game's start.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chip/log_render.h"
#include "headless/headless_machine.h"
#include "machine/keyboard_bits.h"
#include "machine/run_observers.h"
#include "replay/kept_game.h"
#include "replay/recorder.h"
#include "replay/runner.h"
#include "replay/sound_file.h"
#include "scores/game_history.h"
#include "scores/proof.h"

namespace rowfall::scores {
namespace {

// The chip's nine two-operator voices, each of whose silent carriers may put out -1.
constexpr int kVoices = 9;

std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Session {
  std::string whole;              // the run as --record writes it
  std::vector<std::string> kept;  // each game's file, in the order played
  std::vector<int> scores;
  std::vector<std::string> said;
};

// Three games, each swept left and right under fire, the cannon then left standing until the
// bombs have taken it; "=" switches the raster meter on in the second game, so that it is on
// as the third begins; the third ends with Escape.
Session PlayThreeGames(const std::string& folder) {
  ScoreStore store(folder + "/scores", folder + "/games");
  HeadlessMachine hm(ClockReading{21, 14, 3, 57});
  int files = 0;
  GameHistory history(
      store,
      GameHistory::Clocks{[&files] { return "2026-12-21-14-05-" + std::to_string(10 + files++); },
                          [] { return 0.0; }});
  replay::RecordingText wholeText;
  replay::Recorder whole(wholeText, "test");
  replay::Recorder keeper(history, "test");
  std::string error;
  EXPECT_TRUE(whole.Begin(&error) && keeper.Begin(&error)) << error;
  whole.Wrap(hm, hm, hm);
  keeper.Wrap(whole, whole, hm);
  RunObservers events{&whole, &keeper, &history};
  Machine machine{hm, keeper, keeper, hm, &events};
  auto game = std::make_unique<Game>(machine);
  whole.Watch(*game);
  keeper.Watch(*game);
  history.Watch(*game);
  Session session;
  history.say = [&](const std::string& line) { session.said.push_back(line); };
  history.onTable = [&](const std::vector<ScoreEntry>&) {
    session.scores.push_back(game->state.score);
  };
  hm.maxRefreshes = 2'000'000;
  int frames = 0;  // frame passes of this game
  hm.onRefreshBegin = [&](uint64_t refresh) {
    const RunProgress& p = game->Progress();
    if (p.game == 0) {
      frames = 0;
      // The games start after attract screens of different lengths.
      if (refresh % (100 + 400 * static_cast<uint64_t>(p.gamesStarted)) == 0) hm.TypeChar(13);
      return;
    }
    ++frames;
    const int phase = frames % 240;
    uint8_t held = frames < 2400 ? (phase < 120 ? kAlt : kCtrl) : 0;
    if (frames < 2400 && frames % 12 < 4) held |= kShiftRight;
    hm.Hold(held);
    if (p.game == 2 && frames == 300) hm.TypeChar('=');
    if (p.game == 3 && frames == 1800) hm.TypeChar(kEscapeCode);
  };
  try {
    game->RunProgram();
  } catch (const PowerCut&) {
    ADD_FAILURE() << "the program did not leave";
  }
  whole.Finish();
  keeper.Finish();
  session.whole = wholeText.Whole();
  std::vector<std::string> names = store.GameFiles();
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) session.kept.push_back(Read(store.GamePath(name)));
  return session;
}

// What a replay of one game shows and plays, each time counted from the game's start.
struct GameRun {
  std::vector<std::string> passes;  // "wave frame refresh hash", refresh from the game's start
  std::vector<std::string> writes;  // "tick reg value", tick from the game's start
  int score = 0;
  int checkpointsHeld = 0;
  uint64_t firstPassRefresh = 0;  // the refresh of the game's first frame pass
  replay::RunEnd end = replay::RunEnd::Exited;
  std::vector<int16_t> sound;  // the chip's samples from the game's start to the run's end
};

// The samples of a sound file the run wrote, from the one that holds tick `from` on.
std::vector<int16_t> SamplesFrom(const std::string& wav, uint64_t from) {
  const std::string bytes = Read(wav);
  constexpr size_t kHeader = 44;
  std::vector<int16_t> samples(bytes.size() > kHeader ? (bytes.size() - kHeader) / 2 : 0);
  std::memcpy(samples.data(), bytes.data() + kHeader, samples.size() * 2);
  const size_t first = std::min(samples.size(), static_cast<size_t>(SampleOfTick(from)));
  return std::vector<int16_t>(samples.begin() + static_cast<std::ptrdiff_t>(first), samples.end());
}

GameRun ReplayGame(const std::string& text, int game) {
  const replay::Script script = replay::ParseScript(text);
  char* hashes = nullptr;
  size_t size = 0;
  std::FILE* hashFile = open_memstream(&hashes, &size);
  std::FILE* nowhere = std::fopen("/dev/null", "w");
  replay::RunOutputs outputs;
  outputs.dumps = nowhere;
  outputs.frameHashes = hashFile;
  const std::string wav =
      testing::TempDir() + "kept_game_sound_" + std::to_string(::getpid()) + ".wav";
  replay::SoundFile sound;
  std::string error;
  EXPECT_TRUE(sound.Open(wav, &error)) << error;
  outputs.sound = &sound;
  auto run = std::make_unique<replay::SimRun>(script, outputs, 2'000'000);
  GameRun played;
  uint64_t startTick = 0, startRefresh = 0;
  bool started = false;
  run->onGameStarted = [&] {
    if (run->Progress().game != game) return;
    started = true;
    startTick = run->machine().Ticks();
    startRefresh = run->machine().Refresh();
  };
  run->onFmWrite = [&](const HeadlessMachine::FmRecord& r) {
    if (started && run->Progress().game == game) {
      played.writes.push_back(std::to_string(r.tick - startTick) + " " + std::to_string(r.reg) +
                              " " + std::to_string(r.value));
    }
  };
  const replay::RunResult result = run->Run();
  EXPECT_TRUE(sound.Finish(run->machine().Ticks(), &error)) << error;
  played.sound = SamplesFrom(wav, startTick);
  std::filesystem::remove(wav);
  std::fclose(hashFile);
  std::fclose(nowhere);
  std::istringstream lines(std::string(hashes, size));
  std::free(hashes);
  for (std::string line; std::getline(lines, line);) {
    int g = 0, w = 0, f = 0;
    uint64_t refresh = 0;
    char hash[17] = {};
    if (std::sscanf(line.c_str(), "%d %d %d %lu %16s", &g, &w, &f, &refresh, hash) != 5 ||
        g != game) {
      continue;
    }
    if (played.passes.empty()) played.firstPassRefresh = refresh;
    played.passes.push_back(std::to_string(w) + " " + std::to_string(f) + " " +
                            std::to_string(refresh - startRefresh) + " " + hash);
  }
  played.score = run->game().state.score;
  played.checkpointsHeld = result.checkpointsHeld;
  played.end = result.end;
  return played;
}

// The whole run up to game `game`'s end, stopped there: a kept game of the old kind.
std::string WholeRunTo(const std::string& whole, int game) {
  const std::string end = "at game " + std::to_string(game) + " end expect";
  const size_t at = whole.find(end);
  return whole.substr(0, whole.find('\n', at) + 1) + "at game " + std::to_string(game) +
         " end stop\n";
}

// The lines of a recording that name game `game`, or the attract loop before it.
std::string LinesOfGame(const std::string& text, int game) {
  std::istringstream lines(text);
  std::string own;
  const std::string g = "at game " + std::to_string(game) + " ";
  const std::string a = "at attract " + std::to_string(game) + " ";
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with(g) || line.starts_with(a)) own += line + "\n";
  }
  return own;
}

std::vector<std::string> Checkpoints(const std::string& text) {
  std::istringstream lines(text);
  std::vector<std::string> found;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("at ") && line.find(" expect ") != std::string::npos) {
      found.push_back(line);
    }
  }
  return found;
}

class KeptGames : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    const std::string folder = testing::TempDir() + "kept_games_" + std::to_string(::getpid());
    std::filesystem::remove_all(folder);
    session_ = new Session(PlayThreeGames(folder));
    std::filesystem::remove_all(folder);
  }
  static void TearDownTestSuite() { delete session_; }
  static Session* session_;
};
Session* KeptGames::session_ = nullptr;

TEST_F(KeptGames, EachReplaysAloneAsTheSameGameOfTheWholeRun) {
  const Session& s = *session_;
  EXPECT_EQ(s.said, std::vector<std::string>{});
  ASSERT_EQ(s.kept.size(), 3u);
  ASSERT_EQ(s.scores.size(), 3u);
  for (int g = 1; g <= 3; ++g) {
    SCOPED_TRACE("game " + std::to_string(g));
    const std::string& kept = s.kept[static_cast<size_t>(g - 1)];
    EXPECT_EQ(kept.find("\nstart game " + std::to_string(g) + " "),
              kept.find('\n', kept.find('\n') + 1))
        << "the start line follows the clock line:\n"
        << kept.substr(0, 400);
    const GameRun alone = ReplayGame(kept, g);
    const GameRun inRun = ReplayGame(WholeRunTo(s.whole, g), g);
    EXPECT_EQ(alone.end, replay::RunEnd::Stopped);
    EXPECT_EQ(inRun.end, replay::RunEnd::Stopped);
    ASSERT_GT(alone.passes.size(), 100u);
    EXPECT_EQ(alone.passes, inRun.passes);
    EXPECT_EQ(alone.writes, inRun.writes);
    // The sound too: the chip goes on from the whole run's samples, its counters and its
    // grid of samples the whole run's. What the start line cannot carry is the phase each
    // silent voice has turned to since its last note (a silent operator puts out 0 or -1 by
    // its phase), so until a voice sounds again the two may differ by that step, one a voice.
    ASSERT_GT(alone.sound.size(), 48'000u);
    const size_t both = std::min(alone.sound.size(), inRun.sound.size());
    EXPECT_LE(std::max(alone.sound.size(), inRun.sound.size()) - both, 1u);
    int worst = 0;
    for (size_t i = 0; i < both; ++i) {
      worst = std::max(worst, std::abs(alone.sound[i] - inRun.sound[i]));
    }
    EXPECT_LE(worst, kVoices) << "the sound of the game alone is not the whole run's";
    EXPECT_EQ(alone.score, inRun.score);
    EXPECT_EQ(alone.score, s.scores[static_cast<size_t>(g - 1)]);
    // The game's own checkpoints are the whole run's for that game, and both replays hold
    // every checkpoint they have.
    EXPECT_EQ(Checkpoints(kept), Checkpoints(LinesOfGame(s.whole, g)));
    EXPECT_EQ(alone.checkpointsHeld, static_cast<int>(Checkpoints(kept).size()));
    EXPECT_EQ(inRun.checkpointsHeld, static_cast<int>(Checkpoints(WholeRunTo(s.whole, g)).size()));
    std::string reason;
    const std::optional<ProvedGame> proved = ProveRecording(kept, &reason);
    ASSERT_TRUE(proved) << reason;
    EXPECT_EQ(proved->game, g);
    EXPECT_EQ(proved->score, s.scores[static_cast<size_t>(g - 1)]);
  }
  // The raster meter switched on in the second game is on as the third begins.
  EXPECT_NE(s.kept[2].find(" rasterMeter=1 "), std::string::npos) << s.kept[2].substr(0, 400);
}

TEST_F(KeptGames, HoldTheirOwnGameOnly) {
  const Session& s = *session_;
  ASSERT_EQ(s.kept.size(), 3u);
  for (int g = 1; g <= 3; ++g) {
    SCOPED_TRACE("game " + std::to_string(g));
    const std::string& kept = s.kept[static_cast<size_t>(g - 1)];
    // Every line it places names its own game; it is no larger than the game's own lines of
    // the whole run and a few lines of its start and end.
    std::istringstream lines(kept);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("at ")) continue;
      EXPECT_TRUE(line.starts_with("at game " + std::to_string(g) + " ") ||
                  line == "at attract " + std::to_string(g) + " poll 1 key enter")
          << line;
    }
    EXPECT_LE(kept.size(), LinesOfGame(s.whole, g).size() + 400) << kept.substr(0, 400);
  }
}

TEST_F(KeptGames, AnOldWholeRunFileIsWatchedFromItsGamesStart) {
  const Session& s = *session_;
  ASSERT_EQ(s.kept.size(), 3u);
  for (int g = 1; g <= 3; ++g) {
    SCOPED_TRACE("game " + std::to_string(g));
    replay::LoadedScript loaded;
    loaded.text = WholeRunTo(s.whole, g) + PlayTimeNote(0);
    loaded.script = replay::ParseScript(loaded.text);
    std::string reason;
    ASSERT_TRUE(replay::FromTheGamesStart(&loaded, &reason)) << reason;
    // The very file the history keeps today, found from the whole run at once rather than
    // game by game.
    EXPECT_EQ(loaded.text, s.kept[static_cast<size_t>(g - 1)]);
    ASSERT_TRUE(loaded.script.start);
    // Its first frame pass within a second of the replay's start: the start-up, one flicker
    // cycle of the attract screen and the wave's opening pause.
    const GameRun alone = ReplayGame(loaded.text, g);
    EXPECT_LT(alone.firstPassRefresh, 70u);
    EXPECT_EQ(alone.passes, ReplayGame(WholeRunTo(s.whole, g), g).passes);
    // The old file still proves its score, whole.
    EXPECT_TRUE(ProveRecording(WholeRunTo(s.whole, g), &reason)) << reason;
  }
}

}  // namespace
}  // namespace rowfall::scores
