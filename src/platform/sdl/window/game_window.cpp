#include "platform/sdl/window/game_window.h"

#include <cstdio>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sdl/config/environment.h"
#include "platform/sdl/present/gl_presenter.h"
#include "platform/sdl/present/in_step_presenter.h"
#include "platform/sdl/present/opengl_probe.h"
#include "platform/sdl/present/picture_geometry.h"
#include "platform/sdl/present/renderer_presenter.h"
#include "platform/sdl/present/surface_presenter.h"
#include "platform/sdl/window/window_icon.h"
#include "platform/sdl/window/window_state.h"

namespace rowfall {
namespace {

PixelSize UsableDesktop() {
  SDL_Rect bounds{};
  if (SDL_GetDisplayUsableBounds(0, &bounds) != 0 && SDL_GetDisplayBounds(0, &bounds) != 0) {
    return PixelSize{};
  }
  return PixelSize{bounds.w, bounds.h};
}

// SDL's offscreen driver draws the window into memory, for tests: its desktop is a stand-in
// that no window needs to fit in.
bool InMemory() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "offscreen";
}

std::vector<PixelRect> Displays() {
  std::vector<PixelRect> displays;
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(i, &bounds) == 0) {
      displays.push_back(PixelRect{bounds.x, bounds.y, bounds.w, bounds.h});
    }
  }
  return displays;
}

SDL_Window* CreateWindow(PixelSize size, std::optional<DesktopPoint> at, Uint32 extraFlags) {
  SDL_Window* window = SDL_CreateWindow(
      "Rowfall", at ? at->x : SDL_WINDOWPOS_CENTERED, at ? at->y : SDL_WINDOWPOS_CENTERED, size.w,
      size.h, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI | extraFlags);
  if (window == nullptr) return nullptr;
  SDL_SetWindowMinimumSize(window, kLogicalPictureWidth, kLogicalPictureHeight);
  if (SDL_Surface* icon = CreateWindowIcon()) {
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
  }
  return window;
}

// SDL 2's Wayland driver has no window surface of its own (only one backed by its renderer,
// which costs what OpenGL does): no need to open a window to find that out.
bool WithoutWindowSurfaces() {
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver != nullptr && std::string_view(driver) == "wayland";
}

}  // namespace

std::unique_ptr<GameWindow> GameWindow::Open(const Settings& settings, std::string* error) {
  std::unique_ptr<GameWindow> video(new GameWindow);
  // The window's last size and place, unless it is drawn into memory (for tests).
  const Environment environment = ReadEnvironment();
  std::optional<WindowPlace> remembered;
  if (std::optional<std::string> path =
          InMemory() ? std::nullopt : WindowStatePath(environment.xdgStateHome, environment.home)) {
    video->statePath_ = *path;
    std::string warning;
    remembered = LoadWindowState(*path, &warning);
    if (!warning.empty()) std::fprintf(stderr, "rowfall: %s\n", warning.c_str());
  }
  // The last size counts where no option or setting names one.
  const bool rememberedSize = remembered && settings.window.kind == WindowChoice::Kind::kAuto;
  const PixelSize usable = UsableDesktop();
  const PixelSize asked =
      rememberedSize ? remembered->size : OpeningWindowSize(settings.window, usable);
  const PixelSize size = FitWindowToDesktop(asked, InMemory() ? PixelSize{} : usable);
  std::optional<DesktopPoint> at;
  if (remembered && remembered->position &&
      LiesOnADisplay(*remembered->position, size, Displays())) {
    at = remembered->position;
  }
  video->windowed_ = size;
  video->windowedAt_ = at;
  if (size != asked && !rememberedSize) {
    std::fprintf(stderr,
                 "rowfall: a window of %dx%d is larger than the desktop's usable %dx%d; it opens "
                 "at %dx%d\n",
                 asked.w, asked.h, usable.w, usable.h, size.w, size.h);
  }
  // The window keeps its size for the way back from the full screen.
  const Uint32 fullScreen = settings.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  std::string glWhy;
  const std::optional<std::string> glRenderer = settings.presenter == PresenterChoice::kSdlRenderer
                                                    ? std::nullopt
                                                    : ProbeOpenGlRenderer(&glWhy);
  std::string reasons;
  PresenterChoice opened = PresenterChoice::kAuto;
  for (const PresenterChoice choice : PresenterOrder(settings.presenter, glRenderer)) {
    const bool gl = choice == PresenterChoice::kOpenGl;
    std::string why;
    if (choice == PresenterChoice::kSurface && WithoutWindowSurfaces()) {
      if (!reasons.empty()) reasons += "; ";
      reasons += "no window surface under Wayland in SDL 2";
      continue;
    }
    video->window_ = CreateWindow(size, at, (gl ? SDL_WINDOW_OPENGL : 0) | fullScreen);
    if (video->window_ == nullptr) {
      why = SDL_GetError();
    } else if (gl) {
      video->presenter_ = GlPresenter::Create(video->window_, settings.look, &why);
    } else if (choice == PresenterChoice::kSurface) {
      video->presenter_ = SurfacePresenter::Create(video->window_, settings.look, &why);
    } else {
      video->presenter_ = RendererPresenter::Create(video->window_, settings.look, &why);
    }
    if (video->presenter_ != nullptr) {
      opened = choice;
      break;
    }
    if (gl && !glRenderer.has_value()) why = glWhy;
    if (!reasons.empty()) reasons += "; ";
    reasons += why;
    if (video->window_ != nullptr) SDL_DestroyWindow(video->window_);
    video->window_ = nullptr;
  }
  if (video->presenter_ == nullptr) {
    *error = reasons;
    return nullptr;
  }
  video->ShowInStep(settings.vsync);
  // Said only when the window is drawn other than the automatic choice would draw it (asked
  // for, or the last way left), or other than asked.
  const PresenterChoice automatic = PresenterOrder(PresenterChoice::kAuto, glRenderer).front();
  const bool notAsAsked =
      settings.presenter != PresenterChoice::kAuto && opened != settings.presenter;
  const bool comparing = settings.presenter == PresenterChoice::kSdlRenderer && !notAsAsked;
  if ((opened != automatic && !comparing) || notAsAsked) {
    if (!reasons.empty()) {
      std::fprintf(stderr, "rowfall: %s; drawing through %s\n", reasons.c_str(),
                   video->presenter_->Name());
    } else {
      std::fprintf(stderr, "rowfall: drawing through %s, as asked (presenter = %s)\n",
                   video->presenter_->Name(),
                   std::string(PresenterChoiceName(settings.presenter)).c_str());
    }
  }
  // The pointer would only hide part of the picture; the game never uses it.
  SDL_ShowCursor(SDL_DISABLE);
  // Black until the first picture, rather than whatever the desktop left there.
  video->Show(IndexedPicture{});
  video->needsRepaint_ = true;
  return video;
}

