// Where the window was left: its size and place on the desktop when the game last ended, kept
// in the state folder ($XDG_STATE_HOME/rowfall/window, ~/.local/state/rowfall/window by
// default) and used when nothing the player set says otherwise. Never in the settings file,
// which the game only reads.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "look/geometry.h"

namespace rowfall {

// A point on the desktop, in its pixels.
struct DesktopPoint {
  int x = 0;
  int y = 0;
  friend bool operator==(const DesktopPoint&, const DesktopPoint&) = default;
};

struct WindowPlace {
  PixelSize size{};
  // The top-left corner of the window's frame; nullopt where it is not known.
  std::optional<DesktopPoint> position;
  friend bool operator==(const WindowPlace&, const WindowPlace&) = default;
};

// True when a window of `size` with its frame's corner at `at` lies wholly on one of the
// displays (each display's bounds on the desktop): a place left on a screen since unplugged is
// not used.
bool LiesOnADisplay(DesktopPoint at, PixelSize size, std::span<const PixelRect> displays);

// $XDG_STATE_HOME/rowfall/window, or $HOME/.local/state/rowfall/window when XDG_STATE_HOME is
// unset, empty or not absolute; nullopt when neither leads anywhere.
std::optional<std::string> WindowStatePath(const char* xdgStateHome, const char* home);

// The file's text: "size = WxH" and "position = X,Y" lines, with # comments.
std::string WindowStateText(const WindowPlace& place);
// The place in such a text, or nullopt and what is wrong in `fault`. A size outside 320x240
// to 16384x16384, a line that is neither, a missing size: all make the text unusable.
std::optional<WindowPlace> ParseWindowState(std::string_view text, std::string* fault);

// Reads the file. A missing file is nullopt and no warning; one that cannot be read, is not a
// regular file, is too large or damaged is nullopt with one warning naming it.
std::optional<WindowPlace> LoadWindowState(const std::string& path, std::string* warning);
// Writes the file whole or not at all: into a new file beside it, then renamed over it, the
// folders made as needed. False and the reason in `error` if it cannot.
bool SaveWindowState(const std::string& path, const WindowPlace& place, std::string* error);

}  // namespace rowfall
