/*
 * Finds the desktop's pictures folder and puts PNG files there, named by the local time.
 * ScreenshotFolder gathers the environment and the text of user-dirs.dirs, then leaves the choice
 * to PicturesFolder, which reads no file itself. Both SaveScreenshot overloads end in the one that
 * takes a writer: it makes the folders, claims a free name with an empty file and only then has
 * the writer fill it. PictureAsShown stands apart from these and draws only into memory.
 */
#include "platform/sdl/window/screenshot.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "files/whole_file.h"
#include "platform/sdl/config/environment.h"
#include "platform/sdl/config/xdg_folders.h"
#include "platform/shared/text_lines.h"
#include "png/indexed_png.h"
#include "replay/messages.h"

namespace rowfall {
namespace {

bool Absolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The value of XDG_PICTURES_DIR="..." in user-dirs.dirs, with $HOME expanded; empty if none.
std::string PicturesFromUserDirs(std::string_view text, std::string_view home) {
  constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
  // The last usable line wins, as the search goes on after a match. A value of another form, such
  // as a relative path, leaves the earlier find in place.
  std::string found;
  for (std::string_view line : TextLines(text)) {
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line = line.substr(first);
    if (!line.starts_with(kKey)) continue;
    line = line.substr(kKey.size());
    const size_t close = line.find('"');
    if (close == std::string_view::npos) continue;
    line = line.substr(0, close);
    // The file's own rule: a path relative to $HOME, or an absolute one.
    if (line.starts_with("$HOME")) {
      // Only the five characters of "$HOME" are replaced: with a home of /home/u, "$HOME/Images"
      // gives /home/u/Images.
      found = std::string(home);
      found += line.substr(5);
    } else if (line.starts_with("/")) {
      found = std::string(line);
    }
  }
  // Pictures set to $HOME itself means the folder is turned off.
  if (found == home || found == std::string(home) + "/") return {};
  return found;
}

bool MakeFolder(const std::string& path, std::string* error) {
  // A folder already there is the usual case, so EEXIST counts as success.
  if (mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
  *error = path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

std::optional<std::string> PicturesFolder(const char* xdgPicturesDir, std::string_view userDirs,
                                          const char* home) {
  if (Absolute(xdgPicturesDir)) return std::string(xdgPicturesDir);
  // This must come before the home is used below, since a null pointer cannot become a string_view
  // or a string.
  if (!Absolute(home)) return std::nullopt;
  const std::string fromFile = PicturesFromUserDirs(userDirs, home);
  // Empty stands both for no usable line and for a folder turned off; either way the default below
  // is taken.
  if (!fromFile.empty()) return fromFile;
  return std::string(home) + "/Pictures";
}

WindowPicture PictureAsShown(const IndexedPicture& picture, PixelSize window, Look look) {
  // Only the rectangle's size is kept, not its place in the window, which leaves the bars out.
  const PixelRect shown = LayOut(window, look).picture;
  const PixelSize size{shown.w, shown.h};
  return WindowPicture{size, DrawPicture(picture, size, look, kAbgr8888)};
}

std::string ScreenshotName(const std::tm& local, int attempt) {
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local);
  std::string name = "rowfall-";
  name += stamp;
  // Attempts count from 0, so the first name has no number and attempt 1 gives "-2".
  if (attempt > 0) {
    name += '-';
    name += std::to_string(attempt + 1);
  }
  name += ".png";
  return name;
}

std::optional<std::string> SaveScreenshot(const std::string& folder, const std::tm& local,
                                          std::span<const uint8_t, kScreenPixels> surface,
                                          const SixBitPalette& palette, std::string* error) {
  // The writer may capture by reference because it runs before this call returns.
  return SaveScreenshot(
      folder, local,
      [&](const std::string& path, std::string* why) {
        return WriteIndexedPng(path, surface, palette, why);
      },
      error);
}

std::optional<std::string> SaveScreenshot(const std::string& folder, const std::tm& local,
                                          const ScreenshotWriter& write, std::string* error) {
  // Every folder of the path, as `mkdir -p` would.
  for (size_t slash = folder.find('/', 1); slash != std::string::npos;
       slash = folder.find('/', slash + 1)) {
    // The search starts at 1 to pass over the leading slash: for /home/u/Pictures this makes /home
    // and /home/u, and the full path follows below.
    if (!MakeFolder(folder.substr(0, slash), error)) return std::nullopt;
  }
  const std::string rowfall = folder + "/Rowfall";
  if (!MakeFolder(folder, error) || !MakeFolder(rowfall, error)) return std::nullopt;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string path = rowfall + "/" + ScreenshotName(local, attempt);
    // Claims the name, so that no earlier screenshot is ever written over.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    // O_EXCL makes open fail when the name is taken, even by another process a moment before, so
    // the next number is tried.
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) {
      *error = path + ": " + std::strerror(errno);
      return std::nullopt;
    }
    // The writer is given the path, not this descriptor; the empty file left behind holds the
    // name.
    close(fd);
    std::string why;
    if (!write(path, &why)) {
      // Takes back the claimed name, so a failed write leaves no empty or partial PNG.
      std::remove(path.c_str());
      *error = path + ": " + why;
      return std::nullopt;
    }
    return path;
  }
  *error = rowfall + ": too many screenshots in the same second";
  return std::nullopt;
}

std::optional<std::string> ScreenshotFolder(std::string* warning) {
  const Environment environment = ReadEnvironment();
  const char* home = environment.home;
  const char* config = environment.xdgConfigHome;
  std::string userDirs;
  if (const std::optional<std::string> configDir = XdgConfigFolder(config, home)) {
    const std::string path = *configDir + "/user-dirs.dirs";
    std::string reason;
    // No outcome ends the search: a failure other than a missing file sets the warning, and
    // PicturesFolder still chooses.
    switch (files::ReadRegularFile(path, kLargestUserDirs, &userDirs, &reason)) {
      case files::FileRead::kRead:
      case files::FileRead::kMissing:
        break;
      case files::FileRead::kNotRegular:
      case files::FileRead::kTooLarge:
      case files::FileRead::kUnreadable:
        *warning = replay::Printable(path) + ": cannot read the desktop's folders: " + reason;
        break;
    }
  }
  return PicturesFolder(environment.xdgPicturesDir, userDirs, home);
}

}  // namespace rowfall
