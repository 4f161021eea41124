// The text of the script's dumps. Each dump is appended to a string, so the caller decides
// where it goes and nothing is formatted unless a dump asks for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "game/game.h"
#include "headless/headless_machine.h"
#include "replay/checkpoint.h"
#include "replay/script.h"

namespace rowfall::replay {

// Where the program stands when a dump or a register write is made.
struct Moment {
  uint64_t refresh = 0;
  int game = 0;
  int wave = 0;
  int frame = 0;
};

// "refresh=R game=G wave=W frame=F NAME=VALUE", one line per value. No items: every variable
// of GameState, arrays slot by slot.
void AppendStateDump(std::string& out, const Moment& at, const GameState& state,
                     const GameConfig& config, std::span<const StateItem> items);

// The palette indices of the rectangle, in decimal, a row per line.
void AppendPixelsDump(std::string& out, std::span<const uint8_t, kScreenPixels> surface, int x,
                      int y, int w, int h);

// "i r g b" for each of the 256 entries, with the 6-bit components.
void AppendPaletteDump(std::string& out, const std::array<HeadlessMachine::Rgb, 256>& palette);

// "refresh=R game=G wave=W frame=F reg=0xRR val=0xVV", lowercase hexadecimal.
void AppendFmWrite(std::string& out, const Moment& at, uint8_t reg, uint8_t value);

}  // namespace rowfall::replay
