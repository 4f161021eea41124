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

// The shader's presenter, handed to InStepPresenter where vsync is wanted (as it is unless
// the settings say no) and OpenGL can swap in step with the display. nullptr, and why, when
// there is no shader to be had.
std::unique_ptr<PicturePresenter> OpenGlPresenter(SDL_Window* window, Look look,
                                                  std::optional<bool> vsync, std::string* why) {
  std::unique_ptr<GlPresenter> gl = GlPresenter::Create(window, look, why);
  if (gl == nullptr || !vsync.value_or(true)) return gl;
  if (gl->SwapInStepWithTheDisplay()) return std::make_unique<InStepPresenter>(std::move(gl));
  // Said once, and only when asked for.
  if (vsync.has_value()) {
    std::fprintf(stderr,
                 "rowfall: vsync: OpenGL cannot swap in step with this display (%s); each "
                 "picture is shown as the game makes it\n",
                 SDL_GetError());
  }
  return gl;
}

std::unique_ptr<PicturePresenter> OpenPresenter(PresenterChoice choice, SDL_Window* window,
                                                const Settings& settings, std::string* why) {
  switch (choice) {
    case PresenterChoice::kOpenGl:
      return OpenGlPresenter(window, settings.look, settings.vsync, why);
    case PresenterChoice::kSurface:
      return SurfacePresenter::Create(window, settings.look, why);
    case PresenterChoice::kSdlRenderer:
    case PresenterChoice::kAuto:
      break;
  }
  return RendererPresenter::Create(window, settings.look, why);
}

// Says which presenter draws, only when it is other than the automatic choice would take
// (asked for, or the last way left), or other than asked; with why the others could not.
void SayHowDrawn(const Settings& settings, PresenterChoice opened, PresenterChoice automatic,
                 const std::string& reasons, const PicturePresenter& presenter) {
  const bool notAsAsked =
      settings.presenter != PresenterChoice::kAuto && opened != settings.presenter;
  const bool comparing = settings.presenter == PresenterChoice::kSdlRenderer && !notAsAsked;
  if ((opened == automatic || comparing) && !notAsAsked) return;
  if (!reasons.empty()) {
    std::fprintf(stderr, "rowfall: %s; drawing through %s\n", reasons.c_str(), presenter.Name());
  } else {
    std::fprintf(stderr, "rowfall: drawing through %s, as asked (presenter = %s)\n",
                 presenter.Name(), std::string(PresenterChoiceName(settings.presenter)).c_str());
  }
}

}  // namespace

void GameWindow::ChoosePlace(const Settings& settings) {
  // The window's last size and place, unless it is drawn into memory (for tests).
  const Environment environment = ReadEnvironment();
  std::optional<WindowPlace> remembered;
  if (std::optional<std::string> path =
          InMemory() ? std::nullopt : WindowStatePath(environment.xdgStateHome, environment.home)) {
    statePath_ = *path;
    std::string warning;
    remembered = LoadWindowState(*path, &warning);
    if (!warning.empty()) std::fprintf(stderr, "rowfall: %s\n", warning.c_str());
  }
  // The last size counts where no option or setting names one.
  const bool rememberedSize = remembered && settings.window.kind == WindowChoice::Kind::kAuto;
  const PixelSize usable = UsableDesktop();
  const PixelSize asked =
      rememberedSize ? remembered->size : OpeningWindowSize(settings.window, usable);
  windowed_ = FitWindowToDesktop(asked, InMemory() ? PixelSize{} : usable);
  windowedAt_.reset();
  if (remembered && remembered->position &&
      LiesOnADisplay(*remembered->position, windowed_, Displays())) {
    windowedAt_ = remembered->position;
  }
  if (windowed_ != asked && !rememberedSize) {
    std::fprintf(stderr,
                 "rowfall: a window of %dx%d is larger than the desktop's usable %dx%d; it opens "
                 "at %dx%d\n",
                 asked.w, asked.h, usable.w, usable.h, windowed_.w, windowed_.h);
  }
}

bool GameWindow::OpenWithPresenter(const Settings& settings, std::string* error) {
  // The window keeps its size for the way back from the full screen.
  const Uint32 fullScreen = settings.fullScreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0;
  std::string glWhy;
  const std::optional<std::string> glRenderer = settings.presenter == PresenterChoice::kSdlRenderer
                                                    ? std::nullopt
                                                    : ProbeOpenGlRenderer(&glWhy);
  std::string reasons;
  const auto note = [&](const std::string& why) {
    if (!reasons.empty()) reasons += "; ";
    reasons += why;
  };
  for (const PresenterChoice choice : PresenterOrder(settings.presenter, glRenderer)) {
    const bool gl = choice == PresenterChoice::kOpenGl;
    if (choice == PresenterChoice::kSurface && WithoutWindowSurfaces()) {
      note("no window surface under Wayland in SDL 2");
      continue;
    }
    std::string why;
    window_ = CreateWindow(windowed_, windowedAt_, (gl ? SDL_WINDOW_OPENGL : 0) | fullScreen);
    if (window_ == nullptr) {
      why = SDL_GetError();
    } else {
      presenter_ = OpenPresenter(choice, window_, settings, &why);
    }
    if (presenter_ != nullptr) {
      if (!gl && settings.vsync.value_or(false)) {
        std::fprintf(stderr,
                     "rowfall: vsync: %s cannot present in step with the display; each picture "
                     "is shown as the game makes it\n",
                     presenter_->Name());
      }
      SayHowDrawn(settings, choice, PresenterOrder(PresenterChoice::kAuto, glRenderer).front(),
                  reasons, *presenter_);
      return true;
    }
    note(gl && !glRenderer.has_value() ? glWhy : why);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = nullptr;
  }
  *error = reasons;
  return false;
}

std::unique_ptr<GameWindow> GameWindow::Open(const Settings& settings, std::string* error) {
  std::unique_ptr<GameWindow> video(new GameWindow);
  video->ChoosePlace(settings);
  if (!video->OpenWithPresenter(settings, error)) return nullptr;
  // The pointer would only hide part of the picture; the game never uses it.
  SDL_ShowCursor(SDL_DISABLE);
  // Black until the first picture, rather than whatever the desktop left there.
  video->Show(IndexedPicture{});
  video->needsRepaint_ = true;
  return video;
}

GameWindow::~GameWindow() {
  if (window_ != nullptr && !statePath_.empty()) KeepPlace();
  presenter_.reset();
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  SDL_ShowCursor(SDL_ENABLE);
}

void GameWindow::Show(const IndexedPicture& picture) {
  if (closed_) return;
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

void GameWindow::Close() {
  if (closed_ || window_ == nullptr) return;
  // Read while the window manager still frames the window.
  if (!statePath_.empty()) closedAt_ = PlaceNow();
  // SDL withdraws the window, waits for the server to say it is unmapped, and flushes; the
  // presenter, its thread and its context go with the window, after what must still be done.
  SDL_HideWindow(window_);
  closed_ = true;
}

WindowPlace GameWindow::PlaceNow() const {
  WindowPlace place{windowed_, windowedAt_};
  if ((SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) == 0) {
    SDL_GetWindowSize(window_, &place.size.w, &place.size.h);
    place.position = FrameCorner();
  }
  return place;
}

void GameWindow::KeepPlace() {
  const WindowPlace place = closedAt_ ? *closedAt_ : PlaceNow();
  std::string error;
  if (!SaveWindowState(statePath_, place, &error)) {
    std::fprintf(stderr, "rowfall: cannot keep the window's size and place: %s\n", error.c_str());
  }
}

void GameWindow::ToggleFullScreen() {
  if (closed_) return;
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
