// The window's costs, on SDL's offscreen driver: turning one frame into a picture and showing
// it, telling that nothing changed, holding 70.086 pictures a second, and standing in a pause.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "look/cpu_look.h"
#include "platform/sdl/present/surface_colours.h"
#include "platform/sdl/present/surface_presenter.h"
#include "platform/sdl/sdl_library.h"
#include "platform/sdl/sdl_machine.h"
#include "platform/sdl/timing/monotonic_time.h"

namespace rowfall {
namespace {

std::unique_ptr<SdlMachine> OpenMachine(benchmark::State& state) {
  std::string error;
  std::unique_ptr<SdlMachine> machine = SdlMachine::Open(nullptr, Settings{}, &error);
  if (machine == nullptr) state.SkipWithError(error.c_str());
  return machine;
}

void FillLikeAWave(SdlMachine& machine) {
  uint8_t* pixels = machine.Pixels();
  for (int i = 0; i < kScreenPixels; ++i) pixels[i] = static_cast<uint8_t>(245 + i % 11);
  for (int index = 1; index < kPaletteEntries; ++index) {
    const auto c = static_cast<uint8_t>(index % 64);
    machine.SetPaletteEntry(static_cast<uint8_t>(index), c, c, c);
  }
}

void BM_ColourPicture(benchmark::State& state) {
  IndexedPicture picture;
  for (size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<uint8_t>(i);
  std::array<uint32_t, kScreenPixels> argb{};
  for (auto _ : state) {
    ColourPicture(picture, argb);
    benchmark::DoNotOptimize(argb.data());
  }
}
BENCHMARK(BM_ColourPicture);

IndexedPicture AWavesPicture() {
  IndexedPicture picture;
  for (size_t i = 0; i < picture.pixels.size(); ++i) {
    picture.pixels[i] = static_cast<uint8_t>(245 + i % 11);
  }
  for (size_t i = 1; i < kPaletteEntries; ++i) {
    const auto c = static_cast<uint8_t>(i % 64);
    picture.palette[i] = DacColour{c, c, c};
  }
  return picture;
}

// The CPU look of a whole picture into a buffer of the window's size: what the same-look
// presenter draws every refresh, and the window surface on an expose.
void BM_CpuLookWholePicture(benchmark::State& state) {
  const PixelSize size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const IndexedPicture picture = AWavesPicture();
  CpuLook look(size, Look::kSharp);
  std::vector<uint32_t> pixels(static_cast<size_t>(size.w) * static_cast<size_t>(size.h));
  for (auto _ : state) {
    look.Draw(picture, 0, size.h, pixels.data(), static_cast<size_t>(size.w) * 4, kArgb8888);
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_CpuLookWholePicture)
    ->Args({1280, 960})
    ->Args({640, 480})
    ->Unit(benchmark::kMicrosecond);

// What the window surface draws for a typical frame of a wave: 14 changed surface rows in
// three runs (found by comparing with the last picture), and the window rows that show them.
void BM_CpuLookChangedRows(benchmark::State& state) {
  const PixelSize size{1280, 960};
  const IndexedPicture before = AWavesPicture();
  IndexedPicture after = before;
  for (const int row : {20, 21, 22, 23, 100, 101, 102, 103, 104, 180, 181, 182, 183, 184}) {
    after.pixels[static_cast<size_t>(row * kScreenWidth + 50)] ^= 1;
  }
  CpuLook look(size, Look::kSharp);
  std::vector<uint32_t> pixels(static_cast<size_t>(size.w) * static_cast<size_t>(size.h));
  for (auto _ : state) {
    for (const RowBand& band : OutputRowsToDraw(look, ChangedSurfaceRows(before, after))) {
      look.Draw(after, band.first, band.end, pixels.data(), static_cast<size_t>(size.w) * 4,
                kArgb8888);
    }
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_CpuLookChangedRows)->Unit(benchmark::kMicrosecond);

// A changed frame: compare, upload and draw (through OpenGL where there is a context), present.
void BM_PresentChangedFrame(benchmark::State& state) {
  auto machine = OpenMachine(state);
  if (machine == nullptr) return;
  FillLikeAWave(*machine);
  uint8_t value = 0;
  for (auto _ : state) {
    machine->Pixels()[kScreenPixels / 2] = ++value;
    benchmark::DoNotOptimize(machine->PresentIfChanged());
  }
}
BENCHMARK(BM_PresentChangedFrame)->Unit(benchmark::kMicrosecond);

// A frame that changed nothing: only the comparison with the picture shown.
void BM_SkipUnchangedFrame(benchmark::State& state) {
  auto machine = OpenMachine(state);
  if (machine == nullptr) return;
  FillLikeAWave(*machine);
  machine->PresentIfChanged();
  for (auto _ : state) benchmark::DoNotOptimize(machine->PresentIfChanged());
}
BENCHMARK(BM_SkipUnchangedFrame)->Unit(benchmark::kMicrosecond);

// Retraces a second over a few seconds of waits; the goal is 70.086.
void BM_RetraceRate(benchmark::State& state) {
  auto machine = OpenMachine(state);
  if (machine == nullptr) return;
  machine->WaitRetrace();
  for (auto _ : state) machine->WaitRetrace();
  state.counters["retraces_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RetraceRate)->Iterations(350)->UseRealTime()->Unit(benchmark::kMillisecond);

// A pause's busy loop, one key poll and one clock reading a pass, for a tenth of a second a
// benchmark iteration; `cpu_share` is the part of one core it takes (the goal: a small part).
void BM_PauseLoop(benchmark::State& state) {
  auto machine = OpenMachine(state);
  if (machine == nullptr) return;
  machine->WaitRetrace();
  double cpuSeconds = 0;
  double wallSeconds = 0;
  int64_t passes = 0;
  for (auto _ : state) {
    const std::clock_t cpuStart = std::clock();
    const int64_t wallStart = MonotonicNs();
    while (MonotonicNs() - wallStart < 100'000'000) {
      benchmark::DoNotOptimize(machine->PollKey());
      benchmark::DoNotOptimize(machine->ReadClock());
      ++passes;
    }
    cpuSeconds += static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    wallSeconds += static_cast<double>(MonotonicNs() - wallStart) / 1e9;
  }
  state.counters["cpu_share"] = cpuSeconds / wallSeconds;
  state.counters["passes_per_s"] = static_cast<double>(passes) / wallSeconds;
}
BENCHMARK(BM_PauseLoop)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace rowfall

int main(int argc, char** argv) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  std::string error;
  auto sdl = rowfall::SdlLibrary::Start(&error);
  if (sdl == nullptr) {
    std::fprintf(stderr, "cannot start SDL: %s\n", error.c_str());
    return 1;
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
