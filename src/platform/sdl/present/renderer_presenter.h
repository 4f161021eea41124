// The picture drawn through SDL's own renderer, where neither OpenGL nor the window's own
// surface can be had: the CPU look (look/cpu_look.h) drawn at the window's size into a
// texture, which the renderer copies to the window one pixel for one.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "look/cpu_look.h"
#include "platform/sdl/present/picture_presenter.h"

namespace rowfall {

class RendererPresenter final : public PicturePresenter {
 public:
  // nullptr and the reason in `error` if SDL has no renderer for `window`.
  static std::unique_ptr<RendererPresenter> Create(SDL_Window* window, Look look,
                                                   std::string* error);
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
  // The texture and the look's tables for an output of `size`; false if there is no texture.
  bool Prepare(PixelSize size);

  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  PixelSize textureSize_{};
  PixelSize maxTexture_{};
  Look lookChoice_ = Look::kSharp;
  std::optional<CpuLook> look_;
  std::string name_;
};

}  // namespace rowfall
