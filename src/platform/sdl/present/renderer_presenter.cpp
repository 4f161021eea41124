/*
 * Draws each picture whole on the CPU into a streaming texture, then has SDL's renderer copy that
 * over the window's output. Draw asks for the output size every time and lets Prepare rebuild the
 * texture and the look's tables when it changes, so a resize needs no separate notice. Present
 * then shows the result.
 */
#include "platform/sdl/present/renderer_presenter.h"

#include <algorithm>
#include <array>

namespace rowfall {
namespace {

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // No SDL_RENDERER_PRESENTVSYNC: the machine paces the pictures itself.
  constexpr std::array<Uint32, 2> kFlagChoices{SDL_RENDERER_ACCELERATED, 0};
  // Accelerated first; flags of 0 leave SDL free to pick any renderer it has, software included.
  for (const Uint32 flags : kFlagChoices) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags)) return renderer;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<RendererPresenter> RendererPresenter::Create(SDL_Window* window, Look look,
                                                             std::string* error) {
  std::unique_ptr<RendererPresenter> presenter(new RendererPresenter);
  presenter->renderer_ = CreateRenderer(window);
  // The half-built presenter is destroyed on return, which is why the destructor checks both
  // pointers for null.
  if (presenter->renderer_ == nullptr) {
    *error = SDL_GetError();
    return nullptr;
  }
  presenter->lookChoice_ = look;
  SDL_RendererInfo info{};
  // If this fails the presenter still works: the limits stay 0, which Prepare takes as no limit,
  // and the name stays empty.
  if (SDL_GetRendererInfo(presenter->renderer_, &info) == 0) {
    presenter->maxTexture_ = PixelSize{info.max_texture_width, info.max_texture_height};
    presenter->name_ = std::string("SDL's ") + info.name + " renderer";
  }
  return presenter;
}

RendererPresenter::~RendererPresenter() {
  // The texture goes first, because destroying the renderer frees its textures too and would leave
  // this pointer dangling.
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

bool RendererPresenter::Prepare(PixelSize size) {
  // A window larger than the renderer's textures gets the picture drawn at their limit and
  // stretched the rest of the way.
  if (maxTexture_.w > 0) size.w = std::min(size.w, maxTexture_.w);
  if (maxTexture_.h > 0) size.h = std::min(size.h, maxTexture_.h);
  // The comparison is made after the clamp, so a window growing beyond the limit keeps its
  // texture.
  if (texture_ != nullptr && size == textureSize_) return true;
  if (texture_ != nullptr) SDL_DestroyTexture(texture_);
  texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                               size.w, size.h);
  // texture_ is now null, so the next Draw tries again whatever textureSize_ still says.
  if (texture_ == nullptr) return false;
  textureSize_ = size;
  look_.emplace(size, lookChoice_);
  return true;
}

void RendererPresenter::Draw(const IndexedPicture& picture) {
  int outputW = 0;
  int outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  // Returning here or at a failed lock leaves the cleared black frame for Present.
  if (outputW <= 0 || outputH <= 0 || !Prepare(PixelSize{outputW, outputH})) return;
  void* pixels = nullptr;
  int pitch = 0;
  if (SDL_LockTexture(texture_, nullptr, &pixels, &pitch) != 0) return;
  // A locked streaming texture need not hold its old pixels, so all rows are written, with the
  // pitch SDL gives rather than the width.
  look_->Draw(picture, 0, textureSize_.h, static_cast<uint32_t*>(pixels),
              static_cast<size_t>(pitch), kArgb8888);
  SDL_UnlockTexture(texture_);
  // Null rectangles map the whole texture to the whole output, which does the stretching for a
  // clamped texture.
  SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
}

void RendererPresenter::Present() {
  SDL_RenderPresent(renderer_);
}

bool RendererPresenter::ReadBack(std::vector<uint32_t>* argb, PixelSize* size) {
  if (SDL_GetRendererOutputSize(renderer_, &size->w, &size->h) != 0) return false;
  argb->resize(static_cast<size_t>(size->w) * static_cast<size_t>(size->h));
  return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888, argb->data(),
                              size->w * static_cast<int>(sizeof(uint32_t))) == 0;
}

void RendererPresenter::HandleRenderReset(bool deviceLost) {
  // A lost device takes the texture with it; the picture is drawn whole every time.
  if (deviceLost) {
    if (texture_ != nullptr) SDL_DestroyTexture(texture_);
    // The null pointer makes the next Prepare create a new texture even at an unchanged size.
    texture_ = nullptr;
    textureSize_ = PixelSize{};
  }
}

}  // namespace rowfall
