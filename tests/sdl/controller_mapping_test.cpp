/*
 * Checks how a game controller stands in for the keyboard. Controls that are held, for moving and
 * firing, become shift-key bits through PadShiftBits, while a button that types becomes a Key
 * through PadButtonKey. The first table also runs through DefaultPadShiftBits wherever it can
 * express the pad's state, which keeps the two mappings equal.
 */
#include "platform/sdl/input/controller_mapping.h"

#include <gtest/gtest.h>

#include "case_name.h"
#include "machine/keyboard_bits.h"

namespace rowfall {
namespace {

struct PadCase {
  const char* name;
  // Cases name only the controls in use; the rest stay at rest.
  PadState pad;
  uint8_t expected;
};

class PadCases : public testing::TestWithParam<PadCase> {};

TEST_P(PadCases, HeldBits) {
  EXPECT_EQ(PadShiftBits(GetParam().pad), GetParam().expected);
  // The page's controller (the browser's standard gamepad) knows only the default mapping,
  // which must be the window's.
  const PadState& p = GetParam().pad;
  // DefaultPadShiftBits takes four inputs, so a state using any other control cannot be put to it.
  if (p.otherButtons == 0 && p.leftStickY == 0 && p.leftTrigger == 0 && p.rightTrigger == 0) {
    EXPECT_EQ(DefaultPadShiftBits({p.dpadLeft, p.dpadRight, p.south, p.leftStickX}),
              GetParam().expected);
  }
}

// The edge of the dead zone still counts as rest, and one step beyond it moves. Full left is
// -32768, whose negation does not fit 16 bits, so it is tried as well as 32767.
INSTANTIATE_TEST_SUITE_P(
    Pads, PadCases,
    testing::Values(PadCase{"AtRest", {}, 0},
                    PadCase{"DpadLeftMovesLeft", {.dpadLeft = true}, kCtrl},
                    PadCase{"DpadRightMovesRight", {.dpadRight = true}, kAlt},
                    PadCase{"SouthButtonFires", {.south = true}, kShiftRight},
                    PadCase{"StickFullLeft", {.leftStickX = -32768}, kCtrl},
                    PadCase{"StickFullRight", {.leftStickX = 32767}, kAlt},
                    PadCase{"StickDriftIgnored", {.leftStickX = 3000}, 0},
                    PadCase{"StickAtDeadZoneEdge", {.leftStickX = kStickDeadZone}, 0},
                    PadCase{"StickJustPastDeadZone", {.leftStickX = kStickDeadZone + 1}, kAlt},
                    PadCase{
                        "StickJustPastDeadZoneLeft", {.leftStickX = -kStickDeadZone - 1}, kCtrl},
                    PadCase{"MoveAndFire", {.dpadLeft = true, .south = true}, kCtrl | kShiftRight}),
    CaseName{});

struct ButtonCase {
  const char* name;
  SDL_GameControllerButton button;
  Key expected;
};

class ButtonCases : public testing::TestWithParam<ButtonCase> {};

TEST_P(ButtonCases, TypedKey) {
  EXPECT_EQ(PadButtonKey(GetParam().button), GetParam().expected);
}

// The fire button and the D-pad type nothing because they act as held bits instead.
INSTANTIATE_TEST_SUITE_P(
    Buttons, ButtonCases,
    testing::Values(ButtonCase{"StartTypesSpace", SDL_CONTROLLER_BUTTON_START, Key::Char(32)},
                    ButtonCase{"BackIsEscape", SDL_CONTROLLER_BUTTON_BACK, Key::Char(27)},
                    ButtonCase{"FireTypesNothing", SDL_CONTROLLER_BUTTON_A, Key::None()},
                    ButtonCase{"DpadTypesNothing", SDL_CONTROLLER_BUTTON_DPAD_LEFT, Key::None()},
                    ButtonCase{"GuideTypesNothing", SDL_CONTROLLER_BUTTON_GUIDE, Key::None()}),
    CaseName{});

}  // namespace
}  // namespace rowfall
