/*
 * Keeps the window's size and place from one run to the next in a small text file. SaveWindowState
 * writes what WindowStateText makes of a WindowPlace, and LoadWindowState reads it back through
 * ParseWindowState, which takes a text whole or rejects it whole. WindowStatePath and
 * LiesOnADisplay work only on the values handed to them. Loading does not check the place against
 * the displays, so that is left to the caller.
 */
#include "platform/sdl/window/window_state.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "files/whole_file.h"
#include "platform/sdl/config/settings.h"
#include "platform/shared/text_lines.h"

namespace rowfall {
namespace {

// The file holds two short lines; anything much larger is not ours.
constexpr size_t kLargestState = 4096;

// Two whole numbers parted by `separator`, into *first and *second.
bool ParseTwoNumbers(std::string_view text, char separator, int* first, int* second) {
  // The split is at the first separator, so "800x480x2" leaves "480x2" as the second part and
  // fails below.
  const size_t at = text.find(separator);
  if (at == std::string_view::npos) return false;
  const std::string_view one = text.substr(0, at), two = text.substr(at + 1);
  const auto [end1, fault1] = std::from_chars(one.data(), one.data() + one.size(), *first);
  const auto [end2, fault2] = std::from_chars(two.data(), two.data() + two.size(), *second);
  // Both numbers must use up their whole part, which rejects "800x480px" and stray spaces; a
  // number too large for an int fails too. On false, *first or *second may already have been
  // changed.
  return !one.empty() && !two.empty() && fault1 == std::errc{} && fault2 == std::errc{} &&
         end1 == one.data() + one.size() && end2 == two.data() + two.size();
}

// "800x480"
std::optional<PixelSize> ParseSize(std::string_view text) {
  PixelSize size;
  // Any two ints pass here, negative ones included; ParseWindowState checks the range.
  if (!ParseTwoNumbers(text, 'x', &size.w, &size.h)) return std::nullopt;
  return size;
}

// "30,-40"
std::optional<DesktopPoint> ParsePosition(std::string_view text) {
  DesktopPoint at;
  if (!ParseTwoNumbers(text, ',', &at.x, &at.y)) return std::nullopt;
  return at;
}

bool MakeFolder(const std::string& path, std::string* error) {
  // New folders are open to their owner alone; one that exists keeps its mode.
  if (mkdir(path.c_str(), 0700) == 0 || errno == EEXIST) return true;
  *error = path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

bool LiesOnADisplay(DesktopPoint at, PixelSize size, std::span<const PixelRect> displays) {
  for (const PixelRect& d : displays) {
    // The sums are made in 64 bits so that large values cannot overflow an int. The far edges may
    // touch: on a display 1920 wide at 0, a window 800 wide fits at x = 1120 but not at 1121. Each
    // display is tested alone, so a window across two of them fails.
    if (at.x >= d.x && at.y >= d.y && int64_t{at.x} + size.w <= int64_t{d.x} + d.w &&
        int64_t{at.y} + size.h <= int64_t{d.y} + d.h) {
      return true;
    }
  }
  return false;
}

std::optional<std::string> WindowStatePath(const char* xdgStateHome, const char* home) {
  constexpr std::string_view kTail = "/rowfall/window";
  if (xdgStateHome != nullptr && xdgStateHome[0] == '/') {
    return std::string(xdgStateHome) + std::string(kTail);
  }
  if (home != nullptr && home[0] == '/') {
    return std::string(home) + "/.local/state" + std::string(kTail);
  }
  return std::nullopt;
}

std::string WindowStateText(const WindowPlace& place) {
  std::string text = "# Where Rowfall's window was left; the game writes this file as it ends.\n";
  text += "size = " + std::to_string(place.size.w) + "x" + std::to_string(place.size.h) + "\n";
  // An unknown position is simply left out, which ParseWindowState accepts.
  if (place.position) {
    text += "position = " + std::to_string(place.position->x) + "," +
            std::to_string(place.position->y) + "\n";
  }
  return text;
}

std::optional<WindowPlace> ParseWindowState(std::string_view text, std::string* fault) {
  WindowPlace place;
  bool sized = false;
  int number = 0;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    // Without a newline, end is npos and substr takes all that is left, so a last line needs no
    // line end.
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    // Counted before blank and comment lines are skipped, so the number in a fault matches the
    // line in the file.
    ++number;
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const size_t equals = line.find('=');
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : Trimmed(line.substr(equals + 1));
    // At most one of these two is set, by the line's name; an unknown name or a bad value sets
    // neither and ends in the fault below.
    const std::optional<PixelSize> size = name == "size" ? ParseSize(value) : std::nullopt;
    const std::optional<DesktopPoint> at = name == "position" ? ParsePosition(value) : std::nullopt;
    // A size may equal either limit, while a coordinate must stay strictly inside kMaxWindowSide.
    // A repeated line replaces the earlier value.
    if (size && size->w >= kLogicalPictureWidth && size->h >= kLogicalPictureHeight &&
        size->w <= kMaxWindowSide && size->h <= kMaxWindowSide) {
      place.size = *size;
      sized = true;
    } else if (at && at->x > -kMaxWindowSide && at->x < kMaxWindowSide && at->y > -kMaxWindowSide &&
               at->y < kMaxWindowSide) {
      place.position = *at;
    } else {
      *fault = "line " + std::to_string(number) + " is not a size or a position";
      return std::nullopt;
    }
  }
  if (!sized) {
    *fault = "no size";
    return std::nullopt;
  }
  return place;
}

std::optional<WindowPlace> LoadWindowState(const std::string& path, std::string* warning) {
  // Sets the warning and gives the nullopt to return, so each rejection below is a single
  // statement.
  const auto ignored = [&](const std::string& why) {
    *warning = path + ": " + why + "; the window's last size and place are not used";
    return std::nullopt;
  };
  std::string text, reason;
  // Never waits on a pipe or a device put in the file's place.
  switch (files::ReadRegularFile(path, kLargestState, &text, &reason)) {
    case files::FileRead::kRead:
      break;
    case files::FileRead::kMissing:
      return std::nullopt;
    case files::FileRead::kTooLarge:
      return ignored("too large");
    case files::FileRead::kNotRegular:
    case files::FileRead::kUnreadable:
      return ignored(reason);
  }
  std::string why;
  std::optional<WindowPlace> place = ParseWindowState(text, &why);
  if (!place) return ignored("damaged (" + why + ")");
  return place;
}

bool SaveWindowState(const std::string& path, const WindowPlace& place, std::string* error) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    // Makes each folder before a slash; the part after the last slash is the file itself and is
    // left to ReplaceFile.
    if (!MakeFolder(path.substr(0, slash), error)) return false;
  }
  std::string reason;
  if (!files::ReplaceFile(path, WindowStateText(place), 0600, &reason)) {
    *error = path + ": " + reason;
    return false;
  }
  return true;
}

}  // namespace rowfall
