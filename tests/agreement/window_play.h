// Real play in the window (the SDL machine on SDL's offscreen video and dummy audio driver),
// recorded: a game started with a typed key, the cannon moved and fired with a virtual game
// controller's buttons, Escape after a while. Shared by the agreement test and by the program
// that makes a window recording for the page's tests (record_in_window.cpp).
#pragma once

#include <SDL.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_machine.h"
#include "replay/checkpoint.h"
#include "replay/recorder.h"
#include "sdl_fixture.h"

namespace rowfall {
namespace window_play {

using Log = std::vector<std::string>;

inline std::string Where(const RunProgress& p) {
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

inline void PushKey(SDL_Keycode key) {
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
// is, after `escapeAfterPasses` frame passes).
class Player final : public RunObserver {
 public:
  Player(const Game& game, SdlMachine& machine, SDL_Joystick* pad, int escapeAfterPasses)
      : game_(game), machine_(machine), pad_(pad), escapeAfterPasses_(escapeAfterPasses) {}

  void BeforeAttractPoll() override {
    if (++polls_ == 2) PushKey(SDLK_RETURN);
  }
  void BeforeFramePass() override {
    const GameState& s = game_.state;
    ++passes_;
    if (s.lives < 3 && !s.cannonExploding && lostAt_ == 0) lostAt_ = passes_;
    if (!escaped_ && ((lostAt_ != 0 && passes_ > lostAt_ + 40) || passes_ > escapeAfterPasses_)) {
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
                     replay::HashText(replay::SurfaceHash(std::span<const uint8_t, kScreenPixels>(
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
  int escapeAfterPasses_;
  int polls_ = 0;
  int passes_ = 0;
  int lostAt_ = 0;
  bool escaped_ = false;
};

// What a play in the window gave besides its recording.
struct Played {
  bool lostACannon = false;
  Log fm;      // every register write, with where the program stood
  Log hashes;  // every frame pass's surface
};

// Plays in the window as above, Escape at the latest after `escapeAfterPasses` frame passes,
// recorded in `path` under the version `version`. False, and why, when it could not play.
inline bool PlayInWindow(const std::string& path, std::string_view version, int escapeAfterPasses,
                         Played* played, std::string* error) {
  UseOffscreenDrivers();
  // An offscreen window never has the keyboard's focus, and SDL drops a controller's buttons
  // while the program has none.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  std::unique_ptr<SdlLibrary> sdl = SdlLibrary::Start(error);
  if (sdl == nullptr) return false;
  SDL_VirtualJoystickDesc pad{};
  pad.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
  pad.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
  pad.naxes = SDL_CONTROLLER_AXIS_MAX;
  pad.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
  pad.name = "test pad";
  const int padIndex = SDL_JoystickAttachVirtualEx(&pad);
  if (padIndex < 0) {
    *error = SDL_GetError();
    return false;
  }
  SDL_Joystick* joystick = SDL_JoystickOpen(padIndex);
  bool ok = joystick != nullptr;
  if (!ok) *error = SDL_GetError();
  if (ok) {
    std::unique_ptr<replay::RecordingFile> file = replay::RecordingFile::Create(path, error);
    ok = file != nullptr;
    std::unique_ptr<replay::Recorder> recorder;
    if (ok) {
      recorder = std::make_unique<replay::Recorder>(*file, version);
      ok = recorder->Begin(error);
    }
    Settings settings;
    settings.focusPause = false;
    std::unique_ptr<SdlMachine> machine;
    if (ok) {
      machine = SdlMachine::Open(nullptr, settings, error);
      ok = machine != nullptr && file->Commit(error);
    }
    if (ok) {
      SdlMachine& m = *machine;
      LoggedPort port(m);
      SeededClock clock(m);
      recorder->Wrap(m, clock, m);
      // As in the window: the machine follows the program, the recorder hears each event
      // after it, and the player after the recorder.
      m.AddListener(recorder.get());
      Machine parts{m, *recorder, *recorder, port, &m.Events()};
      auto game = std::make_unique<Game>(parts);
      port.game = game.get();
      Player player(*game, m, joystick, escapeAfterPasses);
      recorder->Watch(*game);
      m.AddListener(&player);
      game->RunProgram();
      recorder->Finish();
      played->lostACannon = player.LostACannon();
      played->fm = port.log;
      played->hashes = player.hashes;
    }
    SDL_JoystickClose(joystick);
  }
  SDL_JoystickDetachVirtual(padIndex);
  return ok;
}

}  // namespace window_play
}  // namespace rowfall
