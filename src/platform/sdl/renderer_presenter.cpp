/*
 * Draw colours an indexed picture in memory, uploads it to a streaming texture and copies that to
 * the window, by way of a render-target texture when one can be had. Present then shows what Draw
 * left in the renderer. The textures are kept between pictures, and Draw makes a missing one
 * again.
 */
#include "platform/sdl/renderer_presenter.h"

#include "platform/sdl/surface_colours.h"

namespace rowfall {
namespace {

SDL_Renderer* CreateRenderer(SDL_Window* window) {
  // No SDL_RENDERER_PRESENTVSYNC: the machine paces the pictures itself.
  constexpr std::array<Uint32, 3> kFlagChoices{
      SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE, SDL_RENDERER_TARGETTEXTURE, 0};
  // The last choice, 0, demands nothing, so a renderer without texture targets is accepted too;
  // Create asks about targets afterwards.
  for (const Uint32 flags : kFlagChoices) {
    if (SDL_Renderer* renderer = SDL_CreateRenderer(window, -1, flags)) return renderer;
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<RendererPresenter> RendererPresenter::Create(SDL_Window* window,
                                                             std::string* error) {
  std::unique_ptr<RendererPresenter> presenter(new RendererPresenter);
  presenter->renderer_ = CreateRenderer(window);
  // The error text is copied before the return destroys the presenter, whose own SDL calls could
  // replace it.
  if (presenter->renderer_ == nullptr || !presenter->CreateFrameTexture()) {
    *error = SDL_GetError();
    return nullptr;
  }
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(presenter->renderer_, &info) == 0) {
    presenter->maxTexture_ = PixelSize{info.max_texture_width, info.max_texture_height};
    presenter->name_ = std::string("SDL's ") + info.name + " renderer";
  }
  presenter->canPrescale_ = SDL_RenderTargetSupported(presenter->renderer_) == SDL_TRUE;
  return presenter;
}

// Textures go first: SDL_DestroyRenderer frees those still belonging to it, which would leave
// these pointers dangling.
RendererPresenter::~RendererPresenter() {
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
}

bool RendererPresenter::CreateFrameTexture() {
  if (frame_ != nullptr) SDL_DestroyTexture(frame_);
  frame_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                             kScreenWidth, kScreenHeight);
  if (frame_ == nullptr) return false;
  // Nearest sampling keeps pixel edges sharp, both in the enlarging step and when this texture is
  // drawn straight to the window.
  SDL_SetTextureScaleMode(frame_, SDL_ScaleModeNearest);
  return true;
}

bool RendererPresenter::PreparePrescaled(PixelSize factors) {
  if (!canPrescale_) return false;
  // Only new factors cost a new texture: 4 x 5 makes one of 1280 x 1000, kept until the factors
  // change.
  if (prescaled_ != nullptr && factors == prescale_) return true;
  if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
  prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 kScreenWidth * factors.w, kScreenHeight * factors.h);
  // Clearing canPrescale_ is lasting, so a failure is not tried again at each picture.
  if (prescaled_ == nullptr) {
    // Drawing straight from the surface still works, only less evenly.
    canPrescale_ = false;
    return false;
  }
  SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
  prescale_ = factors;
  return true;
}

void RendererPresenter::Draw(const IndexedPicture& picture) {
  if (frame_ == nullptr && !CreateFrameTexture()) return;
  ColourPicture(picture, argb_);
  SDL_UpdateTexture(frame_, nullptr, argb_.data(), kScreenWidth * sizeof(uint32_t));
  int outputW = 0;
  int outputH = 0;
  SDL_GetRendererOutputSize(renderer_, &outputW, &outputH);
  const PixelRect rect = PictureRect(PixelSize{outputW, outputH});
  const SDL_Rect target{rect.x, rect.y, rect.w, rect.h};
  // The size test comes first, so an empty rectangle never leads to choosing factors or making a
  // texture.
  const bool prescaled = rect.w > 0 && rect.h > 0 &&
                         PreparePrescaled(ChoosePrescale(PixelSize{rect.w, rect.h}, maxTexture_));
  if (prescaled) {
    SDL_SetRenderTarget(renderer_, prescaled_);
    SDL_RenderCopy(renderer_, frame_, nullptr, nullptr);
    // Without going back to the window, the clear and the last copy would land in the intermediate
    // texture.
    SDL_SetRenderTarget(renderer_, nullptr);
  }
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderCopy(renderer_, prescaled ? prescaled_ : frame_, nullptr, &target);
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

// When only the targets were reset the textures stay usable, and the next Draw refills them. If
// the frame texture cannot be made here, frame_ stays null and Draw tries again.
void RendererPresenter::HandleRenderReset(bool deviceLost) {
  // Every texture's contents are gone; a lost device takes the textures themselves.
  if (deviceLost) {
    if (prescaled_ != nullptr) SDL_DestroyTexture(prescaled_);
    prescaled_ = nullptr;
    CreateFrameTexture();
  }
}

}  // namespace rowfall
