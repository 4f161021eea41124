// The game's window: a resizable window titled "Rowfall" that shows the 320 x 200 picture as
// a sharp 4:3 image, letterboxed in black, in a window or on the full screen (F11).
#pragma once

#include <SDL.h>

#include <memory>
#include <optional>
#include <string>

#include "look/indexed_picture.h"
#include "platform/sdl/config/settings.h"
#include "platform/sdl/present/picture_geometry.h"
#include "platform/sdl/present/picture_presenter.h"
#include "platform/sdl/window/window_state.h"

namespace rowfall {

class GameWindow {
 public:
  // Opens the window on the desktop's first screen, at the size and on the full screen as the
  // settings say, drawn by the presenter they choose (presenter_choice.h); nullptr and a
  // reason in `error` if there is no window to be had. Says on standard error which presenter
  // draws only when it is not the one the automatic choice takes. SDL's video must have been
  // started.
  static std::unique_ptr<GameWindow> Open(const Settings& settings, std::string* error);
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Draws the picture and shows it; nothing once the window is closed.
  void Show(const IndexedPicture& picture);
  // Takes the window off the desktop at once, before whatever the program still has to do
  // before it ends: hidden, and the display server told so before this returns. Its size and
  // place are taken first, and kept in the state file when the window goes. Nothing is drawn
  // from then on.
  void Close();
  bool Closed() const { return closed_; }
  // True when the window has to be drawn again although the picture is the same: it was
  // resized, uncovered, moved to another screen, or the renderer lost its textures.
  bool NeedsRepaint() const { return needsRepaint_; }
  PicturePresenter& Presenter() { return *presenter_; }
  SDL_Window* Window() { return window_; }

  void HandleWindowEvent(const SDL_WindowEvent& event);
  void HandleRenderReset(bool deviceLost);
  void ToggleFullScreen();
  void SetTitle(const char* title);

 private:
  GameWindow() = default;
  // The window's size and place as it opens: the settings', or where it was left.
  void ChoosePlace(const Settings& settings);
  // Opens the window with the first presenter of the settings' order that can be had; false,
  // and why none could, otherwise.
  bool OpenWithPresenter(const Settings& settings, std::string* error);

  SDL_Window* window_ = nullptr;
  std::unique_ptr<PicturePresenter> presenter_;
  bool needsRepaint_ = true;
  // Where the window's frame stands on the desktop.
  std::optional<DesktopPoint> FrameCorner() const;
  // The window's size and place (its own, on the full screen) as they stand.
  WindowPlace PlaceNow() const;
  // Writes the window's size and place, as they stood when it closed, into the state file.
  void KeepPlace();

  // The window's size and place before it went to the full screen.
  PixelSize windowed_{};
  std::optional<DesktopPoint> windowedAt_;
  // The state file of its last size and place; empty when they are not kept.
  std::string statePath_;
  bool closed_ = false;
  // Its size and place when it closed.
  std::optional<WindowPlace> closedAt_;
};

}  // namespace rowfall
