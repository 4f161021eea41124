#include "platform/sdl/sdl_video.h"

#include <array>

#include "platform/sdl/window_icon.h"

namespace rowfall {
namespace {

PixelSize UsableDesktop() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0) {
    return PixelSize{};
  }
  return PixelSize{bounds.w, bounds.h};
}

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // No SDL_RENDERER_PRESENTVSYNC: the machine paces the pictures itself.
  constexpr std::array<Uint32, 3> kFlagChoices{
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE, SDL_RENDERER_TARGETTEXTURE, 0};
  for (const Uint32 flags : kFlagChoices) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags)) return renderer;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<SdlVideo> SdlVideo::Open(const Settings& settings, std::string* error) {
  std::unique_ptr<SdlVideo> video(new SdlVideo);
  const PixelSize size = OpeningWindowSize(settings.window, UsableDesktop());
  // The window keeps its size for the way back from the full screen.
  const Uint32 fullScreen = settings.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  video->window_ =
      SDL_CreateWindow("Rowfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | fullScreen);
  if (video->window_ == nullptr) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_SetWindowMinimumSize(video->window_, kLogicalPictureWidth, kLogicalPictureHeight);
  if (SDL_Surface* icon = CreateWindowIcon()) {
    SDL_SetWindowIcon(video->window_, icon);
    SDL_FreeSurface(icon);
  }
  video->renderer_ = CreateRenderer(video->window_);
  if (video->renderer_ == nullptr || !video->CreateFrameTexture()) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(video->renderer_, &info) == 0) {
    video->maxTexture_ = PixelSize{info.max_texture_width, info.max_texture_height};
  }
  video->canPrescale_ = SDL_RenderTargetSupported(video->renderer_) == SDL_TRUE;
  // The pointer would only hide part of the picture; the game never uses it.
  SDL_ShowCursor(SDL_DISABLE);
  // Black until the first picture, rather than whatever the desktop left there.
  SDL_SetRenderDrawColor(video->renderer_, 0, 0, 0, 255);
  SDL_RenderClear(video->renderer_);
  SDL_RenderPresent(video->renderer_);
  return video;
}

SdlVideo::~SdlVideo() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_ShowCursor(SDL_ENABLE);
}

bool SdlVideo::CreateFrameTexture() {
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
  if (frame_ == nullptr) return false;
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  return true;
}

bool SdlVideo::PreparePrescaled(PixelSize factors) {
  if (!canPrescale_) return false;
  if (prescaled_ != nullptr && factors == prescale_) return true;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 kScreenWidth * factors.w, kScreenHeight * factors.h);
  if (prescaled_ == nullptr) {
    // Drawing straight from the surface still works, only less evenly.
    canPrescale_ = false;
    return false;
  }
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  prescale_ = factors;
  return true;
}

void SdlVideo::Show(std::span<const uint32_t, kScreenPixels> picture) {
  if (frame_ == nullptr && !CreateFrameTexture()) return;
  SDL_UpdateTexture(frame_, nullptr, picture.data(), kScreenWidth * sizeof(uint32_t));
  int outputW = 0;
  int outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  Render(PictureRect(PixelSize{outputW, outputH}));
  needsRepaint_ = false;
}

void SdlVideo::Render(const PixelRect& picture) {
  const SDL_Rect target{picture.x, picture.y, picture.w, picture.h};
  const bool prescaled =
      picture.w > 0 && picture.h > 0 &&
      PreparePrescaled(ChoosePrescale(PixelSize{picture.w, picture.h}, maxTexture_));
  if (prescaled) {
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, prescaled ? prescaled_ : frame_, nullptr, &target);
  SDL_RenderPresent(renderer_);
}

void SdlVideo::HandleWindowEvent(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_DISPLAY_CHANGED:
      needsRepaint_ = true;
      break;
    default:
      break;
  }
}

void SdlVideo::HandleRenderReset(bool deviceLost) {
  // Every texture's contents are gone; a lost device takes the textures themselves.
  if (deviceLost) {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    prescaled_ = nullptr;
    CreateFrameTexture();
  }
  needsRepaint_ = true;
}

void SdlVideo::SetTitle(const char* title) {
  SDL_SetWindowTitle(window_, title);
}

void SdlVideo::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRepaint_ = true;
}

}  // namespace rowfall
