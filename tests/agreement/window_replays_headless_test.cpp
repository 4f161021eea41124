// The real SDL machine (its window on SDL's offscreen driver, its clock and pacing) is
// played for a few seconds: a game started with a typed key, the cannon moved and fired with a
// game controller's buttons, a cannon lost, Escape. SDL delivers all of it as events: the typed
// keys are pushed into its event queue, the buttons are a virtual controller's. The recording
// of that play, replayed on the headless machine, must give every frame pass's surface, every
// register write and every checkpoint of the window's game.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../replays/run_logs.h"
#include "game/game.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_machine.h"
#include "replay/checkpoint.h"
#include "replay/recorder.h"
#include "replay/runner.h"
#include "replay/script.h"

namespace rowfall {
namespace {

using Log = std::vector<std::string>;

std::string Where(const RunProgress& p) {
  return std::to_string(p.game) + " " + std::to_string(p.wave) + " " + std::to_string(p.frame);
}

// The register writes at the port, with where the program stood, on their way to the machine.
class LoggedPort final : public FmPort {
 public:
  explicit LoggedPort(FmPort& inner) : inner_(inner) {}
  void WriteRegister(uint8_t reg, uint8_t value) override {
    char text[32];
    std::snprintf(text, sizeof text, " reg=0x%02x val=0x%02x", reg, value);
    log.push_back(Where(game->Progress()) + text);
    inner_.WriteRegister(reg, value);
  }
  const Game* game = nullptr;
  Log log;

 private:
  FmPort& inner_;
};

// The machine's clock, but for its first reading, which seeds the random numbers: that one is
// always the same, so that the play below meets the same bombs on every run. The pauses are
// timed by the real clock all the same.
class SeededClock final : public Clock {
 public:
  explicit SeededClock(Clock& inner) : inner_(inner) {}
  ClockReading ReadClock() override {
    const ClockReading now = inner_.ReadClock();
    if (read_) return now;
    read_ = true;
    return ClockReading{12, 0, 0, 0};
  }

 private:
  Clock& inner_;
  bool read_ = false;
};

void PushKey(SDL_Keycode key) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = key;
  SDL_PushEvent(&event);
  event.type = SDL_KEYUP;
  event.key.state = SDL_RELEASED;
  SDL_PushEvent(&event);
}

// A player at the window: starts a game, walks the cannon under the lowest bomb while it
// fires now and then, and presses Escape a while after the first cannon is lost (or, if none
// is, after twenty seconds).
class Player final : public RunObserver {
 public:
  Player(const Game& game, SdlMachine& machine, SDL_Joystick* pad)
      : game_(game), machine_(machine), pad_(pad) {}

