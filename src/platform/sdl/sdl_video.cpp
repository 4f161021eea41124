/*
 * Opens the window and draws indexed pictures in it through a presenter, either OpenGL or SDL's
 * renderer. Open settles which one, and from then on Show hands it each picture. Window events,
 * render resets and the full-screen switch draw nothing themselves: they raise needsRepaint_,
 * which stays up until the next Show.
 */
#include "platform/sdl/sdl_video.h"

#include <cstdio>

#include "platform/sdl/gl_presenter.h"
#include "platform/sdl/picture_geometry.h"
#include "platform/sdl/renderer_presenter.h"
#include "platform/sdl/window_icon.h"

namespace rowfall {
namespace {

// The second query runs only if the first fails, so the whole screen stands in for the area free
// of panels; if both fail the size is empty.
PixelSize UsableDesktop() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0) {
    return PixelSize{};
  }
  return PixelSize{bounds.w, bounds.h};
}

SDL_Window* CreateWindow(PixelSize size, Uint32 extraFlags) {
  SDL_Window* window =
      SDL_CreateWindow("Rowfall", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.w, size.h,
                       SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags);
  if (window == nullptr) return nullptr;
  SDL_SetWindowMinimumSize(window, kLogicalPictureWidth, kLogicalPictureHeight);
  if (SDL_Surface* icon = CreateWindowIcon()) {
    SDL_SetWindowIcon(window, icon);
    // SDL keeps its own copy of the icon, so the surface can go at once.
    SDL_FreeSurface(icon);
  }
  return window;
}

}  // namespace

std::unique_ptr<SdlVideo> SdlVideo::Open(const Settings& settings, std::string* error,
                                         PresenterChoice choice) {
  std::unique_ptr<SdlVideo> video(new SdlVideo);
  const PixelSize size = OpeningWindowSize(settings.window, UsableDesktop());
  // The window keeps its size for the way back from the full screen.
  const Uint32 fullScreen = settings.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  std::string glError;
  if (choice == PresenterChoice::kBest) {
    video->window_ = CreateWindow(size, SDL_WINDOW_OPENGL | fullScreen);
    if (video->window_ != nullptr) {
      video->presenter_ = GlPresenter::Create(video->window_, &glError);
      // The window was made for OpenGL, so it goes too, and the null presenter_ leads into the
      // plain attempt below.
      if (video->presenter_ == nullptr) {
        SDL_DestroyWindow(video->window_);
        video->window_ = nullptr;
      }
    } else {
      glError = SDL_GetError();
    }
  }
  if (video->presenter_ == nullptr) {
    video->window_ = CreateWindow(size, fullScreen);
    if (video->window_ == nullptr) {
      *error = SDL_GetError();
      return nullptr;
    }
    video->presenter_ = RendererPresenter::Create(video->window_, error);
    // The window made above is closed by the destructor as `video` goes.
    if (video->presenter_ == nullptr) return nullptr;
    if (choice == PresenterChoice::kBest) {
      std::fprintf(stderr, "rowfall: no OpenGL (%s); drawing through %s\n", glError.c_str(),
                   video->presenter_->Name());
    }
  }
  // The pointer would only hide part of the picture; the game never uses it.
  SDL_ShowCursor(SDL_DISABLE);
  // Black until the first picture, rather than whatever the desktop left there.
  video->Show(IndexedPicture{});
  // Show has just lowered the flag; raising it again gets the first picture drawn even if it is
  // equally black.
  video->needsRepaint_ = true;
  return video;
}

SdlVideo::~SdlVideo() {
  // The presenter was created on the window, so it must go first. After a failed Open either may
  // be null.
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_ShowCursor(SDL_ENABLE);
}

void SdlVideo::Show(const IndexedPicture& picture) {
  presenter_->Draw(picture);
  presenter_->Present();
  needsRepaint_ = false;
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
  presenter_->HandleRenderReset(deviceLost);
  needsRepaint_ = true;
}

void SdlVideo::SetTitle(const char* title) {
  SDL_SetWindowTitle(window_, title);
}

void SdlVideo::ToggleFullScreen() {
  // SDL_WINDOW_FULLSCREEN_DESKTOP (0x1001) contains the SDL_WINDOW_FULLSCREEN bit (0x1), so this
  // test sees both kinds of full screen.
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  needsRepaint_ = true;
}

}  // namespace rowfall
