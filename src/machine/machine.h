// src/machine/ (in rowfall_core): the machine interfaces and the machine's facts (refresh rate,
// DAC, keyboard bits, time of day, random numbers, the arithmetic of the rules). Includes
// nothing of src/: every other folder stands on it.
//
// The machine the game runs on, as the game sees it: a VGA card in its 320 x 200 256-colour
// mode, the BIOS keyboard flags and key queue, the DOS clock and the FM chip's two ports.
// The game core talks to nothing else; the SDL window, the headless test machine and the
// scripted runner each implement these few calls.
//
// Ending a run: a machine may end the program on the spot from inside any of these calls by
// throwing an exception out of it, as the headless machine throws PowerCut when a run reaches
// its bound or a script says stop. The game catches nothing and holds nothing that needs more
// than its destructors, so the exception passes out of Game::RunProgram to whoever started the
// run, with the state as the last completed call left it, like a machine whose power is cut.
#pragma once

#include <cstdint>

namespace rowfall {

inline constexpr int kScreenWidth = 320;
inline constexpr int kScreenHeight = 200;
inline constexpr int kScreenPixels = kScreenWidth * kScreenHeight;
inline constexpr int kPaletteEntries = 256;

// One key from the BIOS key queue: a character code, or the two codes 0 and a scan code for a
// key without a character; length 0 means the queue was empty.
struct Key {
  uint8_t length = 0;
  uint8_t codes[2] = {0, 0};

  static constexpr Key None() { return Key{}; }
  static constexpr Key Char(uint8_t code) { return Key{1, {code, 0}}; }
  static constexpr Key Extended(uint8_t scanCode) { return Key{2, {0, scanCode}}; }
  constexpr bool IsNone() const { return length == 0; }
  constexpr bool IsChar(uint8_t code) const { return length == 1 && codes[0] == code; }
  friend constexpr bool operator==(const Key&, const Key&) = default;
};

inline constexpr uint8_t kEscapeCode = 27;
inline constexpr uint8_t kEqualsCode = 61;

// The DOS clock's reading, as function 2Ch of interrupt 21h reports it.
struct ClockReading {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// The display adapter. Pixels() is the visible memory itself: a write shows without any
// further call, as on the real card.
class Display {
 public:
  virtual ~Display() = default;
  // Switches to 320 x 200 x 256: every pixel index 0, entry 0 of the palette black.
  virtual void SetGraphicsMode() = 0;
  virtual uint8_t* Pixels() = 0;
  // Loads one DAC entry; components are 6-bit (0 to 63).
  virtual void SetPaletteEntry(uint8_t index, uint8_t red, uint8_t green, uint8_t blue) = 0;
  // Returns just as the display begins a new picture, 70.086 times a second.
  virtual void WaitRetrace() = 0;
};

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // The BIOS shift-state byte: bit 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, 4 Scroll Lock,
  // 5 Num Lock, 6 Caps Lock, 7 Insert.
  virtual uint8_t ReadShiftState() = 0;
  // Takes the oldest typed key without waiting; Key::None() when the queue is empty.
  virtual Key PollKey() = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading ReadClock() = 0;
};

// The FM chip's address and data ports, written as one register write.
class FmPort {
 public:
  virtual ~FmPort() = default;
  virtual void WriteRegister(uint8_t reg, uint8_t value) = 0;
};

// Where a runner can look in on the program: told of each game, wave and frame-loop pass, and
// of the other places where the program takes keys (the attract loop and its polls, the
// pauses), so that input can be placed by the program's own events. The game never
// depends on what an observer does.
class RunObserver {
 public:
  virtual ~RunObserver() = default;
  virtual void OnGameStarted() {}
  virtual void OnWaveStarted() {}
  virtual void BeforeFramePass() {}
  virtual void AfterFramePass() {}
  // The attract loop begins, before it draws its screen and empties the key queue.
  virtual void OnAttractLoop() {}
  // Just before each of the attract loop's key polls, one per flicker cycle.
  virtual void BeforeAttractPoll() {}
  // A pause begins, before its first clock reading; and it has ended.
  virtual void OnPause() {}
  virtual void AfterPause() {}
  // A game has ended: its last wave is over and "GAME OVER" typed, or Escape was taken.
  virtual void OnGameEnded() {}
};

struct Machine {
  Display& display;
  Keyboard& keyboard;
  Clock& clock;
  FmPort& fm;
  RunObserver* observer = nullptr;
};

}  // namespace rowfall
