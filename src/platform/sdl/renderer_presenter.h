// The picture drawn through SDL's own renderer, where no OpenGL context can be had: the
// picture coloured by the CPU, uploaded, scaled by whole numbers into an intermediate image
// with nearest-neighbour sampling, then smoothly into the window (two draws).
#pragma once

#include <SDL.h>

#include <array>
#include <memory>
#include <string>

#include "platform/sdl/picture_presenter.h"

namespace rowfall {

class RendererPresenter final : public PicturePresenter {
 public:
  // nullptr and the reason in `error` if SDL has no renderer for `window`.
  static std::unique_ptr<RendererPresenter> Create(SDL_Window* window, std::string* error);
  ~RendererPresenter() override;
  RendererPresenter(const RendererPresenter&) = delete;
  RendererPresenter& operator=(const RendererPresenter&) = delete;

  void Draw(const IndexedPicture& picture) override;
  void Present() override;
  bool ReadBack(std::vector<uint32_t>* argb, PixelSize* size) override;
  void HandleRenderReset(bool deviceLost) override;
  const char* Name() const override { return name_.c_str(); }

 private:
  RendererPresenter() = default;
  bool CreateFrameTexture();
  // The intermediate image for the nearest-neighbour step, made anew when the factors change;
  // false if the renderer cannot draw into textures.
  bool PreparePrescaled(PixelSize factors);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  PixelSize prescale_{};
  PixelSize maxTexture_{};
  bool canPrescale_ = true;
  std::string name_;
  std::array<uint32_t, kScreenPixels> argb_{};
};

}  // namespace rowfall
