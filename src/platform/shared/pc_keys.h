// src/platform/shared/ (headers only): the facts the window and the page share: the PC's
// keys, the pacing rule, the controller's mapping, the sound's gain, a text's lines. Includes
// machine/ alone.
//
// The keys of the PC's keyboard that the window and the page know, in one table: the name a
// player, a settings file or a message gives each key, what a press of it puts in the BIOS key
// queue when it types no character, the shift-state bits it sets while held, and which keys
// each platform keeps for itself (the game never sees those). Each platform adds only where it
// finds a key among its own events (key_translation.cpp for SDL, web_keys.cpp for the browser).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "machine/keyboard_bits.h"
#include "machine/machine.h"

namespace rowfall {

// What a platform does with a key it keeps for itself, once per press, never repeated.
enum class PlatformAction : uint8_t {
  kNone,  // the game's key
  kToggleFullScreen,
  kTogglePause,
  kToggleMute,
  kScreenshot,
  kShowScores,  // the window's table of best scores
  kBrowser,     // the page leaves it to the browser: reloading, its full screen, its tools
};

struct PcKey {
  std::string_view name;
  // What a press puts in the queue: a control character or the 0 and scan code of a key
  // without a character. None for the keys that type their character as text (letters,
  // Space), for modifiers alone, and for the keys both platforms keep.
  Key queued = Key::None();
  uint8_t heldBits = 0;  // the shift-state bits the key sets while held
  PlatformAction window = PlatformAction::kNone;
  PlatformAction page = PlatformAction::kNone;
};

// The game moves with Ctrl (left) and Alt (right) and fires with right Shift. On a modern
// keyboard these are awkward to hold together, so Left, Right and Space set the same bits.
inline constexpr std::array<PcKey, 37> kPcKeys{{
    {"Escape", Key::Char(kEscapeCode)},
    {"Enter", Key::Char(13)},
    {"Backspace", Key::Char(8)},
    {"Tab", Key::Char(9)},
    {"F1", Key::Extended(59)},
    {"F2", Key::Extended(60)},
    {"F3", Key::Extended(61)},
    {"F4", Key::Extended(62)},
    {"F5", Key::Extended(63), 0, PlatformAction::kNone, PlatformAction::kBrowser},
    {"F6", Key::Extended(64)},
    {"F7", Key::Extended(65)},
    {"F8", Key::Extended(66)},
    {"F9", Key::Extended(67)},
    {"F10", Key::Extended(68)},
    {"F11", Key::None(), 0, PlatformAction::kToggleFullScreen, PlatformAction::kBrowser},
    {"F12", Key::None(), 0, PlatformAction::kScreenshot, PlatformAction::kBrowser},
    {"Home", Key::Extended(71)},
    {"Up", Key::Extended(72)},
    {"PageUp", Key::Extended(73)},
    {"Left", Key::Extended(75), kCtrl},
    {"Right", Key::Extended(77), kAlt},
    {"End", Key::Extended(79)},
    {"Down", Key::Extended(80)},
    {"PageDown", Key::Extended(81)},
    {"Insert", Key::Extended(82)},
    {"Delete", Key::Extended(83)},
    {"Space", Key::None(), kShiftRight},
    {"RightShift", Key::None(), kShiftRight},
    {"LeftShift", Key::None(), kShiftLeft},
    {"LeftCtrl", Key::None(), kCtrl},
    {"RightCtrl", Key::None(), kCtrl},
    {"LeftAlt", Key::None(), kAlt},
    {"RightAlt", Key::None(), kAlt},
    // Letters type themselves; these are the ones the platforms keep, by their upper case.
    {"P", Key::None(), 0, PlatformAction::kTogglePause, PlatformAction::kTogglePause},
    {"M", Key::None(), 0, PlatformAction::kToggleMute, PlatformAction::kToggleMute},
    {"H", Key::None(), 0, PlatformAction::kShowScores, PlatformAction::kShowScores},
    {"Pause", Key::None(), 0, PlatformAction::kTogglePause, PlatformAction::kTogglePause},
}};

// Where the key of that name (exactly as written in the table) stands in it, or -1. An index
// rather than a pointer, so that a compile-time lookup compares no addresses (which GCC's
// sanitizers do not allow in a constant expression).
constexpr int PcKeyIndex(std::string_view name) {
  for (size_t i = 0; i < kPcKeys.size(); ++i) {
    if (kPcKeys[i].name == name) return static_cast<int>(i);
  }
  return -1;
}

// The key of that name, or nullptr.
constexpr const PcKey* FindPcKey(std::string_view name) {
  const int index = PcKeyIndex(name);
  return index < 0 ? nullptr : &kPcKeys[static_cast<size_t>(index)];
}

// For the platforms' own tables, which name their keys at compile time: a name not in the
// table does not compile.
consteval const PcKey& PcKeyNamed(std::string_view name) {
  const int index = PcKeyIndex(name);
  if (index < 0) throw std::logic_error("no such key");
  return kPcKeys[static_cast<size_t>(index)];
}

// The key a character types, for the keys the table names by their character (the letters,
// by their upper case); nullptr for the rest.
constexpr const PcKey* FindPcKeyTyping(char c) {
  const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  if (upper < 'A' || upper > 'Z') return nullptr;
  const char name[1] = {upper};
  return FindPcKey(std::string_view(name, 1));
}

}  // namespace rowfall
