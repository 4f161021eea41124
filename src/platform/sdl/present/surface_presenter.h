// The picture drawn on the CPU into the window's own surface (look/cpu_look.h), with no OpenGL:
// on X11 a shared-memory image the X server copies from. Only the rows of the window that show
// a changed row of the picture are drawn and pushed; everything is drawn again when the window
// is uncovered or resized, or the palette changes.
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "look/cpu_look.h"
#include "platform/sdl/present/picture_presenter.h"

namespace rowfall {

class SurfacePresenter final : public PicturePresenter {
 public:
  // The window's surface, not backed by SDL's own renderer; nullptr and the reason in `error`
  // where the video driver has none (Wayland, in SDL 2). `window` must have been made without
  // SDL_WINDOW_OPENGL.
  static std::unique_ptr<SurfacePresenter> Create(SDL_Window* window, Look look,
                                                  std::string* error);
  SurfacePresenter(const SurfacePresenter&) = delete;
  SurfacePresenter& operator=(const SurfacePresenter&) = delete;

  void Draw(const IndexedPicture& picture) override;
  void Present() override;
  bool ReadBack(std::vector<uint32_t>* argb, PixelSize* size) override;
  void HandleRenderReset(bool deviceLost) override;
  void RepaintWhole() override { whole_ = true; }
  const char* Name() const override { return name_.c_str(); }

  // The window rows the last Draw drew: a test seam, for the tests and the benchmark.
  const std::vector<SDL_Rect>& DrawnRects() const { return rects_; }

 private:
  SurfacePresenter() = default;

  SDL_Window* window_ = nullptr;
  Look lookChoice_ = Look::kSharp;
  std::optional<CpuLook> look_;
  PixelFormat format_{};
  // The surface is not 32-bit: the look is drawn here and converted.
  std::vector<uint32_t> staging_;
  IndexedPicture shown_{};
  bool whole_ = true;
  std::vector<SDL_Rect> rects_;
  std::string name_;
};

}  // namespace rowfall
