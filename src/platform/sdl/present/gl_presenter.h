// The picture drawn by the GPU with one draw over the window. The 64 000 palette indices, the
// 256 palette entries and each row's colour of entry 0 are uploaded as small textures; a
// shader looks the colours up into a 320 x 200 picture on the GPU, and one draw over the
// window scales it in the same step as the two-step scaling of look/geometry.h
// (SharpBilinearTexel is the mapping it follows, LayOut where the picture goes for each look),
// with one smooth sample a pixel, darkening the scanline look's rows as ScanlineCover says.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "look/geometry.h"
#include "platform/sdl/present/picture_presenter.h"

namespace rowfall {

class GlPresenter final : public PicturePresenter {
 public:
  // An OpenGL 2.1 or OpenGL ES 2 context on `window` (made with SDL_WINDOW_OPENGL), the
  // shader and the textures; nullptr and the reason in `error` when any of it cannot be had.
  static std::unique_ptr<GlPresenter> Create(SDL_Window* window, Look look, std::string* error);
  // What OpenGL's driver calls its renderer (GL_RENDERER: "llvmpipe (LLVM 15.0.6, 256 bits)",
  // a GPU's name), from a context made on `window` and let go again; nullopt and the reason in
  // `error` when no context can be had.
  static std::optional<std::string> RendererName(SDL_Window* window, std::string* error);
  ~GlPresenter() override;
  GlPresenter(const GlPresenter&) = delete;
  GlPresenter& operator=(const GlPresenter&) = delete;

  void Draw(const IndexedPicture& picture) override;
  void Present() override;
  bool ReadBack(std::vector<uint32_t>* argb, PixelSize* size) override;
  void HandleRenderReset(bool deviceLost) override;
  const char* Name() const override { return name_.c_str(); }

  // Swaps wait for the display's next refresh from now on; false (and no change) where the
  // driver cannot.
  bool SwapInStepWithTheDisplay();
  // Makes the context current on the calling thread, or lets it go there, for drawing from
  // another thread (in_step_presenter.h).
  void TakeContext();
  void LetGoOfContext();

  struct Functions;

 private:
  GlPresenter() = default;
  // The shaders and the quad, then the textures; false and the reason if the driver
  // refuses them.
  bool Build(std::string* error);
  bool BuildTextures(std::string* error);

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  std::unique_ptr<Functions> gl_;
  std::string name_;
  bool es_ = false;
  unsigned colourProgram_ = 0;
  unsigned scaleProgram_ = 0;
  unsigned indices_ = 0;
  unsigned colours_ = 0;
  unsigned picture_ = 0;
  unsigned framebuffer_ = 0;
  unsigned quad_ = 0;
  int prescaleLocation_ = -1;
  int prescaledLocation_ = -1;
  int linesLocation_ = -1;
  Look look_ = Look::kSharp;
};

}  // namespace rowfall
