// src/replay/ (libraries rowfall_replay and rowfall_replay_run): record and replay for every
// platform: the script language, checkpoints, the time line, the recorder, the player, script
// files and messages, and the headless run with its dumps and sound files. Includes the core,
// headless/, chip/, png/ and files/; the platforms, video/ and the tools include it.
//
// A script for the headless runner: when the program starts, and what to do at given display
// refreshes, frame-loop passes or other places of the program (the attract loop, pauses, a
// game's end). Parsed whole before anything runs, so a bad line stops the run before the
// program starts. The window's recordings are scripts too.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"
#include "machine/machine.h"
#include "replay/game_start.h"
#include "replay/variables.h"

namespace rowfall::replay {

// One value of "dump state": a variable, and for an array one slot or, with index < 0, the
// slots its bare name stands for.
struct StateItem {
  const Variable* variable = nullptr;
  int index = -1;
};

// One value a checkpoint ("expect") requires: a variable (one slot of an array), or, with no
// variable, the hash of the surface.
struct Expectation {
  StateItem item;
  int value = 0;
  uint64_t hash = 0;
};

enum class ActionKind { Hold, Key, DumpState, DumpPixels, DumpPalette, DumpScreen, Stop, Expect };

struct Action {
  ActionKind kind = ActionKind::Stop;
  uint8_t mask = 0;                 // Hold
  rowfall::Key key;                 // Key
  std::vector<StateItem> items;     // DumpState
  int x = 0, y = 0, w = 0, h = 0;   // DumpPixels
  std::string file;                 // DumpScreen
  std::vector<Expectation> expect;  // Expect

  // Keys and held keys act before a frame pass begins; dumps and stop once it has ended.
  bool ActsBeforePass() const { return kind == ActionKind::Hold || kind == ActionKind::Key; }
};

// Where a line of the program's own time line acts. Most often a pass of the frame loop,
// counted from 1 in each wave, waves from 1 in each game, games from 1 in the run. The other
// places where the program takes keys have no frame number of their own and are named by the
// program's events:
//  - pause P of pass F: the Pth pause inside that pass (a lost cannon's), as it begins or as
//    it has ended; frame 0 is the wave's opening pause;
//  - pause P at the end of wave W: the pauses after its last pass (the cleared wave's, or the
//    letters of "GAME OVER" and the wait after them);
//  - the end of game G, once its last wave is over and "GAME OVER" typed, or Escape taken;
//  - the attract loop before game G, as it begins (poll 0, when it empties the key queue) or
//    at its Kth key poll (one a flicker cycle).
struct FramePosition {
  enum class Phase { Attract, Play, End };

  int game = 1;
  int wave = 1;
  int frame = 1;
  int pause = 0;            // 0: the frame pass itself
  bool pauseEnded = false;  // as the pause has ended rather than as it begins
  bool waveEnd = false;     // a pause after the wave's last pass; `frame` is unused
  Phase phase = Phase::Play;
  int poll = 0;  // Attract: 0 as the loop begins, K at its Kth key poll

  static FramePosition Attract(int game, int poll) {
    return {game, 0, 0, 0, false, false, Phase::Attract, poll};
  }
  static FramePosition GameEnd(int game) { return {game, 0, 0, 0, false, false, Phase::End, 0}; }
  static FramePosition WaveEndPause(int game, int wave, int pause, bool ended) {
    return {game, wave, 0, pause, ended, true, Phase::Play, 0};
  }
  // A pass of the frame loop itself, where keys act before the pass and everything else once
  // it has ended.
  bool IsFramePass() const { return phase == Phase::Play && !waveEnd && pause == 0; }

  // Equal: the very same place.
  friend bool operator==(const FramePosition&, const FramePosition&) = default;
  // The order in time of places in different frame passes, pauses, attract polls or game
  // ends. A pass and the pauses inside it are equivalent: they share one span of time, in
  // which the pass's keys act first, then each pause as it comes, then the rest.
  friend std::weak_ordering operator<=>(const FramePosition& a, const FramePosition& b) {
    const auto key = [](const FramePosition& p) {
      // The pauses at a wave's end each have a span of their own.
      const int end = p.waveEnd ? 1 : 0;
      return std::array<int, 8>{p.game,
                                static_cast<int>(p.phase),
                                p.wave,
                                end,
                                end ? 0 : p.frame,
                                end ? p.pause : 0,
                                end & p.pauseEnded,
                                p.poll};
    };
    const auto ka = key(a), kb = key(b);
    for (size_t i = 0; i < ka.size(); ++i) {
      if (ka[i] == kb[i]) continue;
      return ka[i] < kb[i] ? std::weak_ordering::less : std::weak_ordering::greater;
    }
    return std::weak_ordering::equivalent;
  }
};

// The position as a script writes it after "at": "game 1 wave 2 frame 30",
// "game 1 wave 2 frame 30 pause 1 ended", "game 1 wave 2 end pause 3", "game 1 end",
// "attract 2 poll 40".
std::string DescribePosition(const FramePosition& position);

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
  // A game of a longer run, replayed alone: what the games before it left. Its lines name
  // places from the attract loop before that game on.
  std::optional<GameStart> start;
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

// The key a script names: a printable character, esc, enter, space, tab, backspace, char:N
// for any one code, or scan:N. Throws std::invalid_argument for any other name.
rowfall::Key ParseKeyName(std::string_view name);

// The clock line as a script writes it, ending in a newline: "clock 21:14:03.57".
std::string ClockLine(const ClockReading& reading);

// The name a script gives the key, the inverse of ParseKeyName; empty for the keys no name
// stands for (a lone code 0, two codes whose first is not 0).
std::string KeyName(const rowfall::Key& key);

}  // namespace rowfall::replay
