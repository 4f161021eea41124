// The game's variables by name, for the script's "dump state": every GameState and GameConfig
// variable under the name it has in the game, with the slots an array name stands for.
#pragma once

#include <span>
#include <string_view>

#include "data/config.h"
#include "data/state.h"

namespace rowfall::replay {

enum class VariableGroup { State, Config };

struct Variable {
  std::string_view name;
  VariableGroup group;
  bool isArray;
  // Indices a script may name (lowestIndex to lastSlot) and the slots a bare array name
  // stands for (firstSlot to lastSlot). Formation and bomb arrays count from 1 and keep an
  // unused index 0, which can still be named on its own.
  int lowestIndex;
  int firstSlot;
  int lastSlot;
  // The value, flags as 0 or 1; the index is ignored for a single variable.
  int (*read)(const GameState& state, const GameConfig& config, int index);
};

// Every variable, GameState's first in their declaration order, then GameConfig's.
std::span<const Variable> AllVariables();

// The variable of that name, or nullptr.
const Variable* FindVariable(std::string_view name);

}  // namespace rowfall::replay
