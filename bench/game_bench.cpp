// The game's speed on the headless machine: one whole game, from the key that starts it in
// the attract loop to its game over, with the same scripted play every time and no output.
//
//   build/release/bench/rowfall_bench --benchmark_filter='Game'
//
// BM_WholeGame times everything the program does for the game: the frame passes, the
// attract loop's cycles, and the busy waits of the pauses, which poll the virtual clock. The
// frames counter is the number of frame passes of the game; s_per_frame divides the whole
// time by it. BM_FramePasses times the frame passes alone (a pass that holds a pause, after a
// lost cannon, is left out), which is the game logic the refresh budget is about.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "machine/keyboard_bits.h"

namespace rowfall {
namespace {

// The scripted play: fire on every other pass, and sweep the cannon from side to side, so
// that shots, kills, explosions, bombs and lost cannons all happen; the game ends by itself.
// Once the game is over and the attract loop is back, Escape ends the program.
class ScriptedGame final : public RunObserver {
 public:
  ScriptedGame() : machine_(hm_.AsMachine(this)), game_(machine_) {
    hm_.onFmWrite = [](const HeadlessMachine::FmRecord&) {};
    hm_.onRefreshBegin = [this](uint64_t) {
      const RunProgress& p = game_.Progress();
      if (p.game == 0 && hm_.KeysQueued() == 0) {
        hm_.TypeChar(p.gamesStarted == 0 ? ' ' : kEscapeCode);
      }
    };
    game_.StartUp();
  }

  void Play() {
    game_.RunAttractLoop();
    game_.ShutDown();
  }

  void BeforeFramePass() override {
    ++frames_;
    const bool fire = (frames_ & 1) != 0;
    const bool left = (frames_ / 200) % 2 != 0;
    hm_.Hold(static_cast<uint8_t>((fire ? kShiftRight : 0) | (left ? kCtrl : kAlt)));
    refreshAtPassStart_ = hm_.Refresh();
    if (timePasses_) passStart_ = std::chrono::steady_clock::now();
  }

  void AfterFramePass() override {
    if (!timePasses_) return;
    const auto end = std::chrono::steady_clock::now();
    // A pass spans one refresh unless a pause ran inside it.
    if (hm_.Refresh() - refreshAtPassStart_ > 1) return;
    passSeconds_ += std::chrono::duration<double>(end - passStart_).count();
    ++timedPasses_;
  }

  void TimePasses() { timePasses_ = true; }
  uint64_t Frames() const { return frames_; }
  double PassSeconds() const { return passSeconds_; }
  uint64_t TimedPasses() const { return timedPasses_; }

 private:
  HeadlessMachine hm_;
  Machine machine_;
  Game game_;
  uint64_t frames_ = 0;
  uint64_t refreshAtPassStart_ = 0;
  bool timePasses_ = false;
  std::chrono::steady_clock::time_point passStart_;
  double passSeconds_ = 0;
  uint64_t timedPasses_ = 0;
};

void BM_WholeGame(benchmark::State& state) {
  uint64_t frames = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto game = std::make_unique<ScriptedGame>();
    state.ResumeTiming();
    game->Play();
    frames += game->Frames();
    state.PauseTiming();
    game.reset();
    state.ResumeTiming();
  }
  state.counters["frames"] =
      benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kAvgIterations);
  state.counters["s_per_frame"] = benchmark::Counter(
      static_cast<double>(frames), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeGame)->Unit(benchmark::kMillisecond);

void BM_FramePasses(benchmark::State& state) {
  uint64_t passes = 0;
  for (auto _ : state) {
    auto game = std::make_unique<ScriptedGame>();
    game->TimePasses();
    game->Play();
    state.SetIterationTime(game->PassSeconds());
    passes += game->TimedPasses();
  }
  state.counters["passes"] =
      benchmark::Counter(static_cast<double>(passes), benchmark::Counter::kAvgIterations);
  state.counters["s_per_frame"] = benchmark::Counter(
      static_cast<double>(passes), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FramePasses)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rowfall
