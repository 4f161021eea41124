/*
 * Loads the palette with levels from 0 to 63, the range of the VGA DAC. Objects of the same colour
 * still get separate entries, because hits are told apart by palette index.
 */
#include "display/palette.h"

namespace rowfall {

void SetFixedColours(Screen& screen, const GameConfig& c) {
  screen.SetPaletteEntry(c.colCannon, 0, 63, 0);
  screen.SetPaletteEntry(c.colShot, 63, 63, 63);
  screen.SetPaletteEntry(c.colBomb, 63, 63, 63);
  screen.SetPaletteEntry(c.colCannonExplosion, 0, 63, 0);
  screen.SetPaletteEntry(c.colShield, 0, 63, 0);
  screen.SetPaletteEntry(c.colText, 63, 63, 63);
  screen.SetPaletteEntry(c.colInvaderExplosion, 63, 63, 63);
  screen.SetPaletteEntry(c.colInvaderExplosionLow, 0, 63, 0);
  screen.SetPaletteEntry(c.colGround, 0, 63, 0);
  screen.SetPaletteEntry(c.colUfo, 63, 0, 0);
  screen.SetPaletteEntry(c.colBackground, 14, 14, 14);
}

// Slots start at 1: slot 1 takes entries 1 and 2, slot 55 takes 109 and 110, below the fixed
// colours. Slot 0 would overwrite entry 255, the cannon's.
void SetInvaderColours(Screen& screen, int16_t slot) {
  screen.SetPaletteEntry(static_cast<int16_t>(2 * slot - 1), 63, 63, 63);
  screen.SetPaletteEntry(static_cast<int16_t>(2 * slot), 0, 63, 0);
}

}  // namespace rowfall
