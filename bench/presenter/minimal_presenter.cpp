// The references the window benchmark measures rowfall against, each showing a changing
// 320 x 200 palette picture at 70.086 Hz, every pixel changed every refresh, then sleeping to
// the next refresh; no comparison with the last picture, no sound, no game.
//
// The one-draw presenter (the default): the cheapest way through SDL's renderer. It colours
// the picture through a palette on the CPU, uploads it once and draws it once, smoothly scaled
// to the window's 4:3 rectangle: not the game's look, which takes two steps.
//
// The same-look presenter (--same-look): the game's own look (look/cpu_look.h: the palette,
// entry 0 by row, sharp 4:3, bars) drawn on the CPU into the window's surface, every row every
// refresh, pushed whole; no OpenGL.
//
//   rowfall-minimal-presenter [--same-look] [--window=WxH] [--seconds=N]
//                                                   (N = 0: until SIGTERM / SIGINT)
//   rowfall-minimal-presenter --clock               prints CLOCK_MONOTONIC in ns
//
// With ROWFALL_TIMING_LOG=FILE it writes the same timing log as rowfall.
#include <SDL.h>

#include <array>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "look/cpu_look.h"
#include "machine/machine.h"
#include "machine/refresh.h"
#include "platform/sdl/present/picture_geometry.h"
#include "platform/sdl/timing/monotonic_time.h"
#include "platform/sdl/timing/timing_log.h"

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void RequestStop(int) {
  stopRequested = 1;
}

// The start of refresh `n` after `startNs`, on the exact 70.086 Hz grid.
int64_t RefreshStart(int64_t startNs, int64_t n) {
  return startNs + n * 1'000'000'000'000LL / rowfall::kRefreshMilliHz;
}

