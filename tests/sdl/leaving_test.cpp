// Leaving in the middle of a game, in the real window code on SDL's offscreen and dummy
// drivers, with the games kept in a folder of the test's own: the window goes first, at the
// request, and what the game still does on its way out (its kept game written, proved and
// entered, the chip keyed off and reset for the sound's close) comes after, with nothing lost.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "case_name.h"
#include "game/game.h"
#include "platform/sdl/quit_signals.h"
#include "platform/sdl/sdl_machine.h"
#include "platform/sdl/sound/sdl_audio.h"
#include "replay/recorder.h"
#include "scores/game_history.h"
#include "scores/score_file.h"
#include "scores/table_trust.h"
#include "sdl_events.h"
#include "sdl_fixture.h"
#include "test_files.h"

namespace rowfall {
namespace {

using Log = std::vector<std::string>;

// What happens on the way out, each with whether the window was on the desktop then.
struct Leaving {
  const SdlMachine* machine = nullptr;
  Log log;
  bool entered = false;

  void Note(const std::string& what) {
    log.push_back(what + (machine->WindowShown() ? ", the window shown" : ", the window gone"));
  }
};

// The register writes on their way to the machine; those after the game's entry are the
// game's exit keying the voices off and resetting the chip, the last the sound plays.
class WatchedPort final : public FmPort {
 public:
  WatchedPort(FmPort& inner, Leaving& leaving) : inner_(inner), leaving_(leaving) {}
  void WriteRegister(uint8_t reg, uint8_t value) override {
    if (leaving_.entered && !noted_) {
      noted_ = true;
      leaving_.Note("the chip's last writes");
    }
    inner_.WriteRegister(reg, value);
  }

 private:
  FmPort& inner_;
  Leaving& leaving_;
  bool noted_ = false;
};

struct RequestCase {
  const char* name;
  void (*request)();
  // Drawn by the shader on a thread of its own, in step with the display, which the window
  // is hidden under.
  bool inStep = false;
};

// A player who starts a game from the attract screen and asks to leave a second into it.
class Player final : public RunObserver {
 public:
  Player(Leaving& leaving, const RequestCase& request) : leaving_(leaving), request_(request) {}
  void BeforeAttractPoll() override {
    if (++polls_ == 2) {
      SDL_Event start = KeyDownEvent(SDLK_RETURN);
      SDL_PushEvent(&start);
    }
  }
  void BeforeFramePass() override {
    if (++passes_ != 70) return;
    leaving_.Note("asked to leave");
    request_.request();
  }

 private:
  Leaving& leaving_;
  const RequestCase& request_;
  int polls_ = 0;
  int passes_ = 0;
};

class LeavingAGame : public SdlTest, public testing::WithParamInterface<RequestCase> {};

TEST_P(LeavingAGame, TheWindowGoesBeforeTheGameIsKeptAndTheSoundEnds) {
  const std::string folder = test_support::FreshFolder("leaving", GetParam().name);
  scores::ScoreStore store(folder + "/scores", folder + "/games");
  scores::TableTrust trust(store);
  Leaving leaving;
  Log said;
  {
    // As the window's program has them: the sound outlives the machine.
    SdlAudio audio;
    Settings settings;
    settings.focusPause = false;
    if (GetParam().inStep) {
      settings.presenter = PresenterChoice::kOpenGl;
      settings.vsync = true;
    }
    std::string error;
    std::unique_ptr<SdlMachine> machine = SdlMachine::Open(&audio, settings, &error);
    ASSERT_NE(machine, nullptr) << error;
    SdlMachine& m = *machine;
    leaving.machine = &m;
    scores::GameHistory history(store, scores::SystemClocks(), &trust);
    history.say = [&said](const std::string& message) { said.push_back(message); };
    history.onTable = [&leaving](const std::vector<scores::ScoreEntry>&) {
      leaving.Note("the game proved and entered");
      leaving.entered = true;
    };
    replay::Recorder recorder(history, "test");
    ASSERT_TRUE(recorder.Begin(&error)) << error;
    recorder.Wrap(m, m, m);
    m.AddListener(&recorder);
    m.AddListener(&history);
    Player player(leaving, GetParam());
    m.AddListener(&player);
    WatchedPort port(m, leaving);
    Machine parts{m, recorder, recorder, port, &m.Events()};
    Game game(parts);
    recorder.Watch(game);
    history.Watch(game);
    game.RunProgram();
    recorder.Finish();
    EXPECT_TRUE(game.state.quitRequested);
    EXPECT_EQ(game.Progress().gamesStarted, 1);
    EXPECT_FALSE(m.WindowShown());
  }
  EXPECT_EQ(leaving.log,
            (Log{"asked to leave, the window shown", "the game proved and entered, the window gone",
                 "the chip's last writes, the window gone"}));
  EXPECT_EQ(said, Log{});
  // Nothing lost: the game's recording is kept whole, to its end and the time it took.
  std::vector<std::string> kept;
  for (const auto& entry : std::filesystem::directory_iterator(store.gamesFolder())) {
    if (entry.path().extension() == ".sim") kept.push_back(entry.path().string());
  }
  ASSERT_EQ(kept.size(), 1u);
  const std::string recording = test_support::ReadText(kept.front());
  EXPECT_NE(recording.find("\nat game 1 end stop\n"), std::string::npos) << recording;
  EXPECT_TRUE(std::filesystem::exists(store.tablePath()));
}

INSTANTIATE_TEST_SUITE_P(Requests, LeavingAGame,
                         testing::Values(RequestCase{"Escape",
                                                     [] {
                                                       SDL_Event escape = KeyDownEvent(SDLK_ESCAPE);
                                                       SDL_PushEvent(&escape);
                                                     }},
                                         RequestCase{"WindowClosed",
                                                     [] {
                                                       SDL_Event quit{};
                                                       quit.type = SDL_QUIT;
                                                       SDL_PushEvent(&quit);
                                                     }},
                                         RequestCase{"Terminated",
                                                     [] {
                                                       InstallQuitSignalHandlers();
                                                       std::raise(SIGTERM);
                                                     }},
                                         RequestCase{"EscapeDrawnInStep",
                                                     [] {
                                                       SDL_Event escape = KeyDownEvent(SDLK_ESCAPE);
                                                       SDL_PushEvent(&escape);
                                                     },
                                                     true}),
                         CaseName{});

}  // namespace
}  // namespace rowfall
