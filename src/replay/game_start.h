// Where a game of a longer run begins: what the games before it left that it reads, so that
// the game replays alone as it played in the run. A script's start line ("start game G ...")
// holds it; the program still starts as ever, and these values are set as the attract loop
// before game G begins, through the game's own state and the chip's port.
//
// What carries from one game to the next, found by reading the rules: the random numbers'
// state; the last game's score, which the attract screen shows; the raster meter's switch; a
// mystery ship's points display still running, which runs out in the next game's first frames
// (its timer, its place, its siren's pitch); and the chip's frequency registers 0xa0 to 0xa4,
// which hold each voice's last pitch after it is keyed off. Everything else is reset by a new
// game or its first wave before it is read, the surface is cleared whole, and the palette
// only ever changes in entry 0, which is black between games. The headless machine's clock is
// set as the game starts (`ticks`), so that its pauses last the refreshes they lasted in the
// run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"

namespace rowfall::replay {

struct GameStart {
  int game = 1;
  // The virtual clock as the game starts, in ticks since the script's clock line: a whole
  // refresh, since a game starts just after a retrace of the attract loop.
  std::optional<uint64_t> ticks;
  // For a game after the first: what the earlier games left. Game 1 follows the start-up,
  // which leaves these as the rules say.
  uint32_t random = 0;
  int16_t score = 0;
  bool rasterMeter = false;
  bool ufoExploding = false;
  // While the points display runs, and nothing otherwise.
  int16_t ufoExplosionTimer = 0;
  int16_t ufoX = 0;
  int16_t ufoSirenPitch = 0;
  // The chip's registers 0xa0 to 0xa4: the low byte of each voice's last F-number.
  std::array<uint8_t, 5> fNumberLow{};

  friend bool operator==(const GameStart&, const GameStart&) = default;
};

// The words after "start", as a script writes them: "game 3 ticks=1234560 random=0x1a2b3c
// score=250 rasterMeter=0 fm=ae,00,00,00,00", with ufoExploding=1 and its three values when
// the points display runs. Each value is checked against what a run can leave; throws
// std::invalid_argument naming the first that it cannot.
GameStart ParseGameStart(const std::vector<std::string_view>& words);

// The whole line, ending in a newline; ParseGameStart reads it back to the same values.
std::string GameStartLine(const GameStart& start);

// Sets what the earlier games left, as the attract loop before the game begins: the state, the
// random numbers and the chip's registers (written through the game's own FM path).
void ApplyGameStart(const GameStart& start, Game& game);

// What the run has left for game `game`, as it starts: read from the game and the chip's
// registers as last written, with the machine's clock at `ticks`.
GameStart ReadGameStart(int game, const Game& running, uint64_t ticks,
                        const std::array<uint8_t, 5>& fNumberLow);

}  // namespace rowfall::replay
