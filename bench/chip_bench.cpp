// What the FM chip's emulation costs: one second of the game's sound, the way the audio
// callback and the offline renderer produce it. A second of audio must take a small fraction
// of a second, or the sound would break up on a slow machine.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "chip/live_fm_renderer.h"
#include "chip/log_render.h"
#include "chip/opl_chip.h"
#include "machine/machine.h"
#include "sound/fm.h"

namespace rowfall {
namespace {

class ChipPort final : public FmPort {
 public:
  explicit ChipPort(OplChip& chip) : chip_(chip) {}
  void WriteRegister(uint8_t reg, uint8_t value) override { chip_.Write(reg, value); }

 private:
  OplChip& chip_;
};

// The game's five voices loaded as at start-up, the first `voices` of them keyed on.
void KeyVoices(OplChip& chip, int voices) {
  ChipPort port(chip);
  Fm fm(port);
  fm.ResetFm();
  for (int16_t v = 1; v <= 5; ++v) fm.SetupVoice(v);
  fm.SetModulatorLevel(1, 40);
  fm.SetModulatorLevel(2, 45);
  fm.SetCarrierLevel(2, 45);
  fm.SetModulatorLevel(3, 20);
  fm.SetCarrierLevel(3, 53);
  fm.SetCarrierLevel(4, 55);
  fm.SetModulatorLevel(5, 63);
  const int16_t blocks[] = {1, 5, 6, 5, 1};
  const int16_t fNumbers[] = {686, 400, 1000, 514, 300};
  for (int16_t v = 1; v <= voices; ++v) {
    fm.NoteOn(v, blocks[v - 1], fNumbers[v - 1]);
  }
}

// One second of chip sound, rendered in device-sized pieces as the audio callback does.
void BM_OplChipSecond(benchmark::State& state) {
  OplChip chip;
  KeyVoices(chip, static_cast<int>(state.range(0)));
  std::vector<int16_t> out(256);
  for (auto _ : state) {
    for (uint32_t done = 0; done < kOplRateHz; done += 256) chip.Render(out.data(), out.size());
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["audio_s_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OplChipSecond)->Arg(0)->Arg(3)->Arg(5)->Unit(benchmark::kMillisecond);

// One second of the attract loop's silence through the live renderer, as the audio callback
// asks for it: Arg 0 with a chip that renders every sample (as before the chip idled), Arg 1
// with the chip itself, which idles once it has been quiet for half a second; Arg 2 the same
// after notes have died away, their phases turning (the attract loop after a game).
struct RenderingChip final : public FmSynth {
  void Write(uint8_t reg, uint8_t value) override { chip.Write(reg, value); }
  void Render(int16_t* mono, size_t frames) override { chip.Render(mono, frames); }
  OplChip chip;
};

void BM_LiveSilenceSecond(benchmark::State& state) {
  RenderingChip rendering;
  OplChip idling;
  FmSynth& synth = state.range(0) == 0 ? static_cast<FmSynth&>(rendering) : idling;
  KeyVoices(state.range(0) == 0 ? rendering.chip : idling, state.range(0) == 2 ? 5 : 0);
  if (state.range(0) == 2) {
    for (uint8_t channel = 0; channel < 5; ++channel) {
      idling.Write(static_cast<uint8_t>(0xB0 + channel), 0x10);
    }
    std::vector<int16_t> release(kOplRateHz);
    for (int i = 0; i < 3; ++i) idling.Render(release.data(), release.size());
  }
  LiveFmRenderer renderer(synth, LiveFmRenderer::Timing{});
  std::vector<int16_t> out(64);
  // Past the half second at rest.
  for (uint32_t done = 0; done < kOplRateHz; done += 64) renderer.Render(out.data(), out.size());
  for (auto _ : state) {
    for (uint32_t done = 0; done < kOplRateHz; done += 64) {
      renderer.Render(out.data(), out.size());
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_LiveSilenceSecond)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// One second of play with the sound muted, as the audio callback hands it to the chip: five
// voices sounding, the shot's pitch new every frame, a march note keyed and let go every twelve
// frames, in device-sized pieces. Arg 0 renders every sample (as the muted sound did before),
// Arg 1 passes over them.
void BM_MutedPlaySecond(benchmark::State& state) {
  OplChip chip;
  KeyVoices(chip, 5);
  ChipPort port(chip);
  Fm fm(port);
  std::vector<int16_t> out(256);
  const auto samples = [&](size_t n) {
    while (n > 0) {
      const size_t piece = std::min<size_t>(n, out.size());
      if (state.range(0) == 0) {
        chip.Render(out.data(), piece);
      } else {
        chip.PassOver(piece);
      }
      n -= piece;
    }
  };
  uint64_t frame = 0;
  for (auto _ : state) {
    for (int f = 0; f < 70; ++f, ++frame) {
      fm.NoteOn(2, 5, static_cast<int16_t>(400 + frame % 64 * 5));
      if (frame % 12 == 0) fm.NoteOn(1, 1, 686);
      if (frame % 12 == 4) fm.NoteOff(1);
      samples(kOplRateHz / 70);
    }
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_MutedPlaySecond)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One second of a log as the game writes it: a new shot pitch every frame on top of held notes.
void BM_RenderFmLogSecond(benchmark::State& state) {
  std::vector<TimedFmWrite> log;
  for (uint64_t f = 0; f < 70; ++f) {
    log.push_back({f * kTicksPerRefresh, 0xA1, static_cast<uint8_t>(f * 37)});
    log.push_back({f * kTicksPerRefresh, 0xB1, 0x35});
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(RenderFmLog(log, 70 * kTicksPerRefresh));
  }
}
BENCHMARK(BM_RenderFmLogSecond)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rowfall
BENCHMARK_MAIN();
