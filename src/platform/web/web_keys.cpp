#include "platform/web/web_keys.h"

#include <utility>

#include "machine/keyboard_bits.h"

namespace rowfall {
namespace {

// The held keys and the shift-state bit each sets.
constexpr std::array<std::pair<std::string_view, uint8_t>, 9> kHeldKeys{{
    {"ShiftRight", kShiftRight},
    {"Space", kShiftRight},
    {"ShiftLeft", kShiftLeft},
    {"ControlLeft", kCtrl},
    {"ControlRight", kCtrl},
    {"ArrowLeft", kCtrl},
    {"AltLeft", kAlt},
    {"AltRight", kAlt},
    {"ArrowRight", kAlt},
}};

// Keys whose character is a control code; `key` names them.
constexpr std::array<std::pair<std::string_view, uint8_t>, 4> kControlCharacterKeys{{
    {"Escape", 27},
    {"Enter", 13},
    {"Backspace", 8},
    {"Tab", 9},
}};

// The PC scan codes that the BIOS delivers after a 0 for the keys without a character. The
// keypad's keys with Num Lock off report these same names.
constexpr std::array<std::pair<std::string_view, uint8_t>, 21> kExtendedKeys{{
    {"F1", 59},         {"F2", 60},   {"F3", 61},        {"F4", 62},       {"F5", 63},
    {"F6", 64},         {"F7", 65},   {"F8", 66},        {"F9", 67},       {"F10", 68},
    {"F12", 134},       {"Home", 71}, {"ArrowUp", 72},   {"PageUp", 73},   {"ArrowLeft", 75},
    {"ArrowRight", 77}, {"End", 79},  {"ArrowDown", 80}, {"PageDown", 81}, {"Insert", 82},
    {"Delete", 83},
}};

// Reloading, full screen and the developer tools stay the browser's.
constexpr std::array<std::string_view, 3> kBrowserKeys{"F5", "F11", "F12"};

template <size_t N>
const uint8_t* Find(const std::array<std::pair<std::string_view, uint8_t>, N>& table,
                    std::string_view name) {
  for (const auto& [entry, value] : table) {
    if (entry == name) return &value;
  }
  return nullptr;
}

int HeldIndex(std::string_view code) {
  for (size_t i = 0; i < kHeldKeys.size(); ++i) {
    if (kHeldKeys[i].first == code) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

WebKeyPress TranslateWebKeyDown(std::string_view code, std::string_view key) {
  for (const std::string_view browserKey : kBrowserKeys) {
    if (key == browserKey || code == browserKey) return WebKeyPress{false, Key::None()};
  }
  if (const uint8_t* c = Find(kControlCharacterKeys, key)) return {true, Key::Char(*c)};
  if (const uint8_t* scanCode = Find(kExtendedKeys, key)) return {true, Key::Extended(*scanCode)};
  // A printable character is one byte of ASCII; the queue holds nothing else (the game looks
  // for nothing beyond "="), so other characters type nothing.
  if (key.size() == 1) {
    const auto c = static_cast<unsigned char>(key[0]);
    if (c >= 32 && c < 127) return {true, Key::Char(c)};
  }
  return {true, Key::None()};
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
    if (held_[i]) bits |= kHeldKeys[i].second;
  }
  if ((locks_ & kWebScrollLock) != 0) bits |= kScrollLock;
  if ((locks_ & kWebNumLock) != 0) bits |= kNumLock;
  if ((locks_ & kWebCapsLock) != 0) bits |= kCapsLock;
  return bits;
}

}  // namespace rowfall
