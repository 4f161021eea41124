// The input's event handling, fed with made-up SDL events: no window or device is needed.
#include "platform/sdl/input/sdl_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "case_name.h"
#include "machine/keyboard_bits.h"
#include "platform/sdl/input/key_queue.h"
#include "sdl_events.h"

namespace rowfall {
namespace {

// Takes keys, oldest first, until a read gives none, which also leaves nothing behind for a later
// check.
std::vector<Key> Drain(SdlInput& input) {
  std::vector<Key> keys;
  for (Key key = input.PollKey(); !key.IsNone(); key = input.PollKey()) keys.push_back(key);
  return keys;
}

// queued is the whole content expected afterwards, so a key entered twice fails just as a missing
// one does.
struct PressCase {
  const char* name;
  std::vector<SDL_Event> events;  // as SDL delivers them for one press
  std::vector<Key> queued;
};

class OnePress : public testing::TestWithParam<PressCase> {};

TEST_P(OnePress, EntersTheQueueExactlyOnce) {
  SdlInput input;
  for (const SDL_Event& event : GetParam().events) {
    // kNothing says that the press asks nothing of the window; what it means to the game is seen
    // only in the queue.
    EXPECT_EQ(input.HandleEvent(event), KeyPress::Kind::kNothing);
  }
  EXPECT_EQ(Drain(input), GetParam().queued);
}

INSTANTIATE_TEST_SUITE_P(
    Presses, OnePress,
    testing::Values(
        PressCase{"Equals",
                  {KeyDownEvent(SDLK_EQUALS), TextEvent("="), KeyUpEvent(SDLK_EQUALS)},
                  {Key::Char(61)}},
        PressCase{"Space",
                  {KeyDownEvent(SDLK_SPACE), TextEvent(" "), KeyUpEvent(SDLK_SPACE)},
                  {Key::Char(32)}},
        PressCase{
            "ShiftedLetter",
            {KeyDownEvent(SDLK_RSHIFT), KeyDownEvent(SDLK_a), TextEvent("A"), KeyUpEvent(SDLK_a)},
            {Key::Char('A')}},
        PressCase{"Escape", {KeyDownEvent(SDLK_ESCAPE), KeyUpEvent(SDLK_ESCAPE)}, {Key::Char(27)}},
        PressCase{
            "ArrowKey", {KeyDownEvent(SDLK_LEFT), KeyUpEvent(SDLK_LEFT)}, {Key::Extended(75)}},
        PressCase{
            "ModifiersAlone",
            {KeyDownEvent(SDLK_LCTRL), KeyDownEvent(SDLK_LALT), KeyDownEvent(SDLK_RSHIFT, true)},
            {}},
        PressCase{"AutoRepeat",
                  {KeyDownEvent(SDLK_UP), KeyDownEvent(SDLK_UP, true), KeyDownEvent(SDLK_UP, true)},
                  {Key::Extended(72), Key::Extended(72), Key::Extended(72)}},
        PressCase{"StartButton", {ButtonEvent(SDL_CONTROLLER_BUTTON_START)}, {Key::Char(32)}},
        PressCase{"BackButton", {ButtonEvent(SDL_CONTROLLER_BUTTON_BACK)}, {Key::Char(27)}},
        PressCase{"FireButtonTypesNothing", {ButtonEvent(SDL_CONTROLLER_BUTTON_A)}, {}}),
    CaseName{});

// A press that asks something of the window. The repeats matter: a held key that toggled each time
// would flip full screen or the pause back and forth.
struct PlatformKeyCase {
  const char* name;
  std::vector<SDL_Event> events;  // as SDL delivers them for one press and its auto-repeat
  KeyPress::Kind kind;
};

class PlatformKeys : public testing::TestWithParam<PlatformKeyCase> {};

TEST_P(PlatformKeys, GoToTheWindowOncePerPressAndNeverToTheGame) {
  SdlInput input;
  int asked = 0;
  for (const SDL_Event& event : GetParam().events) {
    const KeyPress::Kind kind = input.HandleEvent(event);
    // Only the first key-down may return a kind; repeats, text and key-ups must give kNothing, or
    // asked passes 1.
    if (kind != KeyPress::Kind::kNothing) {
      EXPECT_EQ(kind, GetParam().kind);
      ++asked;
    }
  }
  EXPECT_EQ(asked, 1);
  // So none of them starts a game from the attract screen.
  EXPECT_TRUE(Drain(input).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, PlatformKeys,
    testing::Values(PlatformKeyCase{"F11",
                                    {KeyDownEvent(SDLK_F11), KeyDownEvent(SDLK_F11, true),
                                     KeyUpEvent(SDLK_F11)},
                                    KeyPress::Kind::kToggleFullScreen},
                    PlatformKeyCase{
                        "P",
                        {KeyDownEvent(SDLK_p), TextEvent("p"), KeyDownEvent(SDLK_p, true),
                         TextEvent("p"), KeyUpEvent(SDLK_p)},
                        KeyPress::Kind::kTogglePause},
                    PlatformKeyCase{"ShiftedP",
                                    {KeyDownEvent(SDLK_LSHIFT), KeyDownEvent(SDLK_p),
                                     TextEvent("P"), KeyUpEvent(SDLK_p)},
                                    KeyPress::Kind::kTogglePause},
                    PlatformKeyCase{"Pause",
                                    {KeyDownEvent(SDLK_PAUSE), KeyUpEvent(SDLK_PAUSE)},
                                    KeyPress::Kind::kTogglePause},
                    PlatformKeyCase{"M",
                                    {KeyDownEvent(SDLK_m), TextEvent("m"), KeyUpEvent(SDLK_m)},
                                    KeyPress::Kind::kToggleMute},
                    PlatformKeyCase{"F12",
                                    {KeyDownEvent(SDLK_F12), KeyDownEvent(SDLK_F12, true),
                                     KeyUpEvent(SDLK_F12)},
                                    KeyPress::Kind::kScreenshot}),
    CaseName{});

TEST(SdlInput, WhilePausedNothingIsTypedAndEscapeAsksToQuit) {
  SdlInput input;
  input.SetPaused(true);
  for (const SDL_Event& event :
       {KeyDownEvent(SDLK_SPACE), TextEvent(" "), KeyDownEvent(SDLK_EQUALS), TextEvent("="),
        KeyDownEvent(SDLK_LEFT), ButtonEvent(SDL_CONTROLLER_BUTTON_START)}) {
    input.HandleEvent(event);
  }
  EXPECT_FALSE(input.QuitRequested());
  input.SetPaused(false);
  EXPECT_TRUE(Drain(input).empty()) << "no key typed in the pause is left for the game";

  input.SetPaused(true);
  input.HandleEvent(KeyDownEvent(SDLK_ESCAPE));
  EXPECT_TRUE(input.QuitRequested());
  input.SetPaused(false);
  EXPECT_TRUE(input.PollKey().IsChar(kEscapeCode)) << "the game leaves by its own exit";
}

TEST(SdlInput, FollowsTheFocus) {
  SdlInput input;
  EXPECT_TRUE(input.Focused());
  input.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_FALSE(input.Focused());
  input.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_TRUE(input.Focused());
}

TEST(ShiftStateSeen, KeysAndButtonsHeldAreLetGoWhenTheFocusGoes) {
  // Laid out like SDL's keyboard state: one byte for each scancode, not 0 while the key is down.
  std::vector<uint8_t> held(SDL_NUM_SCANCODES, 0);
  held[SDL_SCANCODE_LEFT] = 1;
  held[SDL_SCANCODE_SPACE] = 1;
  constexpr uint8_t kPadFire = 0x01;
  const uint8_t focused = ShiftStateSeen(true, held, KMOD_NUM, kPadFire);
  // The low four bits are the held keys. The left arrow gives 0x04 and fire gives 0x01, so 0x05 is
  // expected; Space and the pad's fire together still set a single bit.
  EXPECT_EQ(focused & 0x0F, 0x04 | 0x01) << "Ctrl (left) and right Shift (fire)";
  EXPECT_EQ(focused & 0x20, 0x20) << "Num Lock";
  // The pad's bits come in apart from the keyboard's, yet they are dropped as well when the focus
  // is gone.
  const uint8_t away = ShiftStateSeen(false, held, KMOD_NUM, kPadFire);
  EXPECT_EQ(away & 0x0F, 0) << "nothing held for the game";
  EXPECT_EQ(away & 0x20, 0x20) << "the locks stay as they are";
}

// The event is one of the ways in which SDL reports that the user wants to leave.
struct QuitCase {
  const char* name;
  SDL_Event event;
};

class QuitRequests : public testing::TestWithParam<QuitCase> {};

TEST_P(QuitRequests, BecomeAnEscapeThatSurvivesAFlush) {
  SdlInput input;
  input.HandleEvent(TextEvent("x"));
  SDL_Event event = GetParam().event;
  input.HandleEvent(event);
  EXPECT_TRUE(input.QuitRequested());
  // The attract loop empties the queue before it reads its key: the flush ends, and the
  // next read still finds Escape.
  int flushed = 0;
  while (!input.PollKey().IsNone()) ASSERT_LT(++flushed, 100);
  EXPECT_TRUE(input.PollKey().IsChar(kEscapeCode));
  // Keys typed afterwards do not get in its way.
  input.HandleEvent(TextEvent("y"));
  EXPECT_TRUE(input.PollKey().IsNone());
  EXPECT_TRUE(input.PollKey().IsChar(kEscapeCode));
}

SDL_Event QuitEvent() {
  SDL_Event event{};
  event.type = SDL_QUIT;
  return event;
}

INSTANTIATE_TEST_SUITE_P(
    Requests, QuitRequests,
    testing::Values(QuitCase{"WindowClosed", WindowEvent(SDL_WINDOWEVENT_CLOSE)},
                    QuitCase{"QuitEvent", QuitEvent()},
                    // Typed in play: a quit at once too, so the window
                    // can go, and the end of a game that empties the
                    // queue cannot lose it.
                    QuitCase{"EscapeKey", KeyDownEvent(SDLK_ESCAPE)},
                    QuitCase{"BackButton", ButtonEvent(SDL_CONTROLLER_BUTTON_BACK)}),
    CaseName{});

// Keys held as the window loses its focus are let go: their key-up goes to the other window,
// so without this the cannon would keep moving and firing. The lock keys' state stays.
TEST(SdlInput, HeldKeysAreReleasedWhileTheWindowHasNoFocus) {
  // SDL keeps the keyboard's state in one array, which its video driver writes; with no
  // window in this test, the test writes it.
  int count = 0;
  auto* held = const_cast<uint8_t*>(SDL_GetKeyboardState(&count));
  ASSERT_GT(count, SDL_SCANCODE_RSHIFT);
  const SDL_Keymod mods = SDL_GetModState();
  held[SDL_SCANCODE_RSHIFT] = held[SDL_SCANCODE_LEFT] = 1;
  SDL_SetModState(KMOD_CAPS);
  SdlInput input;
  EXPECT_EQ(input.ShiftState(), kShiftRight | kCtrl | kCapsLock);
  input.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
  EXPECT_EQ(input.ShiftState(), kCapsLock);
  input.HandleEvent(WindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
  EXPECT_EQ(input.ShiftState(), kShiftRight | kCtrl | kCapsLock);
  held[SDL_SCANCODE_RSHIFT] = held[SDL_SCANCODE_LEFT] = 0;
  SDL_SetModState(mods);
}

TEST(KeyQueue, HoldsFifteenKeysInOrderAndDropsTheRest) {
  KeyQueue queue;
  for (int i = 0; i < 20; ++i) {
    // Push tells whether the key was taken. A full queue refuses the new key and keeps the old
    // ones, so 'a' to 'o' stay and the last five are lost.
    EXPECT_EQ(queue.Push(Key::Char(static_cast<uint8_t>('a' + i))), i < 15) << i;
  }
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(queue.Pop().IsChar(static_cast<uint8_t>('a' + i)));
  EXPECT_TRUE(queue.Pop().IsNone());
  // Wrapping round the ring keeps the order.
  for (int round = 0; round < 3; ++round) {
    // No more than ten keys wait at a time, so none is refused, while 30 in all pass through a
    // queue that holds 15.
    for (int i = 0; i < 10; ++i) queue.Push(Key::Extended(static_cast<uint8_t>(i)));
    for (int i = 0; i < 10; ++i) EXPECT_EQ(queue.Pop(), Key::Extended(static_cast<uint8_t>(i)));
  }
}

}  // namespace
}  // namespace rowfall
