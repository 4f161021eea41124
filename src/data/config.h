// src/data/ (in rowfall_core): the game's constants, its state and its built-in data list, which
// every part of the rules reads. Includes nothing of src/.
//
// The game's constants: sizes, margins, speeds, colour indices and voice numbers, set once at
// start-up in this order and never changed afterwards.
#pragma once

#include <array>
#include <cstdint>

namespace rowfall {

struct GameConfig {
  int16_t playWidth = 0;
  int16_t playLeft = 0;
  int16_t cannonW = 0;
  int16_t cannonH = 0;
  int16_t cannonMinX = 0;
  int16_t cannonMaxX = 0;
  int16_t shotLength = 0;
  int16_t shotSpeed = 0;
  int16_t invaderW = 0;
  int16_t invaderH = 0;
  int16_t bombH = 0;
  int16_t descentStep = 0;
  int16_t invaderExplosionFrames = 0;
  int16_t ufoW = 0;
  int16_t ufoH = 0;
  int16_t ufoY = 0;
  int16_t shieldTop = 0;
  int16_t shieldW = 0;
  int16_t shieldH = 0;
  int16_t colCannon = 0;
  int16_t colShot = 0;
  int16_t colBomb = 0;
  int16_t colCannonExplosion = 0;
  int16_t colShield = 0;
  int16_t colText = 0;
  int16_t colInvaderExplosion = 0;
  int16_t colInvaderExplosionLow = 0;
  int16_t colGround = 0;
  int16_t colUfo = 0;
  int16_t colBackground = 0;

  // Set after the palette, with the sound.
  int16_t voiceMarch = 0;
  int16_t voiceShot = 0;
  int16_t voiceInvaderHit = 0;
  int16_t voiceUfo = 0;
  int16_t voiceCannonHit = 0;
  std::array<int16_t, 4> marchNotes{};
  std::array<int16_t, 256> erosionDX{};
  std::array<int16_t, 256> erosionDY{};
};

// The width of a bomb: the width of its patterns.
inline constexpr int16_t bombW = 3;

// Fills the constants of the table, in its order.
void SetGameConfig(GameConfig& config);

}  // namespace rowfall
