#include "platform/web/web_keys.h"

#include <utility>

#include "machine/keyboard_bits.h"
#include "platform/shared/pc_keys.h"

namespace rowfall {
namespace {

// Where the browser names the keys of the shared table. A press is read by the event's `key`
// (what the key does; the keypad's keys with Num Lock off report the cursor keys' names),
// which for most keys is the table's own name and for a letter is that letter in either case;
// the keys held are read by `code` (the key's place).
struct WebName {
  std::string_view web;
  const PcKey& key;
};
constexpr std::array<WebName, 5> kRenamedKeys{{
    {"ArrowUp", PcKeyNamed("Up")},
    {"ArrowLeft", PcKeyNamed("Left")},
    {"ArrowRight", PcKeyNamed("Right")},
    {"ArrowDown", PcKeyNamed("Down")},
    {" ", PcKeyNamed("Space")},
}};
constexpr std::array<WebName, kWebHeldKeys> kHeldKeys{{
    {"ShiftRight", PcKeyNamed("RightShift")},
    {"Space", PcKeyNamed("Space")},
    {"ShiftLeft", PcKeyNamed("LeftShift")},
    {"ControlLeft", PcKeyNamed("LeftCtrl")},
    {"ControlRight", PcKeyNamed("RightCtrl")},
    {"ArrowLeft", PcKeyNamed("Left")},
    {"AltLeft", PcKeyNamed("LeftAlt")},
    {"AltRight", PcKeyNamed("RightAlt")},
    {"ArrowRight", PcKeyNamed("Right")},
}};

// The table's key that the event's `key` names, or nullptr.
const PcKey* KeyNamedByBrowser(std::string_view key) {
  for (const WebName& renamed : kRenamedKeys) {
    if (renamed.web == key) return &renamed.key;
  }
  if (key.size() == 1) return FindPcKeyTyping(key[0]);
  return FindPcKey(key);
}

// The table's key at the event's `code`, for the keys named alike by both (F5, Pause).
const PcKey* KeyAtPlace(std::string_view code) {
  return FindPcKey(code);
}

int HeldIndex(std::string_view code) {
  for (size_t i = 0; i < kHeldKeys.size(); ++i) {
    if (kHeldKeys[i].web == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

PlatformAction PageKeeps(std::string_view code, std::string_view key) {
  for (const PcKey* known : {KeyNamedByBrowser(key), KeyAtPlace(code)}) {
    if (known != nullptr && known->page != PlatformAction::kNone) return known->page;
  }
  return PlatformAction::kNone;
}

WebKeyPress TranslateWebKeyDown(std::string_view code, std::string_view key) {
  if (PageKeeps(code, key) != PlatformAction::kNone) return WebKeyPress{false, Key::None()};
  const PcKey* known = KeyNamedByBrowser(key);
  if (known != nullptr && !known->queued.IsNone()) return {true, known->queued};
  // A printable character is one byte of ASCII; the queue holds nothing else (the game looks
  // for nothing beyond "="), so other characters type nothing.
  if (key.size() == 1) {
    const auto c = static_cast<unsigned char>(key[0]);
    if (c >= 32 && c < 127) return {true, Key::Char(c)};
  }
  return {true, Key::None()};
}

std::string PageKeptKeysJson() {
  const auto name = [](PlatformAction action) -> std::string_view {
    switch (action) {
      case PlatformAction::kToggleFullScreen:
        return "fullScreen";
      case PlatformAction::kTogglePause:
        return "pause";
      case PlatformAction::kToggleMute:
        return "mute";
      case PlatformAction::kScreenshot:
        return "screenshot";
      case PlatformAction::kShowScores:
        return "scores";
      case PlatformAction::kBrowser:
        return "browser";
      case PlatformAction::kNone:
        break;
    }
    return "";
  };
  std::string json = "{";
  const auto add = [&](std::string_view key, PlatformAction action) {
    if (json.size() > 1) json += ",";
    json.append("\"").append(key).append("\":\"").append(name(action)).append("\"");
  };
  for (const PcKey& key : kPcKeys) {
    if (key.page == PlatformAction::kNone) continue;
    add(key.name, key.page);
    if (key.name.size() == 1) {
      const char lower[1] = {static_cast<char>(key.name[0] - 'A' + 'a')};
      add(std::string_view(lower, 1), key.page);
    }
  }
  return json + "}";
}

bool WebHeldKeys::Press(std::string_view code) {
  const int i = HeldIndex(code);
  if (i < 0) return false;
  held_[static_cast<size_t>(i)] = true;
  return true;
}

void WebHeldKeys::Release(std::string_view code) {
  const int i = HeldIndex(code);
  if (i >= 0) held_[static_cast<size_t>(i)] = false;
}

uint8_t WebHeldKeys::ShiftState() const {
  uint8_t bits = 0;
  for (size_t i = 0; i < kHeldKeys.size(); ++i) {
    if (held_[i]) bits |= kHeldKeys[i].key.heldBits;
  }
  if ((locks_ & kWebScrollLock) != 0) bits |= kScrollLock;
  if ((locks_ & kWebNumLock) != 0) bits |= kNumLock;
  if ((locks_ & kWebCapsLock) != 0) bits |= kCapsLock;
  return bits;
}

std::string PageControlsJson() {
  struct Control {
    std::string_view name;
    bool (*does)(const PcKey&);
  };
  static constexpr Control kControls[] = {
      {"left", [](const PcKey& k) { return k.heldBits == kCtrl; }},
      {"right", [](const PcKey& k) { return k.heldBits == kAlt; }},
      {"fire", [](const PcKey& k) { return k.heldBits == kShiftRight; }},
      {"quit", [](const PcKey& k) { return k.queued == Key::Char(kEscapeCode); }},
      {"pause", [](const PcKey& k) { return k.page == PlatformAction::kTogglePause; }},
      {"mute", [](const PcKey& k) { return k.page == PlatformAction::kToggleMute; }},
      {"scores", [](const PcKey& k) { return k.page == PlatformAction::kShowScores; }},
  };
  std::string json = "{";
  for (const Control& control : kControls) {
    if (json.size() > 1) json += ",";
    json.append("\"").append(control.name).append("\":[");
    bool first = true;
    for (const PcKey& key : kPcKeys) {
      if (!control.does(key)) continue;
      if (!first) json += ",";
      json.append("\"").append(key.name).append("\"");
      first = false;
    }
    json += "]";
  }
  return json + "}";
}

}  // namespace rowfall
