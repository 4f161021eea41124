/*
 * Pins down the two ways SDL's keyboard reaches the game: held keys and lock flags become one byte
 * of shift state, and key presses become queued keys or actions of the window. Presses are shared
 * between two functions. TranslateKeyDown queues keys that need no text, and answers kByText for
 * printable ones, whose characters QueueCodesFromText then takes from SDL's text event. The two
 * must agree on who handles a key, or it would be queued twice or lost.
 */
#include "platform/sdl/input/key_translation.h"

#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <vector>

#include "case_name.h"
#include "machine/keyboard_bits.h"

namespace rowfall {
namespace {

// mods holds SDL's KMOD flags, of which just the three locks should reach the result.
struct HeldCase {
  const char* name;
  std::vector<SDL_Scancode> held;
  uint16_t mods;
  uint8_t expected;
};

class ShiftStateCases : public testing::TestWithParam<HeldCase> {};

TEST_P(ShiftStateCases, BitsFromHeldKeysAndLocks) {
  std::array<uint8_t, SDL_NUM_SCANCODES> state{};
  for (const SDL_Scancode code : GetParam().held) state[code] = 1;
  // Called without a map, so these cases test the default bindings.
  EXPECT_EQ(ShiftStateFromKeyboard(state, GetParam().mods), GetParam().expected);
}

// Several keys may share a bit, and bits from different keys are combined: right Shift, left Ctrl
// and the right arrow together give kShiftRight | kCtrl | kAlt.
INSTANTIATE_TEST_SUITE_P(
    Keys, ShiftStateCases,
    testing::Values(
        HeldCase{"Nothing", {}, 0, 0},
        HeldCase{"RightShiftFires", {SDL_SCANCODE_RSHIFT}, 0, kShiftRight},
        HeldCase{"LeftShiftIsItsOwnBit", {SDL_SCANCODE_LSHIFT}, 0, kShiftLeft},
        HeldCase{"LeftCtrl", {SDL_SCANCODE_LCTRL}, 0, kCtrl},
        HeldCase{"RightCtrl", {SDL_SCANCODE_RCTRL}, 0, kCtrl},
        HeldCase{"LeftAlt", {SDL_SCANCODE_LALT}, 0, kAlt},
        HeldCase{"RightAlt", {SDL_SCANCODE_RALT}, 0, kAlt},
        HeldCase{"LeftArrowActsAsCtrl", {SDL_SCANCODE_LEFT}, 0, kCtrl},
        HeldCase{"RightArrowActsAsAlt", {SDL_SCANCODE_RIGHT}, 0, kAlt},
        HeldCase{"SpaceActsAsRightShift", {SDL_SCANCODE_SPACE}, 0, kShiftRight},
        HeldCase{"MoveAndFireTogether",
                 {SDL_SCANCODE_RSHIFT, SDL_SCANCODE_LCTRL, SDL_SCANCODE_RIGHT},
                 0,
                 kShiftRight | kCtrl | kAlt},
        HeldCase{
            "BothShifts", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RSHIFT}, 0, kShiftRight | kShiftLeft},
        HeldCase{
            "OtherKeysSetNothing", {SDL_SCANCODE_A, SDL_SCANCODE_UP, SDL_SCANCODE_EQUALS}, 0, 0},
        HeldCase{"CapsLock", {}, KMOD_CAPS, kCapsLock}, HeldCase{"NumLock", {}, KMOD_NUM, kNumLock},
        HeldCase{"ScrollLock", {}, KMOD_SCROLL, kScrollLock},
        // The held bits come from the keys themselves, never from SDL's modifier flags,
        // which can lag behind a focus change.
        HeldCase{"ModifierFlagsAloneHoldNothing", {}, KMOD_RSHIFT | KMOD_LCTRL | KMOD_LALT, 0},
        HeldCase{"LocksWithKeys",
                 {SDL_SCANCODE_LALT},
                 KMOD_NUM | KMOD_CAPS,
                 kAlt | kNumLock | kCapsLock}),
    CaseName{});

// The state is indexed by scancode, so a lookup has to compare the index with the length first.
// Ten entries, though all set, end before the lowest default key, Space at scancode 44; reading on
// would run past the array. The locks come from the flags and survive an empty state.
TEST(ShiftState, ShortOrEmptyKeyboardStateReadsAsReleased) {
  const std::array<uint8_t, 10> tooShort{1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
  EXPECT_EQ(ShiftStateFromKeyboard(tooShort, 0), 0);
  EXPECT_EQ(ShiftStateFromKeyboard({}, KMOD_CAPS), kCapsLock);
}

// repeat is SDL's mark for a key-down sent because the key is still held, which matters for the
// window's own keys.
struct PressCase {
  const char* name;
  SDL_Keycode keycode;
  uint16_t mods;
  bool repeat;
  KeyPress expected;
};

using Kind = KeyPress::Kind;
// The expected result for a press that goes into the queue as the given key.
constexpr KeyPress Queue(Key key) {
  return KeyPress{Kind::kQueue, key};
}
// Nothing is queued at key-down; the character is left to the text event that follows.
constexpr KeyPress kByText{Kind::kByText};
// A default KeyPress stands for a press that is ignored.
constexpr KeyPress kNothing{};

class KeyDownCases : public testing::TestWithParam<PressCase> {};

TEST_P(KeyDownCases, Translates) {
  const KeyPress press = TranslateKeyDown(GetParam().keycode, GetParam().mods, GetParam().repeat);
  EXPECT_EQ(press.kind, GetParam().expected.kind);
  // Checked for the other kinds as well: their expected key is the default one, so a press that
  // queues nothing may not carry a stray key.
  EXPECT_EQ(press.key, GetParam().expected.key);
}

// Queued keys go on repeating while held, as Escape and Right show, but a repeat of F11, F12, P, M
// or H gives nothing, or holding it would flip its switch or act over and over. Modifiers do not
// turn P or H back into text. With Num Lock off, keypad 8 gives the same code as Up, 72, and the
// keypad period the same as Delete, 83.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyDownCases,
    testing::Values(
        // Control characters come from the key itself.
        PressCase{"Escape", SDLK_ESCAPE, 0, false, Queue(Key::Char(27))},
        PressCase{"EscapeRepeats", SDLK_ESCAPE, 0, true, Queue(Key::Char(27))},
        PressCase{"Enter", SDLK_RETURN, 0, false, Queue(Key::Char(13))},
        PressCase{"KeypadEnter", SDLK_KP_ENTER, 0, false, Queue(Key::Char(13))},
        PressCase{"Backspace", SDLK_BACKSPACE, 0, false, Queue(Key::Char(8))},
        PressCase{"Tab", SDLK_TAB, 0, false, Queue(Key::Char(9))},
        // Printable characters come from the text event, in the desktop's layout.
        PressCase{"Equals", SDLK_EQUALS, 0, false, kByText},
        PressCase{"Letter", SDLK_a, KMOD_LSHIFT, false, kByText},
        PressCase{"Digit", SDLK_7, 0, false, kByText},
        PressCase{"Space", SDLK_SPACE, 0, false, kByText},
        PressCase{"LayoutLetter", 0xE9, 0, false, kByText},
        // Keys without a character: 0 and the scan code.
        PressCase{"Up", SDLK_UP, 0, false, Queue(Key::Extended(72))},
        PressCase{"Down", SDLK_DOWN, 0, false, Queue(Key::Extended(80))},
        PressCase{"Left", SDLK_LEFT, 0, false, Queue(Key::Extended(75))},
        PressCase{"RightRepeats", SDLK_RIGHT, 0, true, Queue(Key::Extended(77))},
        PressCase{"F1", SDLK_F1, 0, false, Queue(Key::Extended(59))},
        PressCase{"F10", SDLK_F10, 0, false, Queue(Key::Extended(68))},
        PressCase{"Home", SDLK_HOME, 0, false, Queue(Key::Extended(71))},
        PressCase{"End", SDLK_END, 0, false, Queue(Key::Extended(79))},
        PressCase{"PageUp", SDLK_PAGEUP, 0, false, Queue(Key::Extended(73))},
        PressCase{"PageDown", SDLK_PAGEDOWN, 0, false, Queue(Key::Extended(81))},
        PressCase{"Insert", SDLK_INSERT, 0, false, Queue(Key::Extended(82))},
        PressCase{"Delete", SDLK_DELETE, 0, false, Queue(Key::Extended(83))},
        // The keypad types digits with Num Lock on and is a cursor pad with it off.
        PressCase{"KeypadDigitNumLock", SDLK_KP_8, KMOD_NUM, false, kByText},
        PressCase{"KeypadCursor", SDLK_KP_8, 0, false, Queue(Key::Extended(72))},
        PressCase{"KeypadDeleteKey", SDLK_KP_PERIOD, 0, false, Queue(Key::Extended(83))},
        PressCase{"KeypadMiddle", SDLK_KP_5, 0, false, kNothing},
        PressCase{"KeypadPlus", SDLK_KP_PLUS, 0, false, kByText},
        // The window's own keys, once per press; none of them enters the queue.
        PressCase{"F11", SDLK_F11, 0, false, KeyPress{Kind::kToggleFullScreen}},
        PressCase{"F11Repeat", SDLK_F11, 0, true, kNothing},
        PressCase{"P", SDLK_p, 0, false, KeyPress{Kind::kTogglePause}},
        PressCase{"ShiftP", SDLK_p, KMOD_LSHIFT | KMOD_CAPS, false, KeyPress{Kind::kTogglePause}},
        PressCase{"CtrlP", SDLK_p, KMOD_LCTRL, false, KeyPress{Kind::kTogglePause}},
        PressCase{"PRepeat", SDLK_p, 0, true, kNothing},
        PressCase{"Pause", SDLK_PAUSE, 0, false, KeyPress{Kind::kTogglePause}},
        PressCase{"M", SDLK_m, 0, false, KeyPress{Kind::kToggleMute}},
        PressCase{"MRepeat", SDLK_m, 0, true, kNothing},
        PressCase{"F12", SDLK_F12, 0, false, KeyPress{Kind::kScreenshot}},
        PressCase{"F12Repeat", SDLK_F12, 0, true, kNothing},
        PressCase{"H", SDLK_h, 0, false, KeyPress{Kind::kShowScores}},
        PressCase{"ShiftH", SDLK_h, KMOD_LSHIFT, false, KeyPress{Kind::kShowScores}},
        PressCase{"HRepeat", SDLK_h, 0, true, kNothing},
        // Modifiers and locks alone type nothing.
        PressCase{"LeftShift", SDLK_LSHIFT, 0, false, kNothing},
        PressCase{"RightShift", SDLK_RSHIFT, 0, true, kNothing},
        PressCase{"LeftCtrl", SDLK_LCTRL, 0, false, kNothing},
        PressCase{"RightCtrl", SDLK_RCTRL, 0, false, kNothing},
        PressCase{"LeftAlt", SDLK_LALT, 0, false, kNothing},
        PressCase{"AltGr", SDLK_MODE, 0, false, kNothing},
        PressCase{"Super", SDLK_LGUI, 0, false, kNothing},
        PressCase{"CapsLock", SDLK_CAPSLOCK, 0, false, kNothing},
        PressCase{"NumLock", SDLK_NUMLOCKCLEAR, 0, false, kNothing},
        PressCase{"ScrollLock", SDLK_SCROLLLOCK, 0, false, kNothing}),
    CaseName{});

// Has no name field; PrintTo below makes a case readable in the test output.
struct TextCase {
  const char* text;
  const char* expected;
};

// Printable ASCII as it is, every other byte as \xNN, so that each case has a one-line name.
std::string Shown(const char* text) {
  // The brackets make an empty text visible, as "[]".
  std::string out = "[";
  for (const char* p = text; *p != '\0'; ++p) {
    // Where char is signed, a byte such as 0xC3 would be negative, and so would the index taken
    // from its upper half.
    const auto byte = static_cast<unsigned char>(*p);
    if (byte >= 0x20 && byte < 0x7f) {
      out += *p;
    } else {
      constexpr char kDigits[] = "0123456789ABCDEF";
      out += "\\x";
      // The upper four bits come first: 0xC3 gives digit 12, "C", and then digit 3, "3".
      out += kDigits[byte >> 4];
      out += kDigits[byte & 15];
    }
  }
  return out + "]";
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// TextCase.
void PrintTo(const TextCase& c, std::ostream* os) {
  *os << Shown(c.text) << " queues " << Shown(c.expected);
}

class TextCases : public testing::TestWithParam<TextCase> {};

TEST_P(TextCases, PrintableAsciiOnly) {
  EXPECT_EQ(QueueCodesFromText(GetParam().text), GetParam().expected);
}

// A character beyond ASCII is dropped with all its bytes: the euro sign's three go and "ab"
// remains. That literal is split because "\xACb" would read the b as one more hex digit. "~",
// 0x7E, is the last character kept; 0x7F is dropped. P, M and H act at key-down but still send
// text, so they are taken out here in both cases and anywhere in the text: "xpmhy" queues "xy".
INSTANTIATE_TEST_SUITE_P(Texts, TextCases,
                         testing::Values(TextCase{"=", "="}, TextCase{" ", " "}, TextCase{"A", "A"},
                                         TextCase{"+~", "+~"}, TextCase{"\xC3\xA9", ""},  // e acute
                                         TextCase{"a\xE2\x82\xAC"
                                                  "b",
                                                  "ab"},  // a euro b
                                         TextCase{"\x7F\x1B", ""}, TextCase{"", ""},
                                         // The platform's letters.
                                         TextCase{"p", ""}, TextCase{"P", ""}, TextCase{"m", ""},
                                         TextCase{"M", ""}, TextCase{"h", ""}, TextCase{"H", ""},
                                         TextCase{"xpmhy", "xy"}));

}  // namespace
}  // namespace rowfall
