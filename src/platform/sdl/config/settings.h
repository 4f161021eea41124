// The player's settings for the window and the sound: what the settings file and the command
// line can set. Each setting has a name, used as `name = value` in the file and as
// `--name=VALUE` (or `--name` / `--no-name` for a yes-or-no setting) on the command line, and
// one parser of its value shared by both. None of them touches the game itself.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sdl/input/key_bindings.h"
#include "platform/sdl/present/picture_geometry.h"
#include "platform/sdl/present/presenter_choice.h"

namespace rowfall {

// The window's size at start: picked from the desktop, a size in pixels, or a whole multiple
// of the 320 x 240 picture.
struct WindowChoice {
  enum class Kind { kAuto, kPixels, kScale };
  Kind kind = Kind::kAuto;
  PixelSize pixels{};
  int scale = 0;
  friend bool operator==(const WindowChoice&, const WindowChoice&) = default;
};

inline constexpr int kMaxVolume = 100;
// A window larger than this in either direction is surely a typing error.
inline constexpr int kMaxWindowSide = 16384;

// What F12 saves.
enum class ScreenshotKind {
  kWindow,   // the picture as the window shows it: 4:3, at the window's size, in its look
  kSurface,  // the game's 320 x 200 surface, pixel for pixel
};

struct Settings {
  bool fullScreen = false;
  WindowChoice window{};
  int volume = kMaxVolume;  // 0 to 100
  bool mute = false;
  bool focusPause = true;
  bool hints = true;
  PresenterChoice presenter = PresenterChoice::kAuto;
  Look look = Look::kSharp;
  KeyBindings bindings{};
  ScreenshotKind screenshot = ScreenshotKind::kWindow;
  // Pictures in step with the display: nullopt (the default) where the display allows it,
  // saying nothing where it does not; true when asked for, said once where it cannot be had.
  std::optional<bool> vsync;
  // Every game kept in the games folder and its score in the table of best scores.
  bool history = true;
  // The shared board of best scores' address (checked by BoardAddressFault); empty for none.
  std::string board;
  // The player's name on the board (checked by scores::BoardNameProblem); empty for none, and
  // then no game is sent.
  std::string name;
  friend bool operator==(const Settings&, const Settings&) = default;
};

struct SettingInfo {
  std::string_view name;
  // True for a yes-or-no setting: `--name` and `--no-name` on the command line.
  bool isSwitch;
  // How the value is written, for the help text: "WxH", "N", "0..100"; empty for a switch.
  std::string_view valueForm;
  // What it does, one line; for a switch, what `--name` does.
  std::string_view help;
  // And what `--no-name` does.
  std::string_view helpOff;
  // Parses the value into `settings`; what is wrong with it, or nullopt.
  std::optional<std::string> (*apply)(Settings& settings, std::string_view value);
};

// The window's size at the start, in desktop pixels: the choice, or for kAuto the largest
// whole multiple of 320 x 240 in nine tenths of the usable desktop.
PixelSize OpeningWindowSize(const WindowChoice& choice, PixelSize usableDesktop);

// The text in single quotes, for messages: control bytes escaped, cut short when long.
std::string Quoted(std::string_view text);

// Every setting, in the order the help text lists them.
std::span<const SettingInfo> AllSettings();
const SettingInfo* FindSetting(std::string_view name);

// Sets `name` to `value` (a switch takes yes/no, true/false, on/off or 1/0). On a bad value
// returns what is wrong and leaves `settings` as it was; nullopt when it was set.
std::optional<std::string> ApplySetting(Settings& settings, const SettingInfo& setting,
                                        std::string_view value);

// The settings file's text, applied line by line on top of `settings`: `name = value` lines,
// blank lines and `#` comments (a whole line, or after the value). A bad line leaves its
// setting as it was and gives one warning "FILE:LINE: what is wrong; line ignored", with
// `fileName` naming the file. A setting given again gets a warning naming both lines; the
// later counts.
std::vector<std::string> ApplySettingsText(Settings& settings, std::string_view text,
                                           std::string_view fileName);

// Where the settings file is: $XDG_CONFIG_HOME/rowfall/rowfall.conf, or
// $HOME/.config/rowfall/rowfall.conf when XDG_CONFIG_HOME is unset, empty or not absolute;
// nullopt when neither leads anywhere. The arguments are the variables' values (null when
// unset).
std::optional<std::string> SettingsFilePath(const char* xdgConfigHome, const char* home);

// The settings file is read only up to this size (a full one is a few hundred bytes).
inline constexpr size_t kLargestSettingsFile = size_t{64} << 10;

// Reads the file at `path` and applies it. A missing file is no error; one that cannot be
// read, is larger than kLargestSettingsFile or is not a regular file (a pipe, a device, a
// directory: never waited for or read) gives one warning, and the defaults stand.
std::vector<std::string> LoadSettingsFile(Settings& settings, const std::string& path);

}  // namespace rowfall