  void BeforeAttractPoll() override {
    if (++polls_ == 2) PushKey(SDLK_RETURN);
  }
  void BeforeFramePass() override {
    const GameState& s = game_.state;
    ++passes_;
    if (s.lives < 3 && !s.cannonExploding && lostAt_ == 0) lostAt_ = passes_;
    if (!escaped_ && ((lostAt_ != 0 && passes_ > lostAt_ + 40) || passes_ > 20 * 70)) {
      PushKey(SDLK_ESCAPE);
      escaped_ = true;
    }
    // Under the lowest bomb, or to the middle when none falls.
    int target = 150, lowest = -1;
    for (int i = 1; i <= s.bombLimit; ++i) {
      const size_t b = static_cast<size_t>(i);
      if (s.bombActive[b] && s.bombY[b] > lowest) {
        lowest = s.bombY[b];
        target = s.bombX[b];
      }
    }
    const int centre = s.cannonX + game_.config.cannonW / 2;
    Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, centre > target + 1);
    Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, centre < target - 1);
    Press(SDL_CONTROLLER_BUTTON_A, passes_ % 24 < 12);
  }
  void AfterFramePass() override {
    hashes.push_back(Where(game_.Progress()) + " " +
                     sim::HashText(sim::SurfaceHash(std::span<const uint8_t, kScreenPixels>(
                         machine_.Pixels(), kScreenPixels))));
  }

  bool LostACannon() const { return lostAt_ != 0; }
  Log hashes;

 private:
  void Press(SDL_GameControllerButton button, bool down) {
    SDL_JoystickSetVirtualButton(pad_, button, down ? 1 : 0);
  }

  const Game& game_;
  SdlMachine& machine_;
  SDL_Joystick* pad_;
  int polls_ = 0;
  int passes_ = 0;
  int lostAt_ = 0;
  bool escaped_ = false;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(WindowAndHeadless, ARecordingOfRealPlayReplaysHeadlessAsTheSameGame) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  // An offscreen window never has the keyboard's focus, and SDL drops a controller's buttons
  // while the program has none.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  std::string error;
  std::unique_ptr<SdlLibrary> sdl = SdlLibrary::Start(&error);
  ASSERT_NE(sdl, nullptr) << error;
  SDL_VirtualJoystickDesc pad{};
  pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  pad.naxes = SDL_CONTROLLER_AXIS_MAX;
  pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  pad.name = "test pad";
  const int padIndex = SDL_JoystickAttachVirtualEx(&pad);
  ASSERT_GE(padIndex, 0) << SDL_GetError();
  SDL_Joystick* joystick = SDL_JoystickOpen(padIndex);
  ASSERT_NE(joystick, nullptr) << SDL_GetError();

  const std::string path =
      ::testing::TempDir() + "window_recording_" + std::to_string(::getpid()) + ".sim";
  Log windowFm, windowHashes;
  bool lost = false;
  {
    std::unique_ptr<sim::RecordingFile> file = sim::RecordingFile::Create(path, &error);
    ASSERT_NE(file, nullptr) << error;
    sim::Recorder recorder(*file, "test");
    ASSERT_TRUE(recorder.Begin(&error)) << error;
    Settings settings;
    settings.focusPause = false;
    std::unique_ptr<SdlMachine> machine = SdlMachine::Open(nullptr, settings, &error);
    ASSERT_NE(machine, nullptr) << error;
    SdlMachine& m = *machine;
    LoggedPort port(m);
    SeededClock clock(m);
    recorder.Wrap(m, clock, m);
    // As in the window: the machine follows the program and tells the recorder after itself.
    m.SetWatcher(&recorder);
    Machine parts{m, recorder, recorder, port, &m};
    auto game = std::make_unique<Game>(parts);
    port.game = game.get();
    Player player(*game, m, joystick);
    recorder.Watch(*game, &player);
    game->RunProgram();
    recorder.Finish();
    lost = player.LostACannon();
    windowFm = port.log;
    windowHashes = player.hashes;
  }
  SDL_JoystickClose(joystick);
  SDL_JoystickDetachVirtual(padIndex);
  EXPECT_TRUE(lost) << "the player never lost a cannon";

  const std::string recording = Slurp(path);
  std::remove(path.c_str());
  // What the play went through: a held button, fire, the lost cannon's pause, Escape.
  // The key pushed before the second poll is taken by that poll or, on a busy machine whose
  // window sees the event a little later, by a later one; the recording says which.
  const size_t start = recording.find("at attract 1 poll ");
  ASSERT_NE(start, std::string::npos) << recording;
  const std::string startLine = recording.substr(start, recording.find('\n', start) - start);
  EXPECT_TRUE(startLine.ends_with(" key enter")) << startLine;
  EXPECT_NE(recording.find(" hold 0x01\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find(" key esc\n"), std::string::npos) << recording;
  EXPECT_NE(recording.find(" end expect "), std::string::npos) << recording;

  // The replay, on the headless machine.
  const sim::Script script = sim::ParseScript(recording);
  std::FILE* fm = std::tmpfile();
  std::FILE* hashes = std::tmpfile();
  std::FILE* dumps = std::tmpfile();
  auto run =
      std::make_unique<sim::SimRun>(script, sim::RunOutputs{dumps, fm, hashes, nullptr, {}}, 0);
  const sim::RunResult result = run->Run();
  run.reset();
  EXPECT_EQ(result.end, sim::RunEnd::Exited) << result.failure;
  EXPECT_TRUE(result.unreachedLines.empty());
  size_t checkpoints = 0;
  for (const sim::FrameLine& line : script.atFrame) {
    checkpoints += line.action.kind == sim::ActionKind::Expect ? 1 : 0;
  }
  EXPECT_GE(checkpoints, 2u) << "at the wave's end and the game's";
  EXPECT_EQ(static_cast<size_t>(result.checkpointsHeld), checkpoints);

  // Everything but the refresh numbers, which only the headless clock has.
  const Log headlessFm = test::ReadRunLog(fm, false);
  const Log headlessHashes = test::ReadRunLog(hashes, true);
  for (std::FILE* f : {fm, hashes, dumps}) std::fclose(f);
  EXPECT_GT(windowHashes.size(), 200u) << "a few seconds of play";
  EXPECT_EQ(headlessHashes, windowHashes) << "every frame pass's surface";
  ASSERT_EQ(headlessFm.size(), windowFm.size());
  EXPECT_EQ(headlessFm, windowFm) << "every register write";
}

}  // namespace
}  // namespace rowfall
