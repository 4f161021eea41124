// F12's screenshots, in the desktop's pictures folder under Rowfall/, named by the date and
// time: the picture as the window shows it (4:3, at the window's size, in its look) as an RGB
// PNG, or the game's 320 x 200 surface through its current palette as an indexed PNG (the same
// file rowfall-sim's `dump screen` writes).
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "look/cpu_look.h"
#include "look/geometry.h"
#include "look/indexed_picture.h"
#include "machine/machine.h"

namespace rowfall {

// The palette as the PNG writer takes it: red, green and blue, six bits each.
using SixBitPalette = std::array<std::array<uint8_t, 3>, kPaletteEntries>;

// The desktop's pictures folder: $XDG_PICTURES_DIR when it is an absolute path, else the
// XDG_PICTURES_DIR line of user-dirs.dirs (`userDirs`, the text of
// $XDG_CONFIG_HOME/user-dirs.dirs, or empty), else $HOME/Pictures; nullopt without a home.
std::optional<std::string> PicturesFolder(const char* xdgPicturesDir, std::string_view userDirs,
                                          const char* home);

// "rowfall-2026-12-21-01-44-26.png"; a second one in the same second gets "-2", and so on.
std::string ScreenshotName(const std::tm& local, int attempt);

// Writes the screenshot into `folder`/Rowfall/, making the folders it needs, under a name no
// file has yet. Returns the file's path, or nullopt with the reason in `error`.
std::optional<std::string> SaveScreenshot(const std::string& folder, const std::tm& local,
                                          std::span<const uint8_t, kScreenPixels> surface,
                                          const SixBitPalette& palette, std::string* error);

// user-dirs.dirs is read only up to this size (the desktop writes a few hundred bytes).
inline constexpr size_t kLargestUserDirs = size_t{64} << 10;

// Writes a screenshot's file at `path`: false with the reason in `why` if it cannot.
using ScreenshotWriter = std::function<bool(const std::string& path, std::string* why)>;
// The same, for any picture `write` writes.
std::optional<std::string> SaveScreenshot(const std::string& folder, const std::tm& local,
                                          const ScreenshotWriter& write, std::string* error);

// The picture as a window of `window` pixels shows it in `look`, without the bars around it:
// the look's 4:3 rectangle (for the whole look its blocks), drawn by the CPU look, pixels
// 0xAABBGGRR row by row.
struct WindowPicture {
  PixelSize size;
  std::vector<uint32_t> pixels;
};
WindowPicture PictureAsShown(const IndexedPicture& picture, PixelSize window, Look look);

// Where the screenshots go on this desktop, from the environment; nullopt without a home.
// A user-dirs.dirs that cannot be read, is larger than kLargestUserDirs or is not a regular
// file (a pipe, a device: never waited for or read) counts as missing, with the reason in
// `warning`.
std::optional<std::string> ScreenshotFolder(std::string* warning);

}  // namespace rowfall
