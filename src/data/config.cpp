/*
 * Fills the sizes, positions, speeds and colour indices with fixed numbers, and leaves the voice,
 * march note and erosion fields as they were.
 */
#include "data/config.h"

namespace rowfall {

void SetGameConfig(GameConfig& c) {
  c.playWidth = 256;
  c.playLeft = 32;
  c.cannonW = 15;
  c.cannonH = 8;
  c.cannonMinX = 50;
  // Reads cannonW, so it must come after that assignment: 270 - 15 gives 255.
  c.cannonMaxX = static_cast<int16_t>(270 - c.cannonW);
  c.shotLength = 3;
  c.shotSpeed = 3;
  c.invaderW = 12;
  c.invaderH = 8;
  c.bombH = 5;
  c.descentStep = 7;
  c.invaderExplosionFrames = 15;
  c.ufoW = 16;
  c.ufoH = 7;
  c.ufoY = 28;
  c.shieldTop = 156;
  c.shieldW = 24;
  c.shieldH = 16;
  c.colCannon = 255;
  c.colShot = 254;
  c.colBomb = 253;
  c.colCannonExplosion = 252;
  c.colShield = 251;
  c.colText = 250;
  c.colInvaderExplosion = 249;
  c.colInvaderExplosionLow = 248;
  c.colGround = 247;
  c.colUfo = 246;
  c.colBackground = 245;
}

}  // namespace rowfall
