// F12's screenshots: the game's 320 x 200 surface through its current palette, as an indexed
// PNG (the same file rowfall-sim's `dump screen` writes), in the desktop's pictures folder
// under Rowfall/, named by the date and time.
#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <optional>
#include <span>
#include <string>
#include <string_view>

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

// Where the screenshots go on this desktop, from the environment; nullopt without a home.
// A user-dirs.dirs that cannot be read, is larger than kLargestUserDirs or is not a regular
// file (a pipe, a device: never waited for or read) counts as missing, with the reason in
// `warning`.
std::optional<std::string> ScreenshotFolder(std::string* warning);

}  // namespace rowfall
