// Everything of the game that changes. All of it starts at 0 or false when the program starts;
// the start-up, a new game, each wave and each new cannon set their own groups.
#pragma once

#include <array>
#include <cstdint>

namespace rowfall {

inline constexpr int kFormationSlots = 55;
inline constexpr int kBombSlots = 20;

// Where the formation's march stands: marching sideways; an invader has reached an edge, so
// the pass under way is the last one this way; the pass under way descends.
enum class MarchState : int16_t { Marching = 0, EdgeReached = 1, Descending = 2 };

struct GameState {
  // Kept for the whole run.
  bool quitRequested = false;
  bool rasterMeter = false;
  int16_t score = 0;

  // Reset for each new game.
  int16_t lives = 0;
  int16_t level = 0;
  bool gameOver = false;
  int16_t bombLimit = 0;
  int16_t bombThreshold = 0;
  int16_t erosionCursor = 0;

  // Reset at the start of each wave.
  int16_t cannonX = 0;
  int16_t cannonY = 0;
  bool fireReady = false;
  bool ufoActive = false;
  // Formation slots 1 to 55; index 0 is never used.
  std::array<int16_t, kFormationSlots + 1> invaderX{};
  std::array<int16_t, kFormationSlots + 1> invaderY{};
  std::array<bool, kFormationSlots + 1> invaderAlive{};
  int16_t invadersLeft = 0;
  int16_t marchCursor = 0;
  int16_t animFrame = 0;
  int16_t marchDX = 0;
  MarchState marchState = MarchState::Marching;
  int16_t marchNoteIndex = 0;
  int16_t marchTempo = 0;
  int16_t marchCountdown = 0;
  bool marchNoteSounding = false;
  int16_t bombsActive = 0;
  // Bomb slots 1 to 20; index 0 is never used.
  std::array<int16_t, kBombSlots + 1> bombX{};
  std::array<int16_t, kBombSlots + 1> bombY{};
  std::array<bool, kBombSlots + 1> bombActive{};
  std::array<int16_t, kBombSlots + 1> bombKind{};
  bool waveClearing = false;
  int16_t ufoTimer = 0;
  int16_t shotsFired = 0;
  int16_t ufoCount = 0;

  // Never reset by a new game or a wave.
  bool waveCleared = false;
  int16_t waveClearFrames = 0;
  int16_t keyFlags = 0;
  bool shotActive = false;
  int16_t shotX = 0;
  int16_t shotY = 0;
  bool shotSoundOn = false;
  int16_t shotSoundFrames = 0;
  int16_t invaderExplosionTimer = 0;
  int16_t explodingInvaderX = 0;
  int16_t explodingInvaderY = 0;
  bool cannonExploding = false;
  int16_t cannonExplosionFrame = 0;
  bool ufoExploding = false;
  int16_t ufoX = 0;
  int16_t ufoDX = 0;
  int16_t ufoSirenPitch = 0;
  int16_t ufoMoveCountdown = 0;
  int16_t ufoExplosionTimer = 0;
  int16_t ufoPoints = 0;
};

}  // namespace rowfall
