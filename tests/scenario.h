// Drives the real program on the headless machine: the same start-up, attract loop, games and
// frame loop as the window, with scripted keys, a virtual clock and hooks at each frame pass.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/game.h"
#include "headless/headless_machine.h"

namespace rowfall::testing {

class Scenario : public RunObserver {
 public:
  explicit Scenario(ClockReading start = {12, 0, 0, 0})
      : hm(start), machine(hm.AsMachine(this)), game(machine) {}

  // Runs the program until a hook calls Stop(), the program exits or the bound is reached.
  // Returns true when the program ended by itself (through its exit).
  bool Run(uint64_t maxRefreshes = 2'000'000) {
    hm.maxRefreshes = maxRefreshes;
    try {
      game.RunProgram();
      return true;
    } catch (const PowerCut&) {
      return false;
    }
  }
  [[noreturn]] static void Stop() { throw PowerCut{}; }

  // Types a key in the attract loop as soon as it waits, so a game starts at once.
  void StartGameAtOnce() {
    hm.onRefreshBegin = [this](uint64_t) {
      if (game.Progress().game == 0 && hm.KeysQueued() == 0 && !typed_) {
        hm.TypeChar(' ');
        typed_ = true;
      }
    };
  }

  void BeforeFramePass() override {
    if (before) before();
  }
  void AfterFramePass() override {
    if (after) after();
  }
  void OnWaveStarted() override {
    if (waveStarted) waveStarted();
  }
  void OnAttractLoop() override { turns.push_back("attract loop"); }
  void OnGameStarted() override { turns.push_back("game"); }

  int Frame() const { return game.Progress().frame; }
  int Wave() const { return game.Progress().wave; }
  GameState& S() { return game.state; }
  const GameConfig& C() const { return game.config; }

  // The FM writes made so far, as (register, value) pairs.
  std::vector<std::pair<int, int>> Writes(size_t from = 0) const {
    std::vector<std::pair<int, int>> out;
    const auto& log = hm.FmLog();
    for (size_t i = from; i < log.size(); ++i) out.emplace_back(log[i].reg, log[i].value);
    return out;
  }

  std::function<void()> before;
  std::function<void()> after;
  std::function<void()> waveStarted;
  // The attract loop's turns and the games, in order.
  std::vector<std::string> turns;

  HeadlessMachine hm;
  Machine machine;
  Game game;

 private:
  bool typed_ = false;
};

// A game on a headless machine that has only been started up, for calling procedures directly.
struct StartedGame {
  StartedGame() : machine(hm.AsMachine()), game(machine) { game.StartUp(); }
  HeadlessMachine hm;
  Machine machine;
  Game game;
  int16_t Pixel(int x, int y) const {
    return game.screen.ReadPixel(static_cast<int16_t>(x), static_cast<int16_t>(y));
  }
};

}  // namespace rowfall::testing
