/*
 * Turns setting names and values given as text into fields of a Settings that the caller owns. One
 * constant table ties a name to its help and to a setter, and the setters share one contract:
 * nullopt when the value was taken, else a sentence saying what is wrong, with the field written
 * only after the value has passed. A settings file goes from its path through LoadSettingsFile to
 * ApplySettingsText, which looks up the name on a line and hands the value to ApplySetting. Faults
 * come back as warning texts and do not stop the lines after them. A new setting needs a row in
 * the table and the array's size raised with it.
 */
#include "platform/sdl/config/settings.h"

#include <array>
#include <charconv>

#include "files/whole_file.h"
#include "platform/sdl/board/board_client.h"
#include "platform/sdl/config/xdg_folders.h"
#include "platform/sdl/input/binding_names.h"
#include "platform/shared/text_lines.h"
#include "replay/messages.h"
#include "scores/board_name.h"

namespace rowfall {
namespace {

// The whole text must be the number: from_chars skips no blanks and takes no plus sign, so " 5",
// "+5" and "5px" give nullopt, as does a number too large for int. A minus sign is taken, so "-5"
// comes back as -5 and the callers' range checks must turn it away.
std::optional<int> ParseWhole(std::string_view text) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, fault] = std::from_chars(text.data(), end, value);
  if (text.empty() || fault != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// The match is exact and minds the case: "yes" is taken, "Yes" is not. Nullopt means neither list
// has the word, which is different from false.
std::optional<bool> ParseSwitch(std::string_view text) {
  for (const std::string_view on : {"yes", "true", "on", "1"}) {
    if (text == on) return true;
  }
  for (const std::string_view off : {"no", "false", "off", "0"}) {
    if (text == off) return false;
  }
  return std::nullopt;
}

std::optional<std::string> SetSwitch(bool& field, std::string_view value) {
  const std::optional<bool> on = ParseSwitch(value);
  if (!on) return std::string("not yes or no");
  field = *on;
  return std::nullopt;
}

// Splits at the first x of either case, so "1280X960" works, while "1280x960x2" leaves "960x2" as
// the height, which ParseWhole refuses. Both sides are checked against the limits before anything
// is stored.
std::optional<std::string> SetWindow(Settings& s, std::string_view value) {
  const size_t x = value.find_first_of("xX");
  if (x == std::string_view::npos) return std::string("not a size such as 1280x960");
  const std::optional<int> w = ParseWhole(value.substr(0, x));
  const std::optional<int> h = ParseWhole(value.substr(x + 1));
  if (!w.has_value() || !h.has_value()) return std::string("not a size such as 1280x960");
  if (*w < kLogicalPictureWidth || *h < kLogicalPictureHeight || *w > kMaxWindowSide ||
      *h > kMaxWindowSide) {
    return "the window must be from " + std::to_string(kLogicalPictureWidth) + "x" +
           std::to_string(kLogicalPictureHeight) + " to " + std::to_string(kMaxWindowSide) + "x" +
           std::to_string(kMaxWindowSide);
  }
  // The whole choice is replaced, so a scale set earlier is dropped. The window and scale settings
  // share this one field, and whichever is applied last decides.
  s.window = WindowChoice{WindowChoice::Kind::kPixels, PixelSize{*w, *h}, 0};
  return std::nullopt;
}

std::optional<std::string> SetScale(Settings& s, std::string_view value) {
  // The division rounds down, so the widest window still fits the limit: 16384 / 320 gives 51, and
  // 51 x 320 is 16320. The height needs no check of its own because the picture is wider than it
  // is high.
  constexpr int kMaxScale = kMaxWindowSide / kLogicalPictureWidth;
  const std::optional<int> n = ParseWhole(value);
  if (!n || *n < 1 || *n > kMaxScale) {
    return "the scale is a whole number from 1 to " + std::to_string(kMaxScale);
  }
  s.window = WindowChoice{WindowChoice::Kind::kScale, PixelSize{}, *n};
  return std::nullopt;
}

std::optional<std::string> SetVolume(Settings& s, std::string_view value) {
  const std::optional<int> n = ParseWhole(value);
  // ParseWhole lets negative numbers through, hence the lower bound. The message spells out the
  // 100, so it has to change along with kMaxVolume.
  if (!n || *n < 0 || *n > kMaxVolume) {
    return std::string("the volume is a whole number from 0 to 100");
  }
  s.volume = *n;
  return std::nullopt;
}

std::optional<std::string> SetPresenter(Settings& s, std::string_view value) {
  const std::optional<PresenterChoice> choice = PresenterChoiceFromName(value);
  if (!choice) return std::string("the presenter is auto, gl or surface");
  s.presenter = *choice;
  return std::nullopt;
}

std::optional<std::string> SetScreenshot(Settings& s, std::string_view value) {
  if (value == "window") {
    s.screenshot = ScreenshotKind::kWindow;
  } else if (value == "surface") {
    s.screenshot = ScreenshotKind::kSurface;
  } else {
    return std::string("the screenshot is window or surface");
  }
  return std::nullopt;
}

std::optional<std::string> SetLook(Settings& s, std::string_view value) {
  const std::optional<Look> look = LookFromName(value);
  if (!look) return std::string("the look is sharp, whole or scanlines");
  s.look = *look;
  return std::nullopt;
}

// The control is a template argument so that each instance is a plain function that fits the
// table's `apply` pointer, which has no room for a further parameter. It is also the index into
// the bindings.
template <GameControl control>
std::optional<std::string> SetKeys(Settings& s, std::string_view value) {
  std::vector<std::string_view> keys;
  if (std::optional<std::string> fault = ParseKeyList(value, &keys)) return fault;
  // The new list replaces the control's former keys, defaults included, and adds nothing to them.
  // The names stored are views into the constant name tables and not into `value`, so they outlive
  // the text they were read from.
  s.bindings.keys[static_cast<size_t>(control)] = std::move(keys);
  return std::nullopt;
}

// Works as SetKeys does, for the controller: a faulty list returns before the bindings are
// touched, and a good one replaces the control's former buttons.
template <GameControl control>
std::optional<std::string> SetPad(Settings& s, std::string_view value) {
  std::vector<std::string_view> buttons;
  if (std::optional<std::string> fault = ParsePadList(value, &buttons)) return fault;
  s.bindings.pad[static_cast<size_t>(control)] = std::move(buttons);
  return std::nullopt;
}

// The field is an optional, which SetSwitch cannot take, so the value goes through a local bool.
// Once set, the field holds true or false; no value given here brings back nullopt, the default
// that says nothing when vsync cannot be had.
std::optional<std::string> SetVsync(Settings& s, std::string_view value) {
  bool on = false;
  if (std::optional<std::string> fault = SetSwitch(on, value)) return fault;
  s.vsync = on;
  return std::nullopt;
}

std::optional<std::string> SetBoard(Settings& s, std::string_view value) {
  if (std::optional<std::string> fault = BoardAddressFault(value)) return fault;
  s.board = value;
  return std::nullopt;
}

std::optional<std::string> SetName(Settings& s, std::string_view value) {
  if (std::optional<std::string> fault = scores::BoardNameProblem(value)) return fault;
  s.name = value;
  return std::nullopt;
}

// The settings, in the order of the help text.
constexpr std::array<SettingInfo, 20> kSettings{{
    {"fullscreen", true, "", "start on the full screen", "start in a window (the default)",
     [](Settings& s, std::string_view v) { return SetSwitch(s.fullScreen, v); }},
    {"window", false, "WxH", "open the window at W x H pixels (at least 320x240)", "", &SetWindow},
    {"scale", false, "N", "open the window at N times 320 x 240 pixels", "", &SetScale},
    {"volume", false, "0..100", "the sound's level (default 100)", "", &SetVolume},
    {"mute", true, "", "start with the sound off (M turns it on and off)",
     "start with the sound on (the default)",
     [](Settings& s, std::string_view v) { return SetSwitch(s.mute, v); }},
    {"focus-pause", true, "", "pause when the window loses the focus (the default)",
     "play on when the window loses the focus",
     [](Settings& s, std::string_view v) { return SetSwitch(s.focusPause, v); }},
    {"hints", true, "", "show the keys on the GAME OVER screen (the default)",
     "show no keys on the GAME OVER screen",
     [](Settings& s, std::string_view v) { return SetSwitch(s.hints, v); }},
    {"look", false, "sharp|whole|scanlines",
     "the picture: sharp 4:3 (the default), whole-number blocks only, or with scanlines", "",
     &SetLook},
    {"vsync", true, "",
     "show pictures in step with the display, untorn (the default where it can: the shader's "
     "OpenGL on a display with vsync; not the window surface)",
     "show each picture as soon as the game makes it", &SetVsync},
    {"presenter", false, "auto|gl|surface",
     "what draws the window: OpenGL, the CPU, or the cheaper here (auto, the default)", "",
     &SetPresenter},
    {"key-left", false, "KEYS", "keys that move left (default LeftCtrl RightCtrl Left)", "",
     &SetKeys<GameControl::kLeft>},
    {"key-right", false, "KEYS", "keys that move right (default LeftAlt RightAlt Right)", "",
     &SetKeys<GameControl::kRight>},
    {"key-fire", false, "KEYS", "keys that fire (default RightShift Space)", "",
     &SetKeys<GameControl::kFire>},
    {"pad-left", false, "BUTTONS", "controller buttons that move left (default dpleft stick-left)",
     "", &SetPad<GameControl::kLeft>},
    {"pad-right", false, "BUTTONS",
     "controller buttons that move right (default dpright stick-right)", "",
     &SetPad<GameControl::kRight>},
    {"pad-fire", false, "BUTTONS", "controller buttons that fire (default a)", "",
     &SetPad<GameControl::kFire>},
    {"screenshot", false, "window|surface",
     "what F12 saves: the picture as the window shows it (the default) or the 320 x 200 "
     "surface",
     "", &SetScreenshot},
    {"history", true, "", "keep every game played and the ten best scores (the default)",
     "keep no games and enter no scores",
     [](Settings& s, std::string_view v) { return SetSwitch(s.history, v); }},
    {"board", false, "URL",
     "the shared board of best scores (https://..., or http:// to this machine); with a name, "
     "each game that proves its score is sent to it",
     "", &SetBoard},
    {"name", false, "NAME",
     "your name on the board: 1 to 16 printable ASCII characters, no space at either end", "",
     &SetName},
}};

}  // namespace

// Only kAuto looks at the desktop; a size in pixels or a scale is returned as chosen, even if the
// desktop is smaller. A scale of 3 gives 960 x 720.
PixelSize OpeningWindowSize(const WindowChoice& choice, PixelSize usableDesktop) {
  switch (choice.kind) {
    case WindowChoice::Kind::kPixels:
      return choice.pixels;
    case WindowChoice::Kind::kScale:
      return PixelSize{kLogicalPictureWidth * choice.scale, kLogicalPictureHeight * choice.scale};
    case WindowChoice::Kind::kAuto:
      break;
  }
  return InitialWindowSize(usableDesktop);
}

// The quotes are put on after the text has been cut, so a long text still gets its closing quote.
std::string Quoted(std::string_view text) {
  return '\'' + replay::Printable(text, replay::kLongestQuotedWord) + '\'';
}

// The same escaping and cut as Quoted but without quotes, for a value shown in the form `name =
// value`.
std::string ShownValue(std::string_view value) {
  return replay::Printable(value, replay::kLongestQuotedWord);
}

// The span covers a constant table that lives as long as the program, so pointers to its entries
// may be kept.
std::span<const SettingInfo> AllSettings() {
  return kSettings;
}

// Takes only the full name in its exact case, and null is the answer for an unknown one. A
// switch's `no-` form is not in the table, so in the settings file `mute = no` is found and
// `no-mute` is not.
const SettingInfo* FindSetting(std::string_view name) {
  for (const SettingInfo& setting : kSettings) {
    if (setting.name == name) return &setting;
  }
  return nullptr;
}

std::optional<std::string> ApplySetting(Settings& settings, const SettingInfo& setting,
                                        std::string_view value) {
  // The setter works on a copy that is taken over only on success, so the promise to leave
  // `settings` alone does not rest on how a setter is written.
  Settings changed = settings;
  std::optional<std::string> fault = setting.apply(changed, value);
  if (!fault) settings = changed;
  return fault;
}

std::vector<std::string> ApplySettingsText(Settings& settings, std::string_view text,
                                           std::string_view fileName) {
  std::vector<std::string> warnings;
  const std::string file = replay::Printable(fileName);
  // The line that last set each setting.
  std::array<int, kSettings.size()> setBy{};
  int number = 0;
  for (std::string_view line : TextLines(text)) {
    // Counted before the blank lines are skipped, so the numbers in the warnings are those an
    // editor shows.
    ++number;
    // The cut comes before anything is parsed, so a `#` cannot be part of a value: `name = A#1`
    // sets the name A. Without a `#`, find gives npos and substr keeps the whole line.
    line = Trimmed(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const auto warn = [&](const std::string& what) {
      warnings.push_back(file + ":" + std::to_string(number) + ": " + what + "; line ignored");
    };
    // Only the first equals sign parts the line, so the value may hold others.
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      warn(Quoted(line) + " is not a setting of the form name = value");
      continue;
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    const SettingInfo* setting = FindSetting(name);
    if (setting == nullptr) {
      warn("unknown setting " + Quoted(name));
      continue;
    }
    if (std::optional<std::string> fault = ApplySetting(settings, *setting, value)) {
      warn(std::string(name) + " = " + ShownValue(value) + ": " + *fault);
      continue;
    }
    // The entry's place in the table is the index, which holds because FindSetting returns a
    // pointer into kSettings itself.
    int& before = setBy[static_cast<size_t>(setting - kSettings.data())];
    // Lines count from 1, so 0 means not yet set. This warning does not go through `warn`, whose
    // ending would say that the line is ignored, while here it counts.
    if (before != 0) {
      warnings.push_back(file + ":" + std::to_string(number) + ": " + std::string(name) +
                         " is set again, after line " + std::to_string(before) +
                         "; this line counts");
    }
    // Set on each success, so a third setting of the same name refers to the second and not the
    // first.
    before = number;
  }
  return warnings;
}

// Only builds the path; whether a file is there shows when LoadSettingsFile reads it.
std::optional<std::string> SettingsFilePath(const char* xdgConfigHome, const char* home) {
  const std::optional<std::string> config = XdgConfigFolder(xdgConfigHome, home);
  if (!config) return std::nullopt;
  return *config + "/rowfall/rowfall.conf";
}

std::vector<std::string> LoadSettingsFile(Settings& settings, const std::string& path) {
  std::string text, reason;
  // Every outcome is named and there is no default, so a compiler that warns about unhandled
  // enumerators will point here when one is added.
  switch (files::ReadRegularFile(path, kLargestSettingsFile, &text, &reason)) {
    case files::FileRead::kRead:
      return ApplySettingsText(settings, text, path);
    case files::FileRead::kMissing:
      return {};
    case files::FileRead::kNotRegular:
    case files::FileRead::kTooLarge:
    case files::FileRead::kUnreadable:
      break;
  }
  // Reached before any line was applied, so `settings` is still what the caller passed in. The
  // path is made printable because it can hold bytes unfit for a terminal.
  return {replay::Printable(path) + ": cannot read the settings: " + reason +
          "; the defaults stand"};
}

}  // namespace rowfall
