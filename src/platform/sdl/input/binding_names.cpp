/*
 * Checks the key and button names a player writes for a control and turns them into the program's
 * own spelling. Both parsers split the text into words, match each word without regard to case,
 * refuse those kept for other uses, and drop repeats. They return nullopt on success or a message
 * for the first bad word, and write the caller's list only once every word has passed. KeyNames
 * goes the other way and lists names that can be bound.
 */
#include "platform/sdl/input/binding_names.h"

#include <algorithm>

#include "platform/sdl/input/controller_mapping.h"
#include "platform/sdl/input/key_translation.h"
#include "platform/shared/pc_keys.h"
#include "replay/messages.h"

namespace rowfall {
namespace {

// KeyName hands out one-character views into these two, so they must stay constants with static
// storage; bindings keep such views.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view kDigits = "0123456789";

// Folds only ASCII A to Z, whatever the locale. The sizes are compared first because std::equal
// takes its length from `a` alone and would read past the end of a shorter `b`.
bool SameLetters(std::string_view a, std::string_view b) {
  const auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

// The key of the PC's table by its name in any case, or the one-character name of a letter or
// digit (which points into kLetters or kDigits); empty if there is none.
std::string_view KeyName(std::string_view given) {
  for (const PcKey& key : kPcKeys) {
    if (SameLetters(key.name, given)) return key.name;
  }
  if (given.size() == 1) {
    const char c = given[0];
    // Only letters are folded, since kLetters holds capitals: "a" becomes "A" and is found there,
    // while "7" stays as it is and is found in kDigits.
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (const size_t at = kLetters.find(upper); at != std::string_view::npos) {
      return kLetters.substr(at, 1);
    }
    if (const size_t at = kDigits.find(c); at != std::string_view::npos)
      return kDigits.substr(at, 1);
  }
  return {};
}

// Why a key cannot move or fire, or empty when it can.
std::string_view KeptFor(std::string_view name) {
  const PcKey* key = FindPcKey(name);
  // Tested by name and ahead of the null check, so Escape is refused whatever the key table says
  // about it.
  if (name == "Escape") return "quits the game";
  // A name without a table entry has no window action that could claim it, so it is free to bind.
  if (key == nullptr) return {};
  switch (key->window) {
    case PlatformAction::kToggleFullScreen:
      return "switches the full screen";
    case PlatformAction::kTogglePause:
      return "pauses the game";
    case PlatformAction::kToggleMute:
      return "turns the sound off and on";
    case PlatformAction::kScreenshot:
      return "saves a screenshot";
    case PlatformAction::kShowScores:
      return "shows the best scores";
    case PlatformAction::kNone:
    // A key with the browser's action can still be bound, the same as one with no action.
    case PlatformAction::kBrowser:
      break;
  }
  return {};
}

// The names in a list parted by blanks or commas.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  constexpr std::string_view kParts = " \t,";
  size_t at = 0;
  while ((at = text.find_first_not_of(kParts, at)) != std::string_view::npos) {
    // The last word has no separator after it, so npos is brought back to the text's size. For
    // "Left, A" the words are found at 0 to 4 and 6 to 7; runs of blanks and commas yield no empty
    // words.
    const size_t end = std::min(text.find_first_of(kParts, at), text.size());
    words.push_back(text.substr(at, end - at));
    at = end;
  }
  return words;
}

// A word as given, in quotes, the way every message shows what it echoes: control bytes as
// \xNN, a long word cut short with "…".
std::string Quote(std::string_view text) {
  return '\'' + replay::Printable(text, replay::kLongestQuotedWord) + '\'';
}

}  // namespace

std::optional<std::string> ParseKeyList(std::string_view text,
                                        std::vector<std::string_view>* keys) {
  std::vector<std::string_view> names;
  for (const std::string_view word : Words(text)) {
    const std::string_view name = KeyName(word);
    // A name can be in the table and still have no scancode that can be watched as held; such a
    // key is reported as unknown too.
    if (name.empty() || !HeldScancodeOf(name)) {
      std::string fault = "unknown key " + Quote(word);
      fault += " (keys are named as A, 1, Left, Space, LeftCtrl, RightShift, F1 or PageUp)";
      return fault;
    }
    if (const std::string_view why = KeptFor(name); !why.empty()) {
      std::string fault(name);
      fault.append(" ").append(why).append(" and cannot be bound");
      return fault;
    }
    // Compares the program's spelling and not the player's, so "a A" binds one key. The order
    // given is kept.
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  // Text that is empty or only separators is a fault, so a control cannot be left without a key
  // this way.
  if (names.empty()) return std::string("no key named");
  *keys = std::move(names);
  return std::nullopt;
}

std::optional<std::string> ParsePadList(std::string_view text,
                                        std::vector<std::string_view>* controls) {
  std::vector<std::string_view> names;
  for (const std::string_view word : Words(text)) {
    std::string_view name;
    for (const std::string_view known : PadControlNames()) {
      // Takes the known spelling instead of the player's, so the repeat check below sees "A" and
      // "a" as one button.
      if (SameLetters(known, word)) name = known;
    }
    // Asked before the unknown-name test, so a kept button that is not among the known names still
    // gets its reason instead of being called unknown.
    if (const std::string_view why = PadControlKeptFor(word); !why.empty()) {
      std::string fault(word);  // one of the few names kept, so printable as it is
      fault.append(" ").append(why).append(" and cannot be bound");
      return fault;
    }
    if (name.empty()) {
      std::string fault = "unknown controller button " + Quote(word) + " (known:";
      for (const std::string_view known : PadControlNames()) fault.append(" ").append(known);
      fault.append(")");
      return fault;
    }
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  }
  if (names.empty()) return std::string("no button named");
  *controls = std::move(names);
  return std::nullopt;
}

std::vector<std::string_view> KeyNames() {
  std::vector<std::string_view> names;
  for (const PcKey& key : kPcKeys) {
    // The same two tests that ParseKeyList applies, so a name from the table is listed only if it
    // would be accepted there.
    if (KeptFor(key.name).empty() && HeldScancodeOf(key.name)) names.push_back(key.name);
  }
  for (size_t i = 0; i < kLetters.size(); ++i) {
    const std::string_view letter = kLetters.substr(i, 1);
    // Letters are tested as well because a letter can have a window action, as M does for the
    // sound.
    if (KeptFor(letter).empty()) names.push_back(letter);
  }
  for (size_t i = 0; i < kDigits.size(); ++i) names.push_back(kDigits.substr(i, 1));
  return names;
}

}  // namespace rowfall