// The same-look presenter's loop.
int SameLook(rowfall::PixelSize window, int seconds) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* sdlWindow = SDL_CreateWindow("Same-look presenter", SDL_WINDOWPOS_CENTERED,
                                           SDL_WINDOWPOS_CENTERED, window.w, window.h, 0);
  if (sdlWindow == nullptr || SDL_GetWindowSurface(sdlWindow) == nullptr) {
    std::fprintf(stderr, "same-look presenter: %s\n", SDL_GetError());
    return 1;
  }
  std::unique_ptr<rowfall::TimingLog> log = rowfall::TimingLog::FromEnvironment();
  if (log != nullptr) {
    log->SetPresenter(std::string("the CPU look into the window surface (") +
                      SDL_GetCurrentVideoDriver() + "), every row");
  }
  rowfall::IndexedPicture picture;
  for (size_t i = 1; i < rowfall::kPaletteEntries; ++i) {
    picture.palette[i] =
        rowfall::DacColour{static_cast<uint8_t>(i % 64), static_cast<uint8_t>(i / 4),
                           static_cast<uint8_t>((i * 3) % 64)};
  }
  std::optional<rowfall::CpuLook> look;
  const int64_t start = rowfall::MonotonicNs();
  const int64_t refreshes = int64_t{seconds} * rowfall::kRefreshMilliHz / 1000;
  for (int64_t n = 0; stopRequested == 0 && (seconds == 0 || n < refreshes); ++n) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) stopRequested = 1;
    }
    for (size_t i = 0; i < picture.pixels.size(); ++i) {
      const auto x = i % rowfall::kScreenWidth;
      const auto y = i / rowfall::kScreenWidth;
      picture.pixels[i] = static_cast<uint8_t>((x + y + static_cast<size_t>(n)) & 0xFF);
    }
    SDL_Surface* surface = SDL_GetWindowSurface(sdlWindow);
    if (surface == nullptr) break;
    const rowfall::PixelSize size{surface->w, surface->h};
    if (!look.has_value() || look->Output() != size) look.emplace(size, rowfall::Look::kSharp);
    const SDL_PixelFormat& f = *surface->format;
    const rowfall::PixelFormat format{f.Rshift, f.Gshift, f.Bshift,
                                      f.Amask != 0 ? f.Amask : ~(f.Rmask | f.Gmask | f.Bmask)};
    look->Draw(picture, 0, size.h, static_cast<uint32_t*>(surface->pixels),
               static_cast<size_t>(surface->pitch), format);
    SDL_UpdateWindowSurface(sdlWindow);
    if (log != nullptr) log->Presented(rowfall::MonotonicNs());
    const int64_t deadline = RefreshStart(start, n + 1);
    rowfall::SleepUntilMonotonic(deadline, 0);
    if (log != nullptr) log->Retrace(deadline, rowfall::MonotonicNs(), true, false);
  }
  std::string error;
  if (log != nullptr && !log->Write(&error)) {
    std::fprintf(stderr, "same-look presenter: %s\n", error.c_str());
  }
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  rowfall::PixelSize window{1280, 960};
  int seconds = 0;
  bool sameLook = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--clock") {
      std::printf("%lld\n", static_cast<long long>(rowfall::MonotonicNs()));
      return 0;
    }
    if (arg.starts_with("--window=") &&
        std::sscanf(arg.c_str() + 9, "%dx%d", &window.w, &window.h) == 2) {
      continue;
    }
    if (arg == "--same-look") {
      sameLook = true;
      continue;
    }
    if (arg.starts_with("--seconds=")) {
      seconds = std::atoi(arg.c_str() + 10);
      continue;
    }
    std::fprintf(stderr, "usage: %s [--same-look] [--window=WxH] [--seconds=N] | --clock\n",
                 argv[0]);
    return 2;
  }
  std::signal(SIGTERM, RequestStop);
  std::signal(SIGINT, RequestStop);
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "minimal presenter: %s\n", SDL_GetError());
    return 1;
  }
  if (sameLook) return SameLook(window, seconds);
  SDL_Window* sdlWindow = SDL_CreateWindow("Minimal presenter", SDL_WINDOWPOS_CENTERED,
                                           SDL_WINDOWPOS_CENTERED, window.w, window.h, 0);
  SDL_Renderer* renderer =
      sdlWindow != nullptr ? SDL_CreateRenderer(sdlWindow, -1, SDL_RENDERER_ACCELERATED) : nullptr;
  if (renderer == nullptr) renderer = SDL_CreateRenderer(sdlWindow, -1, 0);
  SDL_Texture* texture =
      renderer != nullptr
          ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              rowfall::kScreenWidth, rowfall::kScreenHeight)
          : nullptr;
  if (texture == nullptr) {
    std::fprintf(stderr, "minimal presenter: %s\n", SDL_GetError());
    return 1;
  }
  SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
  SDL_RendererInfo info{};
  SDL_GetRendererInfo(renderer, &info);

  std::unique_ptr<rowfall::TimingLog> log = rowfall::TimingLog::FromEnvironment();
  if (log != nullptr) log->SetPresenter(std::string("SDL's ") + info.name + " renderer");
  std::array<uint32_t, rowfall::kPaletteEntries> palette{};
  for (size_t i = 0; i < palette.size(); ++i) {
    palette[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x010305u);
  }
  std::array<uint32_t, rowfall::kScreenPixels> argb{};
  const int64_t start = rowfall::MonotonicNs();
  const int64_t refreshes = int64_t{seconds} * rowfall::kRefreshMilliHz / 1000;
  for (int64_t n = 0; stopRequested == 0 && (seconds == 0 || n < refreshes); ++n) {
    SDL_Event event;
    while (SDL_PollEvent(&event) != 0) {
      if (event.type == SDL_QUIT) stopRequested = 1;
    }
    // A picture that changes everywhere, coloured through the palette.
    for (size_t i = 0; i < argb.size(); ++i) {
      const auto x = i % rowfall::kScreenWidth;
      const auto y = i / rowfall::kScreenWidth;
      argb[i] = palette[(x + y + static_cast<size_t>(n)) & 0xFF];
    }
    SDL_UpdateTexture(texture, nullptr, argb.data(), rowfall::kScreenWidth * sizeof(uint32_t));
    int w = 0;
    int h = 0;
    SDL_GetRendererOutputSize(renderer, &w, &h);
    const rowfall::PixelRect rect = rowfall::PictureRect(rowfall::PixelSize{w, h});
    if (rect.w != w || rect.h != h) SDL_RenderClear(renderer);
    const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
    SDL_RenderCopy(renderer, texture, nullptr, &target);
    SDL_RenderPresent(renderer);
    if (log != nullptr) log->Presented(rowfall::MonotonicNs());
    const int64_t deadline = RefreshStart(start, n + 1);
    rowfall::SleepUntilMonotonic(deadline, 0);
    if (log != nullptr) log->Retrace(deadline, rowfall::MonotonicNs(), true, false);
  }
  std::string error;
  if (log != nullptr && !log->Write(&error)) {
    std::fprintf(stderr, "minimal presenter: %s\n", error.c_str());
  }
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_DestroyWindow(sdlWindow);
  SDL_Quit();
  return 0;
}
