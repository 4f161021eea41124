/*
 * Draws a string left to right, erasing each cell before its glyph goes in, so new text replaces
 * old.
 */
#include "display/text.h"

namespace rowfall {

void DrawText(Screen& screen, const ImageSets& images, const GameConfig& c, int16_t x, int16_t y,
              std::string_view text) {
  const ImageSet& glyphs = images.glyphImages;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto px = static_cast<int16_t>(c.playLeft + x + 8 * static_cast<int>(i));
    screen.FillBox(px, y, static_cast<int16_t>(px + 5), static_cast<int16_t>(y + 7),
                   c.colBackground);
    // Slots count from '0' (48): 'A' (65) lands in 17, while a blank (32) gives -16 and is
    // skipped.
    const int slot = static_cast<uint8_t>(text[i]) - 48;
    if (slot < 0 || slot >= glyphs.SlotCount() || glyphs.Slot(slot).Empty()) continue;
    screen.PutImage(px, y, glyphs, slot);
  }
}

}  // namespace rowfall
