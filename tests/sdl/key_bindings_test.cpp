/*
 * Follows a player's choice of keys and buttons from the words of a list to the shift-state bits
 * the game reads. The first suites call the two list parsers directly; the echo and settings tests
 * reach them through ParseCommandLine and ApplySettingsText. The remaining tests build KeyBindings
 * by hand and check what BoundKeys, KeyboardMapFor and PadShiftBits make of them. A recurring rule
 * is that a control without a list of its own keeps its defaults. The README test reads the source
 * tree at run time, under ROWFALL_SOURCE_DIR.
 */
#include "platform/sdl/input/key_bindings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "case_name.h"
#include "machine/keyboard_bits.h"
#include "platform/sdl/config/command_line.h"
#include "platform/sdl/config/settings.h"
#include "platform/sdl/input/binding_names.h"
#include "platform/sdl/input/controller_mapping.h"
#include "platform/sdl/input/key_translation.h"

namespace rowfall {
namespace {

using Names = std::vector<std::string_view>;

// Serves both the key and the pad suites. A good list yields at least one name, which leaves the
// empty list free to mean refusal. A refused case should give its fault text, because the default
// "" is found in any message and would check nothing.
struct ListCase {
  const char* name;
  const char* text;
  Names expected;  // empty: refused
  // A part of the fault's text, when refused.
  const char* fault = "";
};

class KeyListCases : public testing::TestWithParam<ListCase> {};

TEST_P(KeyListCases, NamesOrFault) {
  const ListCase& c = GetParam();
  // "untouched" is no key name, so it works both ways: still there after a refusal, it shows the
  // output was left alone; gone after a good list, it shows the output was replaced and not added
  // to.
  Names keys{"untouched"};
  const std::optional<std::string> fault = ParseKeyList(c.text, &keys);
  if (c.expected.empty()) {
    // An assertion that stops the test, because the next line dereferences the fault.
    ASSERT_TRUE(fault.has_value());
    EXPECT_NE(fault->find(c.fault), std::string::npos) << *fault;
    EXPECT_EQ(keys, Names{"untouched"});
  } else {
    // The streamed *fault is evaluated only when the expectation fails, which is just when there
    // is a fault to read.
    EXPECT_FALSE(fault.has_value()) << *fault;
    EXPECT_EQ(keys, c.expected);
  }
}

// Names match in any case and come back in their one proper spelling, in the order typed: "
// leftctrl, Space\tLEFT " gives LeftCtrl, Space, Left. Repeats are dropped after that matching, so
// "A a A" leaves a single A.
INSTANTIATE_TEST_SUITE_P(
    Good, KeyListCases,
    testing::Values(
        ListCase{"OneLetter", "a", {"A"}},
        ListCase{"BlanksAndCommas", " leftctrl, Space\tLEFT ", {"LeftCtrl", "Space", "Left"}},
        ListCase{"DigitsAndFunctionKeys", "1 0 F1 F10", {"1", "0", "F1", "F10"}},
        ListCase{"ARepeatCountsOnce", "A a A", {"A"}},
        ListCase{"KeysThatTypeAControlCode", "Enter Tab", {"Enter", "Tab"}}),
    CaseName{});

// One bad word refuses the whole list: "A Jump" does not bind A. Keys the window keeps for itself
// get a message saying what they do, under their proper spelling even when typed otherwise, as
// "f12" shows.
INSTANTIATE_TEST_SUITE_P(
    Refused, KeyListCases,
    testing::Values(ListCase{"Nothing", " , ", {}, "no key named"},
                    ListCase{"UnknownName", "A Jump", {}, "unknown key 'Jump'"},
                    ListCase{"TwoLetters", "AB", {}, "unknown key 'AB'"},
                    ListCase{"ACharacterNotAName", "=", {}, "unknown key '='"},
                    ListCase{"PausesLetter", "A p", {}, "P pauses the game"},
                    ListCase{"PauseKey", "Pause", {}, "Pause pauses the game"},
                    ListCase{"MutesLetter", "m", {}, "M turns the sound off"},
                    ListCase{"ScoresLetter", "h", {}, "H shows the best scores"},
                    ListCase{"FullScreenKey", "F11", {}, "F11 switches the full screen"},
                    ListCase{"ScreenshotKey", "f12", {}, "F12 saves a screenshot"},
                    ListCase{"Escape", "escape", {}, "Escape quits the game"}),
    CaseName{});

class PadListCases : public testing::TestWithParam<ListCase> {};

TEST_P(PadListCases, NamesOrFault) {
  const ListCase& c = GetParam();
  // Starts empty, without a marker as in the key test, so a refusal is judged here by its message
  // alone.
  Names controls;
  const std::optional<std::string> fault = ParsePadList(c.text, &controls);
  if (c.expected.empty()) {
    ASSERT_TRUE(fault.has_value());
    EXPECT_NE(fault->find(c.fault), std::string::npos) << *fault;
  } else {
    EXPECT_FALSE(fault.has_value()) << *fault;
    EXPECT_EQ(controls, c.expected);
  }
}

// Pad names come back in lower case, so "RightTrigger" is stored as "righttrigger". Start, back
// and guide have their own refusals, apart from the one for unknown names.
INSTANTIATE_TEST_SUITE_P(
    Pads, PadListCases,
    testing::Values(ListCase{"Buttons", "B, x", {"b", "x"}},
                    ListCase{
                        "StickAndTrigger", "stick-up RightTrigger", {"stick-up", "righttrigger"}},
                    ListCase{"Unknown", "a jump", {}, "unknown controller button 'jump'"},
                    ListCase{"StartStartsAGame", "start", {}, "start starts a game"},
                    ListCase{"BackQuits", "a back", {}, "back quits the game"},
                    ListCase{"GuideIsTheSystems", "guide", {}, "guide belongs to the system"},
                    ListCase{"Nothing", "", {}, "no button named"}),
    CaseName{});

TEST(KeyBindings, EveryNameParsesAndNoneOfTheWindowsKeysIsAmongThem) {
  const Names names = KeyNames();
  for (const std::string_view name : names) {
    Names keys;
    EXPECT_FALSE(ParseKeyList(name, &keys).has_value()) << name;
    EXPECT_EQ(keys, Names{name});
    // A name that parsed but had no scancode could be bound and still give the held-key lookup
    // nothing to watch.
    EXPECT_TRUE(HeldScancodeOf(name).has_value()) << name;
  }
  // Checked apart from the loop above: if the parser came to accept one of these, the loop would
  // pass with it in the list, and this check would still fail.
  for (const std::string_view kept : {"P", "M", "H", "Pause", "F11", "F12", "Escape"}) {
    EXPECT_EQ(std::find(names.begin(), names.end(), kept), names.end()) << kept;
  }
  for (const std::string_view name : PadControlNames()) {
    Names controls;
    EXPECT_FALSE(ParsePadList(name, &controls).has_value()) << name;
  }
}

// A name that is no key is echoed in the message as every echo is: control bytes as \xNN
// (never raw, where they could retitle or clear the terminal), a long word cut with "…";
// from the command line and from the settings file alike.
struct EchoCase {
  const char* name;
  // Written without dashes, so that the same text serves as an option and as the name on a
  // settings line.
  const char* setting;
  std::string value;
  const char* shown;  // the word as the message quotes it
};

class BindingEchoCases : public testing::TestWithParam<EchoCase> {};

TEST_P(BindingEchoCases, EscapedAndCutInBothPlaces) {
  const EchoCase& c = GetParam();
  const std::string option = std::string("--") + c.setting + "=" + c.value;
  // Holds a pointer into option, which therefore has to outlive the parse.
  const std::vector<const char*> arguments{option.c_str()};
  const CommandLine line = ParseCommandLine(arguments);
  ASSERT_EQ(line.action, CommandAction::kMisuse);
  Settings settings;
  // The value must hold no newline, or it would spill onto a second settings line and upset the
  // count of one warning.
  const std::vector<std::string> warnings =
      ApplySettingsText(settings, std::string(c.setting) + " = " + c.value + "\n", "rowfall.conf");
  ASSERT_EQ(warnings.size(), 1u);
  for (const std::string& message : {line.error, warnings[0]}) {
    EXPECT_NE(message.find(c.shown), std::string::npos) << message;
    // The cast is needed where char is signed: the UTF-8 bytes of "…" would be negative there,
    // compare below 0x20 and be taken for control bytes.
    EXPECT_EQ(
        std::find_if(message.begin(), message.end(),
                     [](char b) { return static_cast<unsigned char>(b) < 0x20 || b == 0x7f; }),
        message.end())
        << message;
    // With values of 60000 characters, this bound shows that no other part of the message, such as
    // the quoted setting, repeats the value in full.
    EXPECT_LT(message.size(), 400u) << message;
  }
}

// The expected text includes both quote marks, so it fixes where a long word is cut as well as how
// bytes are escaped. Two values open with a good name, Space and dpright, to show that just the
// faulty word is quoted.
INSTANTIATE_TEST_SUITE_P(
    Echoes, BindingEchoCases,
    testing::Values(
        EchoCase{"TitleChangeInAKey", "key-left", "\x1b]0;pwned\aX",
                 "unknown key '\\x1b]0;pwned\\x07X'"},
        EchoCase{"LongKeyName", "key-fire", "Space " + std::string(60000, 'q'),
                 "unknown key 'qqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqqq\u2026'"},
        EchoCase{"ControlBytesInAButton", "pad-right", "dpright \x1b[2J",
                 "unknown controller button '\\x1b[2J'"},
        EchoCase{"LongButtonName", "pad-fire", std::string(60000, 'b'),
                 "unknown controller button 'bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\u2026'"}),
    CaseName{});

struct BoundCase {
  const char* name;
  KeyBindings bindings;
  std::array<Names, 3> keys;  // left, right, fire
};

class BoundKeysCases : public testing::TestWithParam<BoundCase> {};

TEST_P(BoundKeysCases, EachControlsKeys) {
  // The expected lists are indexed by the control's numeric value, so their order has to follow
  // GameControl: left 0, right 1, fire 2. The streamed number tells which control failed.
  for (const GameControl control : kGameControls) {
    EXPECT_EQ(BoundKeys(GetParam().bindings, control),
              GetParam().keys[static_cast<size_t>(control)])
        << static_cast<int>(control);
  }
}

// std::nullopt means that nothing was chosen and the defaults stand. The arguments go in the order
// left, right, fire.
KeyBindings Keys(std::optional<Names> left, std::optional<Names> right, std::optional<Names> fire) {
  KeyBindings b;
  b.keys = {std::move(left), std::move(right), std::move(fire)};
  return b;
}

// A chosen list replaces the control's defaults and is not added to them: A for left drops
// LeftCtrl, RightCtrl and Left. In the moved-key case left loses Left but keeps its two Ctrl keys,
// while fire gives up RightShift and Space for Left and Up.
INSTANTIATE_TEST_SUITE_P(
    Bindings, BoundKeysCases,
    testing::Values(BoundCase{"Defaults",
                              {},
                              {Names{"LeftCtrl", "RightCtrl", "Left"},
                               Names{"LeftAlt", "RightAlt", "Right"},
                               Names{"RightShift", "Space"}}},
                    BoundCase{"ChosenForOneControl",
                              Keys(Names{"A"}, std::nullopt, std::nullopt),
                              {Names{"A"}, Names{"LeftAlt", "RightAlt", "Right"},
                               Names{"RightShift", "Space"}}},
                    // A default key given to another control does only that.
                    BoundCase{"ADefaultKeyMovedToAnotherControl",
                              Keys(std::nullopt, std::nullopt, Names{"Left", "Up"}),
                              {Names{"LeftCtrl", "RightCtrl"},
                               Names{"LeftAlt", "RightAlt", "Right"}, Names{"Left", "Up"}}},
                    BoundCase{"EveryControlChosen",
                              Keys(Names{"A"}, Names{"D"}, Names{"W", "Space"}),
                              {Names{"A"}, Names{"D"}, Names{"W", "Space"}}}),
    CaseName{});

// What the game sees with keys chosen: the same three bits, from the keys bound only.
TEST(KeyBindings, HeldKeysSetTheControlsBitsFromTheBindingsOnly) {
  // Left is by default a key for moving left; binding it to fire shows that a key changes its bit
  // with its control.
  const KeyboardMap map = KeyboardMapFor(Keys(Names{"A"}, Names{"D"}, Names{"Left"}));
  const auto bits = [&map](std::initializer_list<SDL_Scancode> held) {
    // A fresh, zeroed state for each call, so no key stays held from one check to the next.
    std::array<uint8_t, SDL_NUM_SCANCODES> state{};
    for (const SDL_Scancode code : held) state[code] = 1;
    return ShiftStateFromKeyboard(state, 0, map);
  };
  EXPECT_EQ(bits({SDL_SCANCODE_A}), kCtrl);
  EXPECT_EQ(bits({SDL_SCANCODE_D}), kAlt);
  EXPECT_EQ(bits({SDL_SCANCODE_LEFT}), kShiftRight) << "Left now fires, and only fires";
  EXPECT_EQ(bits({SDL_SCANCODE_LCTRL, SDL_SCANCODE_RALT, SDL_SCANCODE_SPACE, SDL_SCANCODE_RIGHT}),
            0)
      << "the keys the bindings replaced do nothing";
  EXPECT_EQ(bits({SDL_SCANCODE_LSHIFT}), kShiftLeft) << "left Shift keeps the PC's own bit";
  // With no key state at all, the lock bit still comes through from the modifier flags.
  EXPECT_EQ(ShiftStateSeen(false, {}, KMOD_NUM, 0, map), kNumLock);
}

TEST(KeyBindings, ControllerButtonsBoundMoveAndFire) {
  KeyBindings b;
  b.pad = {Names{"lefttrigger", "x"}, std::nullopt, Names{"b"}};
  // otherButtons is a mask in which SDL button n is bit n.
  const auto bit = [](SDL_GameControllerButton button) { return uint32_t{1} << button; };
  EXPECT_EQ(PadShiftBits({.otherButtons = bit(SDL_CONTROLLER_BUTTON_B)}, b), kShiftRight);
  // The A button can arrive as the south field or as its bit in otherButtons; both have to stop
  // firing once b is chosen.
  EXPECT_EQ(PadShiftBits({.south = true}, b), 0) << "A fires no more";
  EXPECT_EQ(PadShiftBits({.otherButtons = bit(SDL_CONTROLLER_BUTTON_A)}, b), 0);
  // A trigger counts as pressed strictly above the dead zone: kStickDeadZone + 1 sets the bit,
  // kStickDeadZone itself does not.
  EXPECT_EQ(PadShiftBits({.leftTrigger = kStickDeadZone + 1}, b), kCtrl);
  EXPECT_EQ(PadShiftBits({.leftTrigger = kStickDeadZone}, b), 0);
  EXPECT_EQ(PadShiftBits({.otherButtons = bit(SDL_CONTROLLER_BUTTON_X)}, b), kCtrl);
  EXPECT_EQ(PadShiftBits({.dpadLeft = true}, b), 0) << "the d-pad left is not bound any more";
  EXPECT_EQ(PadShiftBits({.leftStickX = 32767}, b), kAlt) << "right keeps its defaults";
  // The d-pad also works through the button mask, not just through its own field.
  EXPECT_EQ(PadShiftBits({.otherButtons = bit(SDL_CONTROLLER_BUTTON_DPAD_RIGHT)}, b), kAlt);
}

// The settings file and the command line take the same lists, and refuse the same keys.
TEST(KeyBindings, SettingsFileAndCommandLine) {
  Settings s;
  const std::vector<std::string> warnings = ApplySettingsText(
      s, "key-left = A, Left\nkey-fire = Space P\npad-fire = b\nkey-right = Jump\n", "conf");
  // Lines stand or fall separately: the second and fourth are refused, yet the first and third
  // take effect. The assertion protects the two indexed reads below.
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0],
            "conf:2: key-fire = Space P: P pauses the game and cannot be bound; line ignored");
  EXPECT_NE(warnings[1].find("conf:4: key-right = Jump: unknown key 'Jump'"), std::string::npos)
      << warnings[1];
  EXPECT_EQ(BoundKeys(s.bindings, GameControl::kLeft), (Names{"A", "Left"}));
  // "Space P" was refused whole, so fire has its two defaults and not Space alone.
  EXPECT_EQ(BoundKeys(s.bindings, GameControl::kFire), (Names{"RightShift", "Space"}));
  EXPECT_EQ(BoundKeys(s.bindings, GameControl::kRight), (Names{"LeftAlt", "RightAlt", "Right"}));
  EXPECT_EQ(BoundPadControls(s.bindings, GameControl::kFire), (Names{"b"}));
}

// The README's sample of key choices, as a reader would copy it.
TEST(KeyBindings, TheReadmesSampleParses) {
  std::ifstream file(std::string(ROWFALL_SOURCE_DIR) + "/README.md");
  // The extra parentheses around the first iterator keep this from being parsed as the declaration
  // of a function. An unreadable README gives an empty string, which the first assertion below
  // reports.
  const std::string readme((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
  // Has to match the README to the letter, up to the newline after the quoted EOF.
  const std::string start = "cat >> ~/.config/rowfall/rowfall.conf <<'EOF'\n";
  const size_t from = readme.find(start);
  ASSERT_NE(from, std::string::npos);
  const size_t to = readme.find("\nEOF\n", from);
  ASSERT_NE(to, std::string::npos);
  Settings s;
  EXPECT_TRUE(
      ApplySettingsText(s, readme.substr(from + start.size(), to - from - start.size()), "README")
          .empty());
  // Without this, a sample holding nothing but comments would pass, as it raises no warnings
  // either.
  EXPECT_NE(s, Settings{});
}

}  // namespace
}  // namespace rowfall