void GameWindow::ShowInStep(std::optional<bool> vsync) {
  if (!vsync.value_or(true)) return;
  std::string why;
  if (auto* gl = dynamic_cast<GlPresenter*>(presenter_.get())) {
    if (gl->SwapInStepWithTheDisplay()) {
      presenter_ = std::make_unique<InStepPresenter>(
          std::unique_ptr<GlPresenter>(static_cast<GlPresenter*>(presenter_.release())));
      return;
    }
    why = std::string("OpenGL cannot swap in step with this display (") + SDL_GetError() + ")";
  } else {
    why = std::string(presenter_->Name()) + " cannot present in step with the display";
  }
  // Said once, and only when asked for.
  if (vsync.has_value()) {
    std::fprintf(stderr, "rowfall: vsync: %s; each picture is shown as the game makes it\n",
                 why.c_str());
  }
}

GameWindow::~GameWindow() {
  if (window_ != nullptr && !statePath_.empty()) KeepPlace();
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_ShowCursor(SDL_ENABLE);
}

void GameWindow::Show(const IndexedPicture& picture) {
  if (needsRepaint_) presenter_->RepaintWhole();
  presenter_->Draw(picture);
  presenter_->Present();
  needsRepaint_ = false;
}

void GameWindow::HandleWindowEvent(const SDL_WindowEvent& event) {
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

void GameWindow::HandleRenderReset(bool deviceLost) {
  presenter_->HandleRenderReset(deviceLost);
  needsRepaint_ = true;
}

void GameWindow::SetTitle(const char* title) {
  SDL_SetWindowTitle(window_, title);
}

std::optional<DesktopPoint> GameWindow::FrameCorner() const {
  DesktopPoint at;
  SDL_GetWindowPosition(window_, &at.x, &at.y);
  // Where the window manager put the frame; a window is placed by its frame.
  int top = 0, left = 0;
  if (SDL_GetWindowBordersSize(window_, &top, &left, nullptr, nullptr) != 0) top = left = 0;
  return DesktopPoint{at.x - left, at.y - top};
}

void GameWindow::KeepPlace() {
  WindowPlace place{windowed_, windowedAt_};
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
    SDL_GetWindowSize(window_, &place.size.w, &place.size.h);
    place.position = FrameCorner();
  }
  std::string error;
  if (!SaveWindowState(statePath_, place, &error)) {
    std::fprintf(stderr, "rowfall: cannot keep the window's size and place: %s\n", error.c_str());
  }
}

void GameWindow::ToggleFullScreen() {
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  if (!full) {
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    windowedAt_ = FrameCorner();
  }
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  // Without a window manager the X server never resizes the window either way, and SDL would
  // go on laying the picture out for the full screen; the window's own size, set again, puts
  // SDL and the window back in agreement (with a manager it is the size already restored).
  if (full && windowed_.w > 0) SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
  needsRepaint_ = true;
}

}  // namespace rowfall
