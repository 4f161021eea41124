// A script for the headless runner: when the program starts, and what to do at given display
// refreshes or frame-loop passes. Parsed whole before anything runs, so a bad line stops the
// run before the program starts.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "machine/machine.h"
#include "variables.h"

namespace rowfall::sim {

// One value of "dump state": a variable, and for an array one slot or, with index < 0, the
// slots its bare name stands for.
struct StateItem {
  const Variable* variable = nullptr;
  int index = -1;
};

enum class ActionKind { Hold, Key, DumpState, DumpPixels, DumpPalette, DumpScreen, Stop };

struct Action {
  ActionKind kind = ActionKind::Stop;
  uint8_t mask = 0;                // Hold
  rowfall::Key key;                // Key
  std::vector<StateItem> items;    // DumpState
  int x = 0, y = 0, w = 0, h = 0;  // DumpPixels
  std::string file;                // DumpScreen

  // Keys and held keys act before a frame pass begins; dumps and stop once it has ended.
  bool ActsBeforePass() const { return kind == ActionKind::Hold || kind == ActionKind::Key; }
};

// Where a frame-triggered line fires: the pass of the frame loop, counted from 1 in each
// wave, waves from 1 in each game, games from 1 in the run.
struct FramePosition {
  int game = 1;
  int wave = 1;
  int frame = 1;
  friend auto operator<=>(const FramePosition&, const FramePosition&) = default;
};

struct RefreshLine {
  int line = 0;
  uint64_t refresh = 1;
  Action action;
};

struct FrameLine {
  int line = 0;
  FramePosition at;
  Action action;
};

struct Script {
  ClockReading clock{12, 0, 0, 0};
  // Each list in script order, which is also the order in time.
  std::vector<RefreshLine> atRefresh;
  std::vector<FrameLine> atFrame;
};

struct ScriptError : std::runtime_error {
  ScriptError(int lineNumber, const std::string& message)
      : std::runtime_error(message), line(lineNumber) {}
  int line;
};

// Parses a whole script; throws ScriptError naming the first bad line.
Script ParseScript(std::string_view text);

// The key a script names: a printable character, esc, enter, space, tab, backspace or
// scan:N. Throws std::invalid_argument for any other name.
rowfall::Key ParseKeyName(std::string_view name);

}  // namespace rowfall::sim
