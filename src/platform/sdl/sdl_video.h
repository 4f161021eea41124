// The game's window: a resizable window titled "Rowfall" that shows the 320 x 200 picture as
// a sharp 4:3 image, letterboxed in black, in a window or on the full screen (F11).
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "machine/machine.h"
#include "platform/sdl/picture_geometry.h"
#include "platform/sdl/settings.h"

namespace rowfall {

class SdlVideo {
 public:
  // Opens the window on the desktop's first screen, at the size and on the full screen as the
  // settings say; nullptr and a reason in `error` if there is no window to be had. SDL's video
  // must have been started.
  static std::unique_ptr<SdlVideo> Open(const Settings& settings, std::string* error);
  ~SdlVideo();
  SdlVideo(const SdlVideo&) = delete;
  SdlVideo& operator=(const SdlVideo&) = delete;

  // Shows a picture of 320 x 200 ARGB pixels, rows in order.
  void Show(std::span<const uint32_t, kScreenPixels> picture);
  // True when the window has to be drawn again although the picture is the same: it was
  // resized, uncovered, moved to another screen, or the renderer lost its textures.
  bool NeedsRepaint() const { return needsRepaint_; }

  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleRenderReset(bool deviceLost);
  void ToggleFullScreen();
  void SetTitle(const char* title);

 private:
  SdlVideo() = default;
  bool CreateFrameTexture();
  // The intermediate image for the nearest-neighbour step, made anew when the factors change;
  // false if the renderer cannot draw into textures.
  bool PreparePrescaled(PixelSize factors);
  void Render(const PixelRect& picture);

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* frame_ = nullptr;
  SDL_Texture* prescaled_ = nullptr;
  PixelSize prescale_{};
  PixelSize maxTexture_{};
  bool canPrescale_ = true;
  bool needsRepaint_ = true;
};

}  // namespace rowfall
