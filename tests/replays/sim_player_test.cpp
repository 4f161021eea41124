// The player of the window's --replay, on the headless machine: a recording played through it
// gives the game rowfall-sim gives; the player's own keys do nothing but Escape, which leaves;
// and each way a replay can end.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "headless/headless_machine.h"
#include "replay/checkpoint.h"
#include "replay/player.h"
#include "replay/runner.h"
#include "replay/script.h"

namespace rowfall::replay {
namespace {

// The player's side of the keyboard: keys typed at given frame passes, held keys always.
class PlayerAtTheKeys final : public Keyboard {
 public:
  uint8_t ReadShiftState() override { return 0x0d; }  // fire and both ways, all the time
  Key PollKey() override {
    if (pending.empty()) return Key::None();
    const Key key = pending.front();
    pending.erase(pending.begin());
    return key;
  }
  std::vector<Key> pending;
};

struct Played {
  ScriptPlayer::End end{};
  int held = 0;
  int missed = 0;
  int line = 0;
  std::string failure;
};

// Plays `text` through the player on a headless machine whose clock times the pauses;
// `typed` is what the player at the keys types before the game's first pass.
Played PlayThrough(const std::string& text, std::vector<Key> typed = {}) {
  const Script script = ParseScript(text);
  HeadlessMachine hm(ClockReading{3, 4, 5, 6});  // never the recorded time
  PlayerAtTheKeys keys;
  keys.pending = typed;
  ScriptPlayer player(script, keys, hm, hm);
  Machine machine{hm, player, player, hm, &player};
  auto game = std::make_unique<Game>(machine);
  player.Watch(*game);
  Played out;
  hm.maxRefreshes = 200000;
  try {
    game->RunProgram();
    player.ProgramExited();
  } catch (const ReplayEnded&) {
  }
  out.end = player.end();
  out.held = player.checkpointsHeld();
  out.missed = player.checkpointsNotReached();
  out.failure = player.failure();
  out.line = player.failedLine();
  return out;
}

const std::string kGame =
    "clock 21:00:00.00\n"
    "at attract 1 poll 1 key space\n"
    "at wave 1 frame 1 hold 0x08\n"
    "at wave 1 frame 40 hold 0\n";

TEST(SimPlayer, PlaysTheScriptNotThePlayer) {
  // The lost cannons replay: three lives lost under the formation, the game over, Escape.
  std::string hash;
  {
    const Script script = ParseScript(kGame + "at game 1 end stop\n");
    std::FILE* hashes = std::tmpfile();
    std::FILE* dumps = std::tmpfile();
    auto run = std::make_unique<SimRun>(script, RunOutputs{dumps, nullptr, hashes, nullptr, {}}, 0);
    run->Run();
    run.reset();
    std::rewind(hashes);
    char line[128];
    while (std::fgets(line, sizeof line, hashes) != nullptr) hash = line;
    hash = hash.substr(hash.rfind(' ') + 1, 16);
    std::fclose(hashes);
    std::fclose(dumps);
  }
  const Played played = PlayThrough(kGame + "at wave 1 frame 4237 expect lives=0 hash=" + hash +
                                        "\nat game 1 end expect gameOver=1\n"
                                        "at attract 2 poll 3 key esc\n",
                                    {Key::Char('a'), Key::Char('=')});
  EXPECT_EQ(played.end, ScriptPlayer::End::kExited) << played.failure;
  EXPECT_EQ(played.held, 2) << "the held keys and the typed ones were the script's";
  EXPECT_EQ(played.missed, 0);
}

TEST(SimPlayer, EachEndOfAReplay) {
  const struct {
    const char* what;
    std::string script;
    std::vector<Key> typed;
    ScriptPlayer::End end;
  } cases[] = {
      {"the player leaves",
       kGame + "at wave 1 frame 500 expect lives=3\n",
       {Key::Char(27)},
       ScriptPlayer::End::kLeft},
      {"a stop", kGame + "at wave 1 frame 50 stop\n", {}, ScriptPlayer::End::kStopped},
      {"nothing left, the attract loop waits", kGame, {}, ScriptPlayer::End::kRecordingOver},
      {"a checkpoint fails",
       kGame + "at wave 1 frame 50 expect lives=2\n",
       {},
       ScriptPlayer::End::kCheckpointFailed},
  };
  for (const auto& c : cases) {
    const Played played = PlayThrough(c.script, c.typed);
    EXPECT_EQ(played.end, c.end) << c.what;
  }
  const Played left = PlayThrough(kGame + "at wave 1 frame 500 expect lives=3\n", {Key::Char(27)});
  EXPECT_EQ(PlayThrough(kGame + "at game 3 wave 1 frame 1 hold 0x08\n").end,
            ScriptPlayer::End::kCannotGoOn)
      << "a line that can never come";
  EXPECT_EQ(left.missed, 1) << "a checkpoint the player left before";
  const Played failed = PlayThrough(kGame + "at wave 1 frame 50 expect lives=2\n");
  EXPECT_EQ(failed.failure, "checkpoint at game 1 wave 1 frame 50 failed: lives is 3, expected 2");
}

// The attract loop waits for a key, and only the recording types one: when no line of the
// loop is left and no key waits, the line the replay waits for can never come, and the replay
// ends at once naming it, however far off the refresh bound is. A line of the same loop is
// still waited for.
TEST(SimPlayer, ALineThatCanNeverComeEndsTheReplayNamingIt) {
  const std::string clock = "clock 21:00:00.00\n";
  const struct {
    const char* what;
    std::string script;
    ScriptPlayer::End end;
    int line;
    std::string failure;
  } cases[] = {
      {"a game that nothing starts", clock + "at wave 1 frame 1 hold 0x08\n",
       ScriptPlayer::End::kCannotGoOn, 2,
       "game 1 wave 1 frame 1 can never come: the attract loop before game 1 waits for a key, "
       "and no line types one"},
      {"a third game when nothing starts the second",
       kGame + "at game 1 end expect gameOver=1\nat game 3 wave 1 frame 1 hold 0x08\n",
       ScriptPlayer::End::kCannotGoOn, 6,
       "game 3 wave 1 frame 1 can never come: the attract loop before game 2 waits for a key, "
       "and no line types one"},
      {"a later poll of the same loop", clock + "at attract 1 poll 200 key esc\n",
       ScriptPlayer::End::kExited, 0, ""},
      {"a game the next poll starts",
       clock + "at attract 1 poll 9 key space\nat wave 1 frame 2 key esc\n",
       ScriptPlayer::End::kExited, 0, ""},
  };
  for (const auto& c : cases) {
    const Played played = PlayThrough(c.script);
    EXPECT_EQ(played.end, c.end) << c.what << ": " << played.failure;
    EXPECT_EQ(played.failure, c.failure) << c.what;
    EXPECT_EQ(played.line, c.line) << c.what;
  }
}

}  // namespace
}  // namespace rowfall::replay
