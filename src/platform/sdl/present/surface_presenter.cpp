#include "platform/sdl/present/surface_presenter.h"

#include <algorithm>
#include <cstring>

namespace rowfall {
namespace {

// The look's layout of a surface's pixels; nullopt unless each component is one byte of a
// 32-bit pixel.
std::optional<PixelFormat> FormatOf(const SDL_PixelFormat& format) {
  if (format.BytesPerPixel != 4) return std::nullopt;
  auto byteShift = [](Uint32 mask, Uint8 shift) -> std::optional<int> {
    if (mask != (Uint32{0xFF} << shift) || shift % 8 != 0) return std::nullopt;
    return int{shift};
  };
  const std::optional<int> r = byteShift(format.Rmask, format.Rshift);
  const std::optional<int> g = byteShift(format.Gmask, format.Gshift);
  const std::optional<int> b = byteShift(format.Bmask, format.Bshift);
  if (!r || !g || !b) return std::nullopt;
  const Uint32 rest = ~(format.Rmask | format.Gmask | format.Bmask);
  return PixelFormat{*r, *g, *b, format.Amask != 0 ? format.Amask : rest};
}

}  // namespace

std::unique_ptr<SurfacePresenter> SurfacePresenter::Create(SDL_Window* window, Look look,
                                                           std::string* error) {
  // Without this SDL 2 backs the surface with a texture of its own OpenGL renderer, which on a
  // software rasteriser costs as much as drawing through OpenGL in the first place. SDL reads
  // it once, at the first window surface of the run.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Surface* surface = SDL_GetWindowSurface(window);
  if (surface == nullptr) {
    *error = std::string("no window surface: ") + SDL_GetError();
    return nullptr;
  }
  std::unique_ptr<SurfacePresenter> presenter(new SurfacePresenter);
  presenter->window_ = window;
  presenter->lookChoice_ = look;
  const char* driver = SDL_GetCurrentVideoDriver();
  presenter->name_ = std::string("the window surface (") + (driver ? driver : "?") + ")";
  return presenter;
}

void SurfacePresenter::Draw(const IndexedPicture& picture) {
  rects_.clear();
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr || surface->w <= 0 || surface->h <= 0) return;
  const PixelSize size{surface->w, surface->h};
  if (!look_.has_value() || look_->Output() != size) {
    look_.emplace(size, lookChoice_);
    whole_ = true;
  }
  const std::optional<PixelFormat> format = FormatOf(*surface->format);
  format_ = format.value_or(kArgb8888);
  std::vector<RowBand> bands;
  if (whole_) {
    bands.push_back(RowBand{0, size.h});
  } else {
    bands = OutputRowsToDraw(*look_, ChangedSurfaceRows(shown_, picture));
  }
  shown_ = picture;
  whole_ = false;
  if (bands.empty()) return;
  const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
  for (const RowBand& band : bands) {
    if (format.has_value()) {
      look_->Draw(picture, band.first, band.end, static_cast<uint32_t*>(surface->pixels),
                  static_cast<size_t>(surface->pitch), format_);
    } else {
      // A surface of another depth: drawn as ARGB, then converted by SDL.
      const size_t width = static_cast<size_t>(size.w);
      staging_.resize(width * static_cast<size_t>(size.h));
      look_->Draw(picture, band.first, band.end, staging_.data(), width * sizeof(uint32_t),
                  kArgb8888);
      const size_t first = static_cast<size_t>(band.first);
      auto* target = static_cast<unsigned char*>(surface->pixels) +
                     first * static_cast<size_t>(surface->pitch);
      SDL_ConvertPixels(size.w, band.end - band.first, SDL_PIXELFORMAT_ARGB8888,
                        &staging_[first * width], static_cast<int>(width * sizeof(uint32_t)),
                        surface->format->format, target, surface->pitch);
    }
    rects_.push_back(SDL_Rect{0, band.first, size.w, band.end - band.first});
  }
  if (locked) SDL_UnlockSurface(surface);
}

void SurfacePresenter::Present() {
  if (rects_.empty()) return;
  if (SDL_UpdateWindowSurfaceRects(window_, rects_.data(), static_cast<int>(rects_.size())) != 0) {
    // The surface went with a resize before it could be shown: all of it next time.
    whole_ = true;
  }
}

bool SurfacePresenter::ReadBack(std::vector<uint32_t>* argb, PixelSize* size) {
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (surface == nullptr) return false;
  *size = PixelSize{surface->w, surface->h};
  argb->resize(static_cast<size_t>(size->w) * static_cast<size_t>(size->h));
  if (SDL_ConvertPixels(size->w, size->h, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_ARGB8888, argb->data(),
                        size->w * static_cast<int>(sizeof(uint32_t))) != 0) {
    return false;
  }
  // A surface without alpha reads back as whatever its spare byte held.
  for (uint32_t& pixel : *argb) pixel |= 0xFF000000u;
  return true;
}

void SurfacePresenter::HandleRenderReset(bool /*deviceLost*/) {
  whole_ = true;
}

}  // namespace rowfall
